// taviencoder-cli: the encode queue without a window, for scripts and for machines without a
// display. It reads the program's settings database and converts the named files in order exactly
// as the queue window does.
//
// Output: while a file is converted, its status text on one line of standard error (rewritten in
// place, only on a terminal); when it is over, one line on standard output: its number, its source
// and its output path or error text. Exit status: 0 when every file is done, 1 when any failed or
// the run was interrupted, 2 for bad usage and for a settings file that cannot be used (damaged, or
// written by a newer version) or a MongoDB server that cannot be reached: nothing is converted then.
//
// --mongodb HOST[:PORT][/DATABASE] keeps the settings record in a MongoDB server instead of the file,
// so that several encoding machines share one set of settings. --jobs N converts N files at once
// (0: a quarter of the machine's cores, at least one); the default is one after another. The options
// of TCliBatchOptions make it one of several programs sharing a batch (a Slurm job array, GNU
// parallel): a file skipped as done by an earlier run counts as done, and a run whose share of the
// list is empty has nothing left to do (0).

#include "app/TCliBatchOptions.h"
#include "engine/CommandBuilder.h"
#include "engine/FfmpegLocation.h"
#include "engine/SettingsStore.h"
#include "engine/TEncodeQueue.h"
#include "engine/TEncodeRunSetup.h"
#include "engine/TRunReport.h"
#include "engine/TSetAsideJournal.h"
#include "platform/FileNameText.h"
#include "platform/InterruptNotifier.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TConsolePrompts.h"
#include "platform/TLanguageModule.h"
#include "platform/Terminal.h"
#include "platform/TextFormat.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/TDbFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// HOST[:PORT][/DATABASE] (an IPv6 host in brackets) into the store's host, port and database; false
// when the text is not such an address. The database name becomes part of collection names, so it
// holds none of the characters that separate or mark them.
bool SetMongoAddress(TDbFile& store, const QString& address)
{
    QString rest = address;
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        const QString database = rest.mid(slash + 1);
        if (database.isEmpty() || database.contains(QRegularExpression(QStringLiteral("[ ./\\\"$*<>:|?]"))))
            return false;
        store.SetMongoDbName(database);
        rest.truncate(slash);
    }
    QString host = rest;
    QString port;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || (close + 1 < rest.size() && rest[close + 1] != u':'))
            return false;
        host = rest.mid(1, close - 1);
        port = rest.mid(close + 2);
        if (close + 1 < rest.size() && port.isEmpty())
            return false;
    } else if (const qsizetype colon = rest.indexOf(u':'); colon >= 0) {
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (port.isEmpty())
            return false;
    }
    if (host.isEmpty())
        return false;
    store.Sethost(host);
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok, 10);
        if (!ok || number < 1 || number > 65535)
            return false;
        store.Setport(number);
    }
    return true;
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The store's messages, which the window program shows in message boxes.
class StderrNotifier : public IDbNotifier
{
public:
    void ShowError(const QString& caption, const QString& text) override { show(caption, text); }
    void ShowWarning(const QString& caption, const QString& text) override { show(caption, text); }

private:
    static void show(const QString& caption, const QString& text)
    {
        err() << caption << ": " << text << Qt::endl;
    }
};

QString doneLine(int number, const QString& source, const QString& output)
{
    return FormatText(LoadResString(rsCliFileDone), {QString::number(number), source, output});
}

QString failedLine(int number, const QString& source, const QString& error)
{
    return FormatText(LoadResString(rsCliFileFailed), {QString::number(number), source, error});
}

// Per file: the output path, then the command lines of its passes. Nothing is run and no folder
// is made. The encoding pass is shown without a gain, which only a measuring pass can tell.
int DryRun(TDbFile& store, const QStringList& files, const QString& ffmpegPath, const TOutputPlace& place)
{
    TEncodeRunSetup setup = TEncodeRunSetup::Read(store);
    place.ApplyTo(setup);
    int result = ExitDone;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& source = files.at(i);
        const QString output = setup.OutputFor(source);
        if (source.contains(QChar(0)) || !FileNameSurvivesText(source)) {
            QString shown = source;
            out() << failedLine(int(i) + 1, shown.remove(QChar(0)), LoadResString(rsSourceNameNotText))
                  << '\n';
            result = ExitFailed;
            continue;
        }
        if (output.isEmpty()) {
            out() << failedLine(
                         int(i) + 1, source,
                         FormatText(LoadResString(rsSourceOutsideKeptFolders), {setup.KeepFoldersBase}))
                  << '\n';
            result = ExitFailed;
            continue;
        }
        if (OutputWouldReplaceSource(source, output)) {
            out() << failedLine(int(i) + 1, source, LoadResString(rsOutputWouldReplaceSource)) << '\n';
            result = ExitFailed;
            continue;
        }
        out() << doneLine(int(i) + 1, source, output) << '\n';
        if (setup.NormalizeAudio)
            out() << TEncodeRunSetup::FullCommandLine(ffmpegPath, setup.MeasuringArgs(source)) << '\n';
        out() << TEncodeRunSetup::FullCommandLine(ffmpegPath, setup.EncodingArgs(source, 0, output)) << '\n';
    }
    out().flush();
    return result;
}

// Follows a run of the queue on the terminal and tells its outcome.
class Run : public QObject
{
public:
    Run(TEncodeQueue& queue, const TRunReport& report)
        : FQueue(queue), FReport(report), FShowStatus(StandardErrorIsTerminal())
    {
        connect(&queue, &TEncodeQueue::CurrentRowChanged, this, [this](int row) { FStarted[row].start(); });
        connect(&queue, &TEncodeQueue::RowFinished, this, &Run::RowFinished);
        connect(&queue, &QAbstractItemModel::dataChanged, this, &Run::StatusChanged);
        connect(&queue, &TEncodeQueue::RunFinished, this, [this] { QCoreApplication::exit(ExitCode()); });
        connect(&FInterrupt, &InterruptNotifier::Interrupted, this, &Run::Interrupted);
    }

    int ExitCode() const { return FFailed ? ExitFailed : ExitDone; }

private:
    void StatusChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        // With several files at once, the line shows whichever running file spoke last.
        const int row = topLeft.row();
        if (!FShowStatus || bottomRight.row() != row || bottomRight.column() < TEncodeQueue::ColStatus ||
            !FQueue.EncoderOf(row))
            return;
        ShowStatus(TEncodeQueue::StatusWithoutMarker(FQueue.Status(row)));
    }

    // Rewrites the status line; blanks cover what is left of a longer text before it.
    void ShowStatus(const QString& text)
    {
        const qsizetype shown = FStatusLength;
        err() << '\r' << text;
        if (text.size() < shown)
            err() << QString(shown - text.size(), u' ') << '\r' << text;
        err().flush();
        FStatusLength = text.size();
    }

    void ClearStatus()
    {
        if (FStatusLength == 0)
            return;
        err() << '\r' << QString(FStatusLength, u' ') << '\r';
        err().flush();
        FStatusLength = 0;
    }

    void RowFinished(int row)
    {
        ClearStatus();
        const QString source = FQueue.Source(row);
        if (FQueue.Skipped(row)) {
            out() << FormatText(LoadResString(rsCliFileSkipped),
                                {QString::number(FQueue.Number(row)), source, FQueue.Output(row)})
                  << Qt::endl;
            Record(row, TRunReport::Result::skipped);
        } else if (FQueue.State(row) == TEncodeQueue::qsDone) {
            out() << doneLine(FQueue.Number(row), source, FQueue.Output(row)) << Qt::endl;
            Record(row, TRunReport::Result::done);
        } else {
            FFailed = true;
            const QString error = TEncodeQueue::StatusWithoutMarker(FQueue.Status(row));
            out() << failedLine(FQueue.Number(row), source, error) << Qt::endl;
            Record(row, TRunReport::Result::failed, error, FQueue.Log(row));
        }
    }

    void Record(int row, TRunReport::Result result, const QString& error = {}, const QString& log = {})
    {
        TRunReport::Entry entry;
        entry.Source = FQueue.Source(row);
        entry.Output =
            FQueue.Output(row).isEmpty() ? FQueue.Setup().OutputFor(entry.Source) : FQueue.Output(row);
        entry.What = result;
        entry.Error = error;
        entry.Seconds = FStarted.contains(row) ? double(FStarted.value(row).elapsed()) / 1000 : 0;
        QString failure;
        if (!FReport.Record(entry, log, &failure)) {
            err() << failure << Qt::endl;
            FFailed = true; // converted, but no one will hear of it from the report
        }
    }

    // Ends ffmpeg at once; the file being converted counts as cancelled and the rest are left.
    void Interrupted()
    {
        if (FInterrupted)
            return;
        FInterrupted = true;
        const QList<int> rows = FQueue.RunningRows();
        FQueue.Abort();
        ClearStatus();
        for (const int row : rows) {
            out() << failedLine(FQueue.Number(row), FQueue.Source(row), LoadResString(rsEncodeCanceled))
                  << Qt::endl;
            Record(row, TRunReport::Result::cancelled, LoadResString(rsEncodeCanceled));
        }
        FFailed = true;
        QCoreApplication::exit(ExitFailed);
    }

    TEncodeQueue& FQueue;
    const TRunReport& FReport;
    QHash<int, QElapsedTimer> FStarted; // by row, since its file was taken up
    InterruptNotifier FInterrupt;
    const bool FShowStatus;
    qsizetype FStatusLength = 0;
    bool FFailed = false;
    bool FInterrupted = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("taviencoder-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));
    TLanguageModule::InstallForSystem();
    TConsolePrompts prompts;
    IUserPrompts::SetCurrent(&prompts);

    QCommandLineParser parser;
    parser.setApplicationDescription(LoadResString(rsCliDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"), LoadResString(rsCliSettingsOption),
                                            QStringLiteral("FILE"));
    const QCommandLineOption mongoOption(QStringLiteral("mongodb"), LoadResString(rsCliMongoDbOption),
                                         QStringLiteral("HOST[:PORT][/DATABASE]"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"), LoadResString(rsCliDryRunOption));
    parser.addOption(settingsOption);
    parser.addOption(mongoOption);
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), LoadResString(rsCliJobsOption),
                                        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOption(dryRunOption);
    parser.addOption(jobsOption);
    TCliBatchOptions batch(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), LoadResString(rsCliFilesArgument),
                                 QStringLiteral("FILE..."));
    // A name whose bytes are not valid text is marked (see TEncodeQueue::addFiles): as text it may
    // name another file.
    QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < argc && i < arguments.size(); ++i) {
        if (QFile::encodeName(arguments.at(i)) != QByteArray(argv[i]))
            arguments[i] += QChar(0);
    }
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << Qt::endl;
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ExitDone);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const bool dryRun = parser.isSet(dryRunOption);
    bool jobsOk = false;
    int jobs = parser.value(jobsOption).toInt(&jobsOk);
    if (!jobsOk || jobs < 0) {
        err() << FormatText(LoadResString(rsCliJobsInvalid), {parser.value(jobsOption)}) << Qt::endl;
        return ExitUsage;
    }
    if (jobs == 0)
        jobs = TEncodeQueue::AutoJobs();
    QString batchError;
    if (!batch.Read(parser, parser.positionalArguments(), &batchError)) {
        err() << batchError << Qt::endl;
        return ExitUsage;
    }
    const QStringList& files = batch.Files;
    if (batch.ListSize == 0) {
        err() << LoadResString(rsCliNoFiles) << Qt::endl;
        return ExitUsage;
    }
    const bool useMongo = parser.isSet(mongoOption);
    if (useMongo && parser.isSet(settingsOption)) {
        err() << LoadResString(rsCliSettingsOrMongoDb) << Qt::endl;
        return ExitUsage;
    }
    QString settingsPath;
    if (useMongo) {
        // No file is read or written: the store keeps the server's records.
    } else if (parser.isSet(settingsOption)) {
        settingsPath = parser.value(settingsOption);
        if (!QFileInfo(settingsPath).isFile()) {
            err() << FormatText(LoadResString(rsCliSettingsMissing), {settingsPath}) << Qt::endl;
            return ExitUsage;
        }
    } else {
        settingsPath = DefaultSettingsPath(!dryRun);
    }

    StderrNotifier notifier;
    TDbFile store;
    store.SetNotifier(&notifier);
    ConfigureSettingsStore(store);
    store.SetFileName(settingsPath);
    if (useMongo) {
        store.SetUseMongoDb(true);
        if (!SetMongoAddress(store, parser.value(mongoOption))) {
            err() << FormatText(LoadResString(rsCliMongoDbAddress), {parser.value(mongoOption)}) << Qt::endl;
            return ExitUsage;
        }
    }
    // A dry run changes nothing on disk: the defaults it reads stay in memory.
    store.SetReadOnly(dryRun);
    store.Load();
    // The store has shown why; encoding with the defaults in place of the user's settings would be
    // a silent surprise.
    if (store.SaveDisabled() || (useMongo && !store.DbIsOpen()))
        return ExitUsage;

    const QString ffmpegPath = FindFfmpeg(ProgramDir());
    if (dryRun)
        return DryRun(store, files, ffmpegPath, batch.Place);
    if (files.isEmpty())
        return ExitDone; // the other shares have it all
    const TRunReport report(batch.ReportPath, batch.LogPath, batch.Task);
    if (!report.Open(&batchError)) {
        err() << batchError << Qt::endl;
        return ExitUsage;
    }

    // Before anything is encoded: a pass of an earlier run that never settled may have left an
    // earlier output hidden.
    TSetAsideJournal::TellRestored(TSetAsideJournal::RestoreUnsettled(store));

    TEncodeQueue queue(&store, ffmpegPath);
    queue.SetJobs(jobs);
    queue.SetOutputPlace(batch.Place);
    queue.SetSkipDone(batch.SkipDone);
    Run run(queue, report);
    queue.addFiles(files);
    if (!queue.Running()) // every file failed before any pass
        return run.ExitCode();
    return QCoreApplication::exec();
}
