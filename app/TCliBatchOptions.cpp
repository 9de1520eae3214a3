/*
 * Turns the batch options of the command line into this run's share of the files, the place of its
 * outputs and its report and log names. The constructor registers the options; Read, called once
 * the parser has parsed, gathers the whole list and lets the shard pick from it by position. Each
 * failure returns before the lists, the shard and the place are assigned, so the members hold one
 * consistent result only after Read returns true.
 */
#include "app/TCliBatchOptions.h"

#include "engine/batch/FileList.h"
#include "engine/batch/TShard.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstdio>

namespace {

QCommandLineOption valueOption(const char* name, ResStringId help, const char* valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), LoadResString(help), QString::fromLatin1(valueName));
}

// Adds the names of the list at `path` ("-": standard input) to `names`; false with the reason in
// `error`.
bool readList(const QString& path, bool nul, QList<QByteArray>* names, QString* error)
{
    QFile file(path);
    // Only the exact name "-" means standard input; a file of that name can still be given as
    // "./-".
    const bool opened =
        path == QStringLiteral("-") ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        *error = FormatText(LoadResString(rsCliFilesFromUnreadable), {path, file.errorString()});
        return false;
    }
    return ReadFileList(file, nul, path, names, error);
}

} // namespace

TCliBatchOptions::TCliBatchOptions(QCommandLineParser& parser)
    : FFilesFrom(valueOption("files-from", rsCliFilesFromOption, "FILE")),
      FNull(QStringLiteral("null"), LoadResString(rsCliNullOption)),
      FShard(valueOption("shard", rsCliShardOption, "I/N|auto")),
      FSkipDone(QStringLiteral("skip-done"), LoadResString(rsCliSkipDoneOption)),
      FOutputDir(valueOption("output-dir", rsCliOutputDirOption, "DIR")),
      FKeepFolders(valueOption("keep-folders", rsCliKeepFoldersOption, "BASE")),
      FReport(valueOption("report", rsCliReportOption, "FILE")),
      FLog(valueOption("log", rsCliLogOption, "FILE")),
      FSplit(valueOption("split", rsCliSplitOption, "SECONDS"))
{
    parser.addOptions(
        {FFilesFrom, FNull, FShard, FSkipDone, FOutputDir, FKeepFolders, FReport, FLog, FSplit});
}

bool TCliBatchOptions::Read(const QCommandLineParser& parser, const QList<QByteArray>& arguments,
                            QString* error)
{
    // Comes first because both the shard's parsing and the filling in of the report and log names
    // use it.
    Task = TBatchTask::FromEnvironment();
    // --null only says how the --files-from list is read, so without such a list it is refused
    // instead of being ignored.
    if (parser.isSet(FNull) && !parser.isSet(FFilesFrom)) {
        *error = LoadResString(rsCliNullWithoutList);
        return false;
    }
    TShard shard;
    if (parser.isSet(FShard)) {
        const std::optional<TShard> given = TShard::Parse(parser.value(FShard), Task, error);
        if (!given)
            return false;
        shard = *given;
    }
    // The FILE arguments come first and readList adds after them. The share goes by position, so
    // runs that divide a batch need the same names in the same order, or a file may be taken twice
    // or by none.
    QList<QByteArray> list = arguments;
    if (parser.isSet(FFilesFrom)) {
        if (!readList(parser.value(FFilesFrom), parser.isSet(FNull), &list, error))
            return false;
    }
    SplitSeconds = 0;
    if (parser.isSet(FSplit)) {
        bool ok = false;
        SplitSeconds = parser.value(FSplit).toDouble(&ok);
        if (!ok || !(SplitSeconds > 0) || SplitSeconds > 1e9) {
            *error = FormatText(LoadResString(rsCliSplitInvalid), {parser.value(FSplit)});
            return false;
        }
    }
    ListSize = list.size();
    Shard = shard;
    Files.clear();
    AllFiles.clear();
    // The index counts through the whole list, not the share, and a name listed twice has two
    // positions.
    for (qsizetype i = 0; i < list.size(); ++i) {
        AllFiles << AbsoluteFileName(list.at(i));
        if (shard.Takes(i))
            Files << AllFiles.last();
    }
    Place = TOutputPlace::FromFolders(parser.value(FOutputDir), parser.value(FKeepFolders));
    SkipDone = parser.isSet(FSkipDone);
    const QString ownTask = parser.isSet(FShard) ? QString::number(shard.Index) : QString();
    ReportPath = parser.isSet(FReport) ? Task.ExpandName(parser.value(FReport), ownTask) : QString();
    LogPath = parser.isSet(FLog) ? Task.ExpandName(parser.value(FLog), ownTask) : QString();
    return true;
}
