#pragma once

#include "json/JsonValue.h"

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;

// The options of taviencoder-cli that choose, for one run, the video encoder, the container, the
// audio and the tracks kept, in place of what the settings say; the settings stay as they are.
class TCliStreamOptions final
{
public:
    // Adds the options to `parser`, before it parses.
    explicit TCliStreamOptions(QCommandLineParser& parser);

    // After parsing: the settings members that the options given stand for, in the settings
    // record's shape; none when no option is given. False with the reason in `error` for a value
    // the option does not take.
    bool Read(const QCommandLineParser& parser, QString* error);

    JsonValue Overrides;
    bool ListEncoders = false;

private:
    const QCommandLineOption FVideoCodec;
    const QCommandLineOption FContainer;
    const QCommandLineOption FAudioCodec;
    const QCommandLineOption FAudioBitRate;
    const QCommandLineOption FAudioTracks;
    const QCommandLineOption FSubtitles;
    const QCommandLineOption FQuality;
    const QCommandLineOption FListEncoders;
};
