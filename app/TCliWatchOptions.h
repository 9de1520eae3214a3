#pragma once

#include "engine/batch/TWatchFolders.h"

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// The options of taviencoder-cli that make it a watch folder: the folders, which names it takes,
// how long a file must stay the same, how often the folders are looked through besides the
// system's notification, and the outputs' dates (which a batch run takes too).
class TCliWatchOptions final
{
public:
    // Adds the options to `parser`, before it parses.
    explicit TCliWatchOptions(QCommandLineParser& parser);

    // After parsing; false with the reason in `error` for bad usage. `subFolders`: the watched
    // folders' sub-folders are watched too (their tree is kept below the outputs).
    bool Read(const QCommandLineParser& parser, bool subFolders, QString* error);

    bool Watching() const { return !Watch.Folders.isEmpty(); }

    TWatchFolders::TOptions Watch;
    bool KeepDates = false;

    // The name patterns of the types the Open dialog offers, without its catch-all.
    static QStringList DefaultPatterns();

private:
    const QCommandLineOption FWatch;
    const QCommandLineOption FMatch;
    const QCommandLineOption FSettle;
    const QCommandLineOption FRescan;
    const QCommandLineOption FKeepDates;
};
