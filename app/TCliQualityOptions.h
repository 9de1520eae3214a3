#pragma once

#include "json/JsonValue.h"

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;

// The options of taviencoder-cli that check, for one run, the quality of every finished output
// against its source, in place of what the settings say; the settings stay as they are.
class TCliQualityOptions final
{
public:
    // Adds the options to `parser`, before it parses.
    explicit TCliQualityOptions(QCommandLineParser& parser);

    // After parsing: puts the settings members the options given stand for into `overrides` (made
    // an object when it is none). False with the reason in `error` for a value an option does not take.
    bool Read(const QCommandLineParser& parser, JsonValue& overrides, QString* error) const;

private:
    const QCommandLineOption FQualityCheck;
    const QCommandLineOption FMinSsim;
    const QCommandLineOption FTargetSsim;
};
