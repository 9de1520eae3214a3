#pragma once

#include "engine/batch/TBatchTask.h"
#include "engine/batch/TShard.h"
#include "engine/output/TOutputPlace.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// The options of taviencoder-cli that let it take its part of a batch shared by several programs
// or machines: the list read from a file, this run's share of it, files done by an earlier run left
// alone, the place of the outputs, and the report and log files that tell afterwards what became of
// each file.
class TCliBatchOptions final
{
public:
    // Adds the options to `parser`, before it parses.
    explicit TCliBatchOptions(QCommandLineParser& parser);

    // After parsing: reads the options, and the whole list: `arguments` (the FILE arguments, as
    // the file system's bytes), then the --files-from list. False with the reason in `error` for bad
    // usage, a list that cannot be read included.
    bool Read(const QCommandLineParser& parser, const QList<QByteArray>& arguments, QString* error);

    QList<QByteArray> Files;    // this run's share of the list, as absolute paths
    QList<QByteArray> AllFiles; // the whole list, as absolute paths
    qsizetype ListSize = 0;     // the whole list
    TShard Shard;               // this run's share
    // --split: the parts' length in seconds; 0 when not given (the settings may ask for parts).
    double SplitSeconds = 0;
    TOutputPlace Place;
    bool SkipDone = false;
    TBatchTask Task;
    QString ReportPath; // with its %-patterns filled in; empty for none
    QString LogPath;

private:
    const QCommandLineOption FFilesFrom;
    const QCommandLineOption FNull;
    const QCommandLineOption FShard;
    const QCommandLineOption FSkipDone;
    const QCommandLineOption FOutputDir;
    const QCommandLineOption FKeepFolders;
    const QCommandLineOption FReport;
    const QCommandLineOption FLog;
    const QCommandLineOption FSplit;
};
