// taviencoder-cli: the encode queue without a window, for scripts and for machines without a
// display. It reads the program's settings database and converts the named files in order exactly
// as the queue window does.
//
// Output: while a file is converted, its status text on one line of standard error (rewritten in
// place, only on a terminal); when it is over, one line on standard output: its number, its source
// and its output path or error text. Exit status: 0 when every file is done, 1 when any failed or
// the run was interrupted, 2 for bad usage and for a settings file that cannot be used (damaged, or
// written by a newer version), a MongoDB server that cannot be reached or fails the read of the
// settings, settings that cannot make an ffmpeg command, or an ffmpeg that cannot be started:
// nothing is converted then.
//
// --mongodb HOST[:PORT][/DATABASE] keeps the settings record in a MongoDB server instead of the file,
// so that several encoding machines share one set of settings; it also takes a connection string
// (mongodb://..., with authentication, TLS and a replica set), or @FILE holding one, and
// TAVI_MONGODB_URI gives one when neither --mongodb nor --settings is given. --jobs N converts N files at
// once (0: a quarter of the machine's cores, at least one); the default is one after another. The options of
// TCliBatchOptions make it one of several programs sharing a batch (a Slurm job array, GNU parallel): a file
// skipped as done by an earlier run counts as done, and a run whose share of the list is empty has nothing
// left to do (0).
//
// --init-settings FILE only writes a new settings database with the default settings, for the
// programs of a batch to share (2 when FILE is there or cannot be written).
//
// --watch DIR (TCliWatchOptions) makes it a watch folder: it converts each file that arrives or
// changes once it has settled, until SIGINT or SIGTERM end the pass in progress cleanly and it exits
// 0. Files already there count as just arrived, with outputs done by an earlier run (and not older
// than their source) skipped, so that a restart or a second watcher on the folder converts nothing
// twice; a file that failed is tried again when it changes. --options-file reads options from a
// file (TCliOptionsFile), as the systemd user unit taviencoder-watch@.service does.

#include "app/TCliBatchOptions.h"
#include "app/TCliFileArguments.h"
#include "app/TCliOptionsFile.h"
#include "app/TCliQualityOptions.h"
#include "app/TCliStreamOptions.h"
#include "app/TCliWatch.h"
#include "app/TCliWatchOptions.h"
#include "engine/batch/FileList.h"
#include "engine/batch/TJobVerdict.h"
#include "engine/batch/TRunReport.h"
#include "engine/batch/TSplitRun.h"
#include "engine/ffmpeg/FfmpegLocation.h"
#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/output/TSetAsideJournal.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsCheck.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/TStreamChoice.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/settings/TVideoRateTableRow.h"
#include "platform/InterruptNotifier.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TConsolePrompts.h"
#include "platform/TLanguageModule.h"
#include "platform/Terminal.h"
#include "platform/TextFormat.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/TDbFile.h"
#include "recordstore/TMongoTarget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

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
    return FormatText(LoadResString(rsCliFileDone),
                      {QString::number(number), VisibleFileName(source), VisibleFileName(output)});
}

QString failedLine(int number, const QString& source, const QString& error)
{
    return FormatText(LoadResString(rsCliFileFailed),
                      {QString::number(number), VisibleFileName(source), error});
}

// The jobs of `files`, each with `preset`.
QList<TJobSpec> jobsOf(const QList<QByteArray>& files, const QString& preset)
{
    QList<TJobSpec> jobs;
    jobs.reserve(files.size());
    for (const QByteArray& file : files) {
        TJobSpec job;
        job.Source = file;
        job.Preset = preset;
        jobs << std::move(job);
    }
    return jobs;
}

// Per file: the output path, then the command lines of its passes (see TEncodeSession::Plan).
int DryRun(const TEncodeSession& session, const QList<TJobSpec>& jobs)
{
    int result = ExitDone;
    int number = 0;
    for (const TEncodeSession::TJobPlan& plan : session.Plan(jobs)) {
        ++number;
        if (!plan.Refusal.isEmpty()) {
            out() << failedLine(number, plan.Source, plan.Refusal) << '\n';
            result = ExitFailed;
            continue;
        }
        out() << doneLine(number, plan.Source, plan.Output) << '\n';
        for (const QString& line : plan.CommandLines)
            out() << line << '\n';
        for (const QString& note : plan.Notes)
            err() << note << Qt::endl;
    }
    out().flush();
    return result;
}

// One line per video encoder: its name, a tab, and whether this machine can use it.
int ListEncoders(const QString& ffmpegPath)
{
    const QStringList encoders = TDeviceCheck::FfmpegEncoders(ffmpegPath);
    for (const TVideoEncoderRow& row : VideoEncoderTable())
        out() << row.Name << '\t' << TDeviceCheck::Availability(row, ffmpegPath, encoders) << '\n';
    out().flush();
    return ExitDone;
}

// The preset options, in this order: --save-preset stores the settings record as it stands at its
// path, --list-presets lists the presets (after that store), --preset names the preset the files
// are converted with (`presetId`). Exit status 2 for a path in use, not a preset path, unknown or
// ambiguous, a preset that cannot be read, or presets that cannot be read at all (then nothing is
// stored: a failed read is not "no presets", and a path stored on it might be there already).
int PresetTasks(TDbFile& store, bool list, const std::optional<QString>& savePath,
                const std::optional<QString>& usePath, QString& presetId)
{
    if (savePath) {
        QString id;
        JsonValue settings;
        ReadSettingsRecord(store, &settings);
        switch (PresetStore::SavePreset(store, *savePath, settings, id)) {
        case PresetStore::TSaveResult::saved:
            break;
        case PresetStore::TSaveResult::exists:
            err() << FormatText(LoadResString(rsPresetExists), {*savePath}) << Qt::endl;
            return ExitUsage;
        case PresetStore::TSaveResult::badPath:
            err() << FormatText(LoadResString(rsPresetBadPath), {*savePath}) << Qt::endl;
            return ExitUsage;
        case PresetStore::TSaveResult::readFailed:
            err() << LoadResString(rsPresetsNotRead) << Qt::endl;
            return ExitUsage;
        case PresetStore::TSaveResult::failed:
            err() << FormatText(LoadResString(rsPresetNotSaved), {*savePath}) << Qt::endl;
            return ExitUsage;
        }
    }
    if (list) {
        bool failed = false;
        const QList<PresetStore::TPresetEntry> presets = PresetStore::ListPresets(store, &failed);
        if (failed) {
            err() << LoadResString(rsPresetsNotRead) << Qt::endl;
            return ExitUsage;
        }
        for (const PresetStore::TPresetEntry& entry : presets)
            out() << entry.Path << '\t' << entry.ID << '\n';
        out().flush();
    }
    if (!usePath)
        return ExitDone;
    switch (PresetStore::FindPreset(store, *usePath, presetId)) {
    case PresetStore::TFindResult::found:
        break;
    case PresetStore::TFindResult::unknown:
        err() << FormatText(LoadResString(rsPresetUnknown), {*usePath}) << Qt::endl;
        return ExitUsage;
    case PresetStore::TFindResult::ambiguous:
        err() << FormatText(LoadResString(rsPresetAmbiguous), {*usePath}) << Qt::endl;
        return ExitUsage;
    case PresetStore::TFindResult::readFailed:
        err() << FormatText(LoadResString(rsPresetNotFoundUnread), {*usePath}) << Qt::endl;
        return ExitUsage;
    }
    if (PresetStore::ReadPreset(store, presetId).isNone()) {
        err() << FormatText(LoadResString(rsPresetUnreadable), {*usePath}) << Qt::endl;
        return ExitUsage;
    }
    return ExitDone;
}

// --init-settings FILE: a task of its own, so that no other option seems to take effect on the new file.
int InitSettings(const QCommandLineParser& parser, const QString& path)
{
    if (parser.optionNames().size() != 1 || !parser.positionalArguments().isEmpty()) {
        err() << LoadResString(rsCliInitSettingsAlone) << Qt::endl;
        return ExitUsage;
    }
    QString error;
    if (!WriteNewSettingsFile(path, &error)) {
        err() << error << Qt::endl;
        return ExitUsage;
    }
    return ExitDone;
}

// Follows a run of the session on the terminal and tells its outcome.
class Run : public QObject
{
public:
    Run(TEncodeSession& session, TRunReport& report, bool watching)
        : FSession(session), FReport(report), FShowStatus(StandardErrorIsTerminal()), FWatching(watching)
    {
        // Numbered through the whole run, a watch folder's files one by one included.
        connect(&session, &TEncodeSession::JobsAdded, this, [this](int first, int count) {
            for (int i = first; i < first + count; ++i)
                FNumbers.insert(FSession.JobAt(i).Id, ++FAdded);
        });
        // A report or log that is a named pipe nobody reads must not keep an interrupted run
        // alive: its reader gets a moment for the last lines, then the run ends without them.
        report.SetGiveUp([this] {
            if (!InterruptNotifier::Raised())
                return false;
            if (!FSinceInterrupt.isValid())
                FSinceInterrupt.start();
            return FSinceInterrupt.hasExpired(LastLinesMs);
        });
        connect(&session, &TEncodeSession::JobFinished, this, &Run::JobFinished);
        if (FShowStatus) // with several files at once, the line shows whichever spoke last
            connect(&session, &TEncodeSession::JobProgress, this,
                    [this](TJobId, const QString& text) { ShowStatus(text); });
        connect(&session, &TEncodeSession::RunFinished, this, [this] {
            if (!FWatching)
                QCoreApplication::exit(ExitCode());
        });
        connect(&FInterrupt, &InterruptNotifier::Interrupted, this, &Run::Interrupted);
    }

    int ExitCode() const { return FExitCode; }

    // What a run of parts tells of a whole file (TSplitRun): the file's lines, numbered by its
    // place in the whole list, and its line in the report beside those of its parts.
    void Follow(const TSplitRun& split, const QStringList& list)
    {
        auto number = [list](const QString& source) { return int(list.indexOf(source)) + 1; };
        connect(&split, &TSplitRun::FileJoined, this,
                [this, number](const QString& source, const QString& output, const QDateTime& started) {
                    ClearStatus();
                    out() << doneLine(number(source), source, output) << Qt::endl;
                    RecordFile(source, output, TRunReport::Result::done, {}, started);
                });
        connect(&split, &TSplitRun::FileSkipped, this,
                [this, number](const QString& source, const QString& output) {
                    ClearStatus();
                    out() << FormatText(LoadResString(rsCliFileSkipped),
                                        {QString::number(number(source)), VisibleFileName(source),
                                         VisibleFileName(output)})
                          << Qt::endl;
                    RecordFile(source, output, TRunReport::Result::skipped, {}, {});
                });
        connect(&split, &TSplitRun::FileFailed, this,
                [this, number](const QString& source, const QString& output, const QString& reason) {
                    ClearStatus();
                    out() << failedLine(number(source), source, reason) << Qt::endl;
                    FExitCode = qMax(FExitCode, int(ExitFailed));
                    RecordFile(source, output, TRunReport::Result::failed, reason, {});
                });
        connect(&split, &TSplitRun::JoinLeft, this, [this](const QString& source) {
            ClearStatus();
            out() << FormatText(LoadResString(rsSplitPartsDone), {VisibleFileName(source)}) << Qt::endl;
        });
    }

private:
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

    int Number(const TEncodeJob& job) const { return FNumbers.value(job.Id, job.Number); }

    void JobFinished(TJobId id, const TJobOutcome& outcome)
    {
        ClearStatus();
        const TEncodeJob& job = *FSession.Job(id);
        const TJobVerdict verdict = TJobVerdict::Of(outcome.Code);
        FExitCode = qMax(FExitCode, verdict.ExitCode);
        if (outcome.Code == TJobCode::skipped) {
            out() << FormatText(LoadResString(rsCliFileSkipped),
                                {QString::number(Number(job)), VisibleFileName(job.Source),
                                 VisibleFileName(outcome.Output)})
                  << Qt::endl;
        } else if (outcome.Code == TJobCode::done) {
            out() << doneLine(Number(job), job.Source, outcome.Output) << Qt::endl;
            for (const QString& note : outcome.Notes) // what was kept in place of what was asked
                err() << note << Qt::endl;
        } else {
            out() << failedLine(Number(job), job.Source, outcome.ErrorText) << Qt::endl;
            // A watch folder leaves the file until it changes; one another program took, or one
            // the end of the program stopped, is no failure of its own.
            if (FWatching && outcome.Code != TJobCode::claimed && outcome.Code != TJobCode::aborted)
                err() << FormatText(LoadResString(rsCliWatchTriedWhenChanged), {job.Source}) << Qt::endl;
        }
        Record(job, verdict.Report, outcome);
    }

    void Record(const TEncodeJob& job, TRunReport::Result result, const TJobOutcome& outcome)
    {
        TRunReport::Entry entry;
        entry.Source = job.Source;
        entry.Output = outcome.Output;
        entry.What = result;
        entry.Error = outcome.ErrorText;
        entry.Seconds = outcome.Seconds();
        entry.Started = outcome.Started;
        entry.Finished = outcome.Finished;
        entry.Figures = outcome.Figures;
        entry.Notes = outcome.Notes;
        // The whole ffmpeg output of a failed pass; a cancelled one was asked for.
        Write(entry, result == TRunReport::Result::failed ? outcome.FfmpegOutput : QString());
    }

    // A whole file of parts, from `started` (invalid: nothing ran for it) to now.
    void RecordFile(const QString& source, const QString& output, TRunReport::Result result,
                    const QString& error, const QDateTime& started)
    {
        TRunReport::Entry entry;
        entry.Source = source;
        entry.Output = output;
        entry.What = result;
        entry.Error = error;
        entry.Finished = QDateTime::currentDateTime();
        entry.Started = started;
        entry.Seconds = started.isValid() ? double(started.msecsTo(entry.Finished)) / 1000 : 0;
        Write(entry, {});
    }

    void Write(const TRunReport::Entry& entry, const QString& log)
    {
        QString failure;
        if (!FReport.Record(entry, log, &failure)) {
            err() << failure << Qt::endl;
            FExitCode = qMax(FExitCode, ExitFailed); // converted, but no one will hear of it from the report
        }
    }

    // Ends ffmpeg at once; every file of the share not over yet, being converted or waiting for its
    // turn, ends cancelled (the session tells each), so that the report has a line for each.
    void Interrupted()
    {
        if (FInterrupted)
            return;
        FInterrupted = true;
        FSession.Abort(TEncodeSession::TAbortEnd::finished);
        ClearStatus();
        // A watch folder ends only so, and every pass it ended has been put right.
        QCoreApplication::exit(FWatching ? ExitDone : qMax(FExitCode, ExitFailed));
    }

    static constexpr qint64 LastLinesMs = 500;

    TEncodeSession& FSession;
    const TRunReport& FReport;
    QElapsedTimer FSinceInterrupt;
    InterruptNotifier FInterrupt;
    const bool FShowStatus;
    const bool FWatching;
    QHash<TJobId, int> FNumbers;
    int FAdded = 0;
    qsizetype FStatusLength = 0;
    int FExitCode = ExitDone;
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
                                         QStringLiteral("HOST|URI|@FILE"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"), LoadResString(rsCliDryRunOption));
    parser.addOption(settingsOption);
    parser.addOption(mongoOption);
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), LoadResString(rsCliJobsOption),
                                        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOption(dryRunOption);
    parser.addOption(jobsOption);
    TCliBatchOptions batch(parser);
    TCliWatchOptions watch(parser);
    parser.addOption(QCommandLineOption(QString::fromLatin1(TCliOptionsFile::OptionName),
                                        LoadResString(rsCliOptionsFileOption), QStringLiteral("FILE")));
    TCliStreamOptions streams(parser);
    const TCliQualityOptions quality(parser);
    const QCommandLineOption presetOption(QStringLiteral("preset"), LoadResString(rsCliPresetOption),
                                          QStringLiteral("PATH"));
    const QCommandLineOption listPresetsOption(QStringLiteral("list-presets"),
                                               LoadResString(rsCliListPresetsOption));
    const QCommandLineOption savePresetOption(QStringLiteral("save-preset"),
                                              LoadResString(rsCliSavePresetOption), QStringLiteral("PATH"));
    parser.addOption(presetOption);
    parser.addOption(listPresetsOption);
    parser.addOption(savePresetOption);
    const QCommandLineOption initSettingsOption(
        QStringLiteral("init-settings"), LoadResString(rsCliInitSettingsOption), QStringLiteral("FILE"));
    parser.addOption(initSettingsOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), LoadResString(rsCliFilesArgument),
                                 QStringLiteral("FILE..."));
    // A name whose bytes are not valid text would, as text, name another file or none.
    const TCliFileArguments fileArguments(argc, argv, QCoreApplication::arguments());
    QStringList arguments = fileArguments.Arguments();
    QString optionsError;
    if (!TCliOptionsFile::Expand(arguments, &optionsError)) {
        err() << optionsError << Qt::endl;
        return ExitUsage;
    }
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << Qt::endl;
        return ExitUsage;
    }
    // Read by now: from here on the process list shows stars in place of a password.
    TMongoTarget::HidePasswords(argc, argv);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ExitDone);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(initSettingsOption))
        return InitSettings(parser, parser.value(initSettingsOption));

    const bool dryRun = parser.isSet(dryRunOption);
    bool jobsOk = false;
    int jobs = parser.value(jobsOption).toInt(&jobsOk);
    if (!jobsOk || jobs < 0) {
        err() << FormatText(LoadResString(rsCliJobsInvalid), {parser.value(jobsOption)}) << Qt::endl;
        return ExitUsage;
    }
    if (jobs == 0)
        jobs = TEncodeSession::AutoJobs();
    QString batchError;
    if (!batch.Read(parser, fileArguments.Names(parser.positionalArguments()), &batchError)) {
        err() << batchError << Qt::endl;
        return ExitUsage;
    }
    if (!watch.Read(parser, !batch.Place.KeepFoldersBase.isEmpty(), &batchError)) {
        err() << batchError << Qt::endl;
        return ExitUsage;
    }
    const bool watching = watch.Watching();
    if (watching && dryRun) {
        err() << LoadResString(rsCliWatchDryRun) << Qt::endl;
        return ExitUsage;
    }
    JsonValue overrides;
    if (!streams.Read(parser, &batchError) ||
        !quality.Read(parser, overrides = streams.Overrides, &batchError)) {
        err() << batchError << Qt::endl;
        return ExitUsage;
    }
    if (streams.ListEncoders)
        return ListEncoders(FindFfmpeg(ProgramDir()));
    const QList<QByteArray>& files = batch.Files;
    for (const QCommandLineOption* option : {&presetOption, &savePresetOption}) {
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            err() << FormatText(LoadResString(rsPresetOptionEmpty), {option->names().constFirst()})
                  << Qt::endl;
            return ExitUsage;
        }
    }
    // A dry run opens the settings read-only: a store it asked for would silently not happen.
    if (dryRun && parser.isSet(savePresetOption)) {
        err() << LoadResString(rsCliDryRunSavePreset) << Qt::endl;
        return ExitUsage;
    }
    // Listing or storing presets is a task of its own: no file needs to be named with it.
    const bool presetTask = parser.isSet(listPresetsOption) || parser.isSet(savePresetOption);
    if (batch.ListSize == 0 && !presetTask && !watching) {
        err() << LoadResString(rsCliNoFiles) << Qt::endl;
        return ExitUsage;
    }
    QString mongoValue = parser.isSet(mongoOption) ? parser.value(mongoOption) : QString();
    if (mongoValue.isNull() && !parser.isSet(settingsOption))
        mongoValue = TMongoTarget::FromEnvironment();
    const bool useMongo = !mongoValue.isNull();
    if (useMongo && parser.isSet(settingsOption)) {
        err() << LoadResString(rsCliSettingsOrMongoDb) << Qt::endl;
        return ExitUsage;
    }
    QString settingsPath;
    if (useMongo) {
        // No file is read or written: the store keeps the server's records.
    } else if (parser.isSet(settingsOption)) {
        settingsPath = parser.value(settingsOption);
        if (const QFileInfo info(settingsPath); !info.isFile()) {
            const ResStringId why = !info.exists() ? rsCliSettingsMissing
                                    : info.isDir() ? rsCliSettingsIsFolder
                                                   : rsCliSettingsNotFile;
            err() << FormatText(LoadResString(why), {settingsPath}) << Qt::endl;
            return ExitUsage;
        }
    } else {
        settingsPath = DefaultSettingsPath(!dryRun);
    }

    StderrNotifier notifier;
    TEncodeSession session(FindFfmpeg(ProgramDir()));
    TDbFile& store = *session.Store();
    store.SetNotifier(&notifier);
    store.SetFileName(settingsPath);
    TMongoTarget mongoTarget;
    if (useMongo) {
        store.SetUseMongoDb(true);
        QString mongoError;
        if (!mongoTarget.Read(mongoValue, parser.isSet(mongoOption), &mongoError)) {
            err() << mongoError << Qt::endl;
            return ExitUsage;
        }
        if (mongoTarget.PasswordOnCommandLine())
            err() << LoadResString(rsCliMongoPasswordVisible) << Qt::endl;
        mongoTarget.Apply(store);
    }
    // A dry run changes nothing, on disk or on a server: the defaults it reads stay in memory.
    store.SetReadOnly(dryRun);
    // The store has shown why; encoding with the defaults in place of the user's settings would be
    // a silent surprise.
    if (!session.LoadSettings())
        return ExitUsage;
    // A settings record that could not be read (a server that failed the read) is not "no
    // settings": the defaults would stand in for the user's settings without a word.
    if (const TRecordResult read = ReadSettingsRecord(store); read.IsFailed()) {
        const QString from = useMongo ? mongoTarget.Shown() : settingsPath;
        err() << FormatText(LoadResString(rsSettingsNotRead), {from, read.Reason()}) << Qt::endl;
        return ExitUsage;
    }

    QString presetId;
    if (presetTask || parser.isSet(presetOption)) {
        const int presetResult = PresetTasks(
            store, parser.isSet(listPresetsOption),
            parser.isSet(savePresetOption) ? std::optional(parser.value(savePresetOption)) : std::nullopt,
            parser.isSet(presetOption) ? std::optional(parser.value(presetOption)) : std::nullopt, presetId);
        if (presetResult != ExitDone || (batch.ListSize == 0 && !watching))
            return presetResult;
    }
    session.SetSettingsOverrides(overrides);
    const JsonValue settings = session.SettingsWithOverrides(ReadOptions(store));
    QStringList problems = SettingsProblems(settings);
    if (problems.isEmpty() && !dryRun)
        problems << FfmpegStartProblem(session.FfmpegPath());
    problems.removeAll(QString());
    // A hardware encoder whose device is missing fails the run before anything is converted.
    if (const TStreamChoice choice = TStreamChoice::Read(settings);
        problems.isEmpty() && !dryRun && choice.Video)
        problems << TDeviceCheck::DeviceProblem(*choice.Video, session.FfmpegPath());
    problems.removeAll(QString());
    if (!problems.isEmpty()) {
        err() << problems.join(u'\n') << Qt::endl;
        return ExitUsage;
    }
    session.SetOutputPlace(batch.Place);
    if (dryRun)
        return DryRun(session, jobsOf(files, presetId));
    // Parts are shared out, not files: a share without a file of its own may hold parts.
    double splitSeconds = batch.SplitSeconds;
    if (splitSeconds <= 0 && !watching)
        splitSeconds = std::max(0.0, settings.member(QStringLiteral("SplitSeconds")).asDouble());
    if (files.isEmpty() && !watching && splitSeconds <= 0)
        return ExitDone; // the other shares have it all
    TRunReport report(batch.ReportPath, batch.LogPath, batch.Task);
    if (!report.Open(&batchError)) {
        err() << batchError << Qt::endl;
        return ExitUsage;
    }

    TSetAsideJournal::TellRestored(session.RestoreUnsettled());
    session.SetJobs(jobs);
    session.SetSkipDone(batch.SkipDone || watching);
    session.SetRedoOutdated(watching);
    session.SetKeepDates(watch.KeepDates);
    Run run(session, report, watching);
    TCliWatch watcher(session, watch.Watch, presetId);
    std::unique_ptr<TSplitRun> split;
    QList<QByteArray> whole = files;
    if (splitSeconds > 0 && !watching) {
        split = std::make_unique<TSplitRun>(session, splitSeconds, batch.Shard);
        if (const TStreamChoice choice = TStreamChoice::Read(settings);
            choice.Video && !choice.Video->IsCopy())
            split->SetOutputRate(
                FindVideoRate(settings.member(QStringLiteral("FrameRate")).asString()).FrameRateAsReal);
        QStringList names;
        for (const QByteArray& name : batch.AllFiles)
            names << QFile::decodeName(name);
        run.Follow(*split, names);
        whole = split->Add(batch.AllFiles, presetId, batch.SkipDone);
    }
    session.AddJobs(jobsOf(whole, presetId));
    if (watching) {
        err() << FormatText(LoadResString(rsCliWatching),
                            {watch.Watch.Folders.join(QStringLiteral(", ")), watch.Watch.Patterns.join(u',')})
              << Qt::endl;
        watcher.Start();
    } else if (!session.Running()) { // every file failed before any pass
        return run.ExitCode();
    }
    return QCoreApplication::exec();
}
