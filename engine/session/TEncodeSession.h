#pragma once

#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/ffmpeg/TExtenalAppExecute.h"
#include "engine/output/TOutputPlace.h"
#include "engine/output/TOutputSetAside.h"
#include "engine/output/TProcessJournal.h"
#include "engine/session/TEncodeJob.h"
#include "engine/session/TJobEndings.h"
#include "engine/session/TJobOrder.h"
#include "engine/session/TQueueProgress.h"
#include "engine/session/TRunnerPool.h"
#include "engine/session/TSessionSettings.h"
#include "engine/session/TSourceFactsTable.h"
#include "recordstore/TDbFile.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>

class IDebugLogSink;

// The encoding session of a program: its settings store, the start-up restore of outputs an earlier
// run left set aside, and the jobs (one per file, kept in order, each known by its id) with the
// runners that convert them. Both programs sit on it: the window shows it through a table model
// (TEncodeQueue), the command line prints what its signals tell.
//
// Jobs are converted from top to bottom, each once: a measuring pass first when audio
// normalisation is on, then the encoding pass. A failed or cancelled job never stops the others.
// Up to Jobs() are converted at once, each by a runner of its own; two jobs that would write the
// same output never run at once, and a job whose output a job of another source has written fails
// naming that source instead of replacing it. Each job's output is claimed (TOutputSetAside) before
// its first pass, so that a job whose output another program converts is left to that program. A
// run always takes the topmost waiting job next, so jobs moved, removed or retried while it goes on
// are taken as they stand when a runner comes free. Files added while a run goes on join it; files
// added later start a new run at the first new job. Each job takes the settings as they stand when
// it starts: settings saved meanwhile, by this program or another, apply to the jobs started after
// the save and never to a running one.
//
// A run is a state machine on the owner's (user-interface) thread: a pass is started on a runner
// and the run goes on when the runner reports the pass's end, so no caller ever waits.
class TEncodeSession final : public QObject
{
    Q_OBJECT

public:
    // A session with a settings store of its own, configured as the program's (ConfigureSettingsStore)
    // and not loaded: the front end says where it lies, then calls LoadSettings().
    explicit TEncodeSession(const QString& ffmpegPath, QObject* parent = nullptr);
    // A session on `store`, configured and loaded by the caller; the store must outlive it.
    TEncodeSession(TDbFile* store, const QString& ffmpegPath, QObject* parent = nullptr);
    // Ends the passes in progress at once, as Abort() does.
    ~TEncodeSession() override;

    TDbFile* Store() const { return FStore.data(); }

    // The start-up, step by step. LoadSettings: loads the store; false when it cannot be used for
    // encoding (its file is damaged or newer, so that saving is off, or a MongoDB server cannot be
    // reached): the store has shown why. RestoreUnsettled: puts back the outputs that a program which
    // ended without settling its pass left set aside; to be called before anything is encoded.
    // Returns what was put back, to be told to the user once (TSetAsideJournal::TellRestored).
    bool LoadSettings();
    QStringList RestoreUnsettled();

    // The ffmpeg program of the runners; a runner that is free now takes the new one too.
    QString FfmpegPath() const { return FRunners.FfmpegPath(); }
    void SetFfmpegPath(const QString& path);

    // Adds one waiting job per name, numbered from 1 in the order given, and starts a run when none
    // goes on; returns their ids. A failure raised while the run is set up (settings, command
    // template) reaches the caller. A name is text as the program holds it (QFile::decodeName); one
    // that does not lead back to its file's bytes fails its job instead of reaching a file of a
    // similar name.
    // With a `preset` (its identifier, PresetStore) the jobs are converted with that preset as it
    // stands when each starts, instead of the settings record; one that cannot be read then fails
    // its job.
    QList<TJobId> AddFiles(const QStringList& files, const QString& preset = {});
    // Adds one waiting job per TJobSpec, numbered from 1 in the order given, as AddFiles does. A job's
    // preset and part of its source are taken when it starts; its After ids name jobs added before.
    // A source whose bytes are no text fails its job: ffmpeg is given names as text.
    QList<TJobId> AddJobs(const QList<TJobSpec>& wanted);

    int Count() const { return FJobs.Count(); }
    // The job at `index` (0 to Count() - 1), top to bottom.
    const TEncodeJob& JobAt(int index) const { return FJobs.At(index); }
    // The job of `id`, or nullptr when there is none (any more).
    const TEncodeJob* Job(TJobId id) const;
    // Where the job of `id` stands in the order; -1 when there is none.
    int IndexOf(TJobId id) const;

    // Managing the jobs. A running job is never removed, moved or retried; each call refuses
    // (false, nothing changes) what it may not do.
    bool CanRemove(TJobId id) const;
    bool Remove(TJobId id);
    // Removes every job that is done; returns how many went.
    int ClearFinished();
    // Ends every pass at once (as Abort() does) and removes every job.
    void Clear();
    // A failed or cancelled job waits again, its outcome forgotten; the run in progress takes it in
    // its turn, and a new run starts when none goes on.
    bool CanRetry(TJobId id) const;
    bool Retry(TJobId id);
    // Moves a waiting job to `to` (its index afterwards), the jobs between shifting by one; no
    // running job may lie on the way.
    bool CanMoveTo(TJobId id, int to) const;
    bool MoveTo(TJobId id, int to);
    // Cancels the pass of a running job; the job ends cancelled and the run goes on. False when no
    // pass runs for it.
    bool Cancel(TJobId id);

    // Pauses or continues every running ffmpeg; Paused() while any is paused.
    void SetPause(bool on);
    bool Paused() const;
    // How many jobs are converted at once (at least 1); a change takes effect as runners come free.
    void SetJobs(int jobs);
    int Jobs() const { return FRunners.Jobs(); }
    // Jobs at once for a machine: one ffmpeg keeps about four cores busy.
    static int AutoJobs();

    // Ends ffmpeg and the run at once, puts back an output set aside for a pass and removes a
    // partial one. Quietly (no signal), the jobs it ended wait again, with no result: the next run
    // takes them first. Finished, every job not ended yet, running or waiting, ends cancelled with
    // the code aborted, and JobFinished tells each.
    enum class TAbortEnd
    {
        quietly,
        finished
    };
    void Abort(TAbortEnd end = TAbortEnd::quietly);

    // Where a run stands: idle between runs, measuring while every running job is in its measuring
    // pass, encoding while any is encoding, aborted after Abort() until the next run starts.
    enum class RunState
    {
        idle,
        measuring,
        encoding,
        aborted
    };
    RunState QueueState() const;
    // A run is in progress: a pass of some job runs; false when idle and after Abort().
    bool Running() const;
    // The running jobs, top to bottom.
    QList<TJobId> RunningJobs() const;
    // Index of the topmost job a pass runs for during a run; the job count once every job is
    // processed.
    int CurrentIndex() const;
    // The passes under way: started and their end not yet told (PassStopped). A pass whose ffmpeg
    // is tried once more is one pass, though PassStarted comes for each try.
    int PassesRunning() const;
    // The runner of the first runner slot; nullptr before the first run and after Abort() until the
    // next run makes a new one.
    TffmpegEncoder* Encoder() const;
    // The runner of the pass of job `id`, or nullptr when no pass runs for it.
    TffmpegEncoder* EncoderOf(TJobId id) const;
    // Where the whole queue stands (see TQueueProgress); costs the same whatever the job count.
    using TProgress = TQueueProgress::TProgress;
    TProgress Progress() const;
    // How many jobs are done (not failed).
    int DoneCount() const { return FProgress.Done(); }
    // The settings of the current (or last) run.
    const TEncodeRunSetup& Setup() const { return *FSettings.Setup(); }

    // Settings members that stand in for the stored ones (or a preset's) from the next run (and
    // Plan) on, the store unchanged: the command line's choices for one run. An object, or none.
    void SetSettingsOverrides(const JsonValue& overrides) { FSettings.SetOverrides(overrides); }
    // The settings record as a run would read it: with the overrides, without the defaults.
    JsonValue SettingsWithOverrides(const JsonValue& settings) const
    {
        return FSettings.WithOverrides(settings);
    }
    // Where the outputs go instead of the settings' folder; from the next run (and Plan) on.
    void SetOutputPlace(const TOutputPlace& place) { FSettings.SetOutputPlace(place); }
    // A file whose output is there already and passes the output check is not converted again: its
    // job ends done at once, its result skipped, its output the one found.
    void SetSkipDone(bool on) { FSkipDone = on; }
    // With SetSkipDone: an output older than its source is not done, as the source was written
    // again after it (a watch folder that sees a file change converts it again).
    void SetRedoOutdated(bool on) { FRedoOutdated = on; }
    // Each output gets its source's modification time, so that a library sorted by date keeps its
    // order.
    void SetKeepDates(bool on) { FKeepDates = on; }

    // Where the log windows of every runner open (see TffmpegEncoder); nullptr for none. The sink
    // must outlive the session or be detached first.
    void SetDebugLogSink(IDebugLogSink* sink);

    // What a run of `files` would do, with the settings as they stand and nothing run, written or
    // made: per file, named as AddFiles takes it, its output and the command lines of its passes
    // exactly as a run starts them (the encoding pass without a gain, which only a measuring pass
    // can tell), or the reason it would fail before any pass.
    struct TJobPlan
    {
        QString Source;
        QString Output;
        QString Refusal; // empty when the file would be converted
        QStringList CommandLines;
        QStringList Notes; // what the run takes in place of what the settings ask (TStreamArgs)
    };
    QList<TJobPlan> Plan(const QStringList& files, const QString& preset = {}) const;
    // The same for jobs: each with its own preset (its source as AddJobs takes it).
    QList<TJobPlan> Plan(const QList<TJobSpec>& wanted) const;

signals:
    // Jobs `first` to `first + count - 1` are about to come, have come; in one piece for a set of
    // files.
    void JobsAboutToBeAdded(int first, int count, QPrivateSignal);
    void JobsAdded(int first, int count, QPrivateSignal);
    // Jobs `first` to `first + count - 1` are about to go, have gone.
    void JobsAboutToBeRemoved(int first, int count, QPrivateSignal);
    void JobsRemoved(int first, int count, QPrivateSignal);
    // The job at `from` is about to move, has moved, to `to`.
    void JobAboutToMove(int from, int to, QPrivateSignal);
    void JobMoved(int from, int to, QPrivateSignal);
    // A runner has taken the job; a view selects it.
    void JobStarted(TJobId id, QPrivateSignal);
    void JobStateChanged(TJobId id, TJobState state, QPrivateSignal);
    // A new progress text of a running job's pass.
    void JobProgress(TJobId id, const QString& text, QPrivateSignal);
    // The job has ended (done, failed or cancelled); after its JobStateChanged.
    void JobFinished(TJobId id, const TJobOutcome& outcome, QPrivateSignal);
    // Every job has been processed; the run is over.
    void RunFinished(QPrivateSignal);
    // The run cannot convert anything: the settings cannot make a command, or ffmpeg cannot be
    // started. `problems` say why (at least one); every job of the run fails with the first of them.
    void RunRefused(const QStringList& problems, QPrivateSignal);
    // ffmpeg has started (a retry included), and a pass has ended: the runners' OnStartEvent and
    // OnStopEvent, whichever runner it is.
    void PassStarted(QPrivateSignal);
    void PassStopped(QPrivateSignal);

private:
    TEncodeSession(std::unique_ptr<TDbFile> own, TDbFile* store, const QString& ffmpegPath, QObject* parent);

    QString OutputOf(const TEncodeJob& job, const TEncodeRunSetup& setup) const;
    void Forget(const TEncodeJob& job);
    template <class Change> void ChangeJob(TEncodeJob& job, Change change);
    void RemoveRange(int first, int count);
    bool IsRunning(const TEncodeJob& job) const { return FRunners.Of(&job) != nullptr; }

    void Wire(TRunnerSlot& slot);
    // The run's start, step by step.
    void StartRun();
    void StoreDefaultOutputDir();
    void Schedule();
    TEncodeJob* NextWaiting();
    void StartJob(TRunnerSlot& slot, TEncodeJob& job);
    // The one place a pass's runner is started.
    void RunPass(TRunnerSlot& slot, TEncodeRunSetup::TPass pass);
    void PassEnded(TRunnerSlot& slot, TExtenalAppExecuteResult result, const QString& errorMsg);
    void MeasuringEnded(TRunnerSlot& slot, TExtenalAppExecuteResult result, const QString& errorMsg);
    // The target mode: the search before the first encoding pass, its end, and the one more pass.
    void StartSearch(TRunnerSlot& slot);
    void SearchEnded(TRunnerSlot& slot);
    bool CorrectsTarget(TRunnerSlot& slot);
    void Progressed(TRunnerSlot& slot, const QString& msg);
    QString WithJobRemaining(const TRunnerSlot& slot, const QString& text) const;
    // Frees the slot and gives its job its outcome.
    void EndJob(TRunnerSlot& slot, TJobCode code, const QString& error, const QString& ffmpegOutput);
    void FinishJob(TEncodeJob& job, TJobCode code, const QString& error, const QString& ffmpegOutput);
    void SetState(TEncodeJob& job, TJobState state);
    // The passes under way, one per busy runner: what the whole queue's progress adds of them.
    QVarLengthArray<TQueueProgress::TRunningPass, 16> RunningPasses() const;
    TQueueProgress::TRunningPass PassOf(const TRunnerSlot& slot) const;

    std::unique_ptr<TDbFile> FOwnStore; // goes last: the other members may use it as they go
    QPointer<TDbFile> FStore;
    TSessionSettings FSettings;

    TJobOrder FJobs;
    TJobId FLastId = 0;
    TJobEndings FEndings;
    TSourceFactsTable FFacts;
    TQueueProgress FProgress;

    int FCurrIndex = 0;               // while no job runs
    RunState FState = RunState::idle; // idle, aborted, or encoding while a run goes on
    TProcessJournal FJournal;         // this process's own, in the user's state folder; outlives the runners
    TRunnerPool FRunners;
    QString FRefusal; // why no job of the run can be converted; empty when they can
    TJobCode FRefusalCode = TJobCode::none;
    std::shared_ptr<const TEncodeRunSetup> FNextSetup; // of the job NextWaiting found
    bool FSkipDone = false;
    bool FRedoOutdated = false;
    bool FKeepDates = false;
};
