#include "engine/session/TEncodeSession.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/FfmpegLocation.h"
#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/output/TSetAsideJournal.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/text/ClockText.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

using TPass = TEncodeRunSetup::TPass;

// An earlier run left `output` for `source` and it passes the check of `setup`; the source's
// duration is read from its container, as ffmpeg's report of it is gone with that run.
bool doneBefore(const TEncodeRunSetup& setup, const QString& source, const QString& output, bool redoOutdated)
{
    const QFileInfo outputInfo(output);
    if (!outputInfo.isFile())
        return false; // no need to read the source
    if (redoOutdated && outputInfo.lastModified() < QFileInfo(source).lastModified())
        return false;
    return setup.CheckFor(source, output).Passes(std::max(0.0, TOutputCheck::ReadDuration(source)));
}

// Opened for reading only: the time is set on the file descriptor, and no watcher sees a writer.
void KeepSourceDate(const QString& source, const QString& output)
{
    const QDateTime modified = QFileInfo(source).lastModified();
    QFile file(output);
    if (modified.isValid() && file.open(QIODevice::ReadOnly))
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The jobs of `files`, names as the program holds them, each with `preset`.
QList<TJobSpec> jobsOf(const QStringList& files, const QString& preset)
{
    QList<TJobSpec> wanted;
    wanted.reserve(files.size());
    for (const QString& file : files) {
        TJobSpec params = TJobSpec::ForFile(file);
        params.Preset = preset;
        wanted << std::move(params);
    }
    return wanted;
}

} // namespace

TEncodeSession::TEncodeSession(const QString& ffmpegPath, QObject* parent)
    : TEncodeSession(std::make_unique<TDbFile>(), nullptr, ffmpegPath, parent)
{
    ConfigureSettingsStore(*FStore);
}

TEncodeSession::TEncodeSession(TDbFile* store, const QString& ffmpegPath, QObject* parent)
    : TEncodeSession(nullptr, store, ffmpegPath, parent)
{
}

TEncodeSession::TEncodeSession(std::unique_ptr<TDbFile> own, TDbFile* store, const QString& ffmpegPath,
                               QObject* parent)
    : QObject(parent), FOwnStore(std::move(own)), FStore(FOwnStore ? FOwnStore.get() : store),
      FSettings(FStore.data()), FRunners(ffmpegPath, &FJournal, [this](TRunnerSlot& slot) { Wire(slot); })
{
    qRegisterMetaType<TJobOutcome>();
}

TEncodeSession::~TEncodeSession()
{
    Abort();
}

bool TEncodeSession::LoadSettings()
{
    FStore->Load();
    return !FStore->SaveDisabled() && (!FStore->UseMongoDb() || FStore->DbIsOpen());
}

QStringList TEncodeSession::RestoreUnsettled()
{
    return FStore ? TSetAsideJournal::RestoreUnsettled(*FStore) : QStringList();
}

// --- The jobs ---

const TEncodeJob* TEncodeSession::Job(TJobId id) const
{
    return FJobs.Find(id);
}

int TEncodeSession::IndexOf(TJobId id) const
{
    return FJobs.IndexOf(id);
}

// Every change of a job's state or duration goes through here, so the queue's counts stay right.
template <class Change> void TEncodeSession::ChangeJob(TEncodeJob& job, Change change)
{
    FProgress.Count(job, -1);
    change(job);
    FProgress.Count(job, 1);
}

QList<TJobId> TEncodeSession::AddFiles(const QStringList& files, const QString& preset)
{
    return AddJobs(jobsOf(files, preset));
}

QList<TJobId> TEncodeSession::AddJobs(const QList<TJobSpec>& wanted)
{
    QList<TJobId> ids;
    if (wanted.isEmpty())
        return ids;
    const int first = Count();
    emit JobsAboutToBeAdded(first, int(wanted.size()), QPrivateSignal());
    FJobs.Reserve(wanted.size());
    ids.reserve(wanted.size());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const TJobSpec& params = wanted.at(i);
        TEncodeJob job;
        job.Id = ++FLastId;
        job.Number = int(i) + 1;
        job.Source = params.SourceText();
        job.NameLost = !params.SourceIsText();
        job.Preset = params.Preset;
        job.Range = params.Range;
        if (params.Streams.isObject())
            job.Streams = params.Streams.deepCopy();
        job.OutputOverride = params.Output.isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QDir::current().absoluteFilePath(params.Output));
        job.After = params.After;
        // Only a normalising job needs them, and most jobs of a long queue are of sources of their own.
        if (params.Facts)
            job.Facts = params.Facts;
        FProgress.Count(job, 1);
        ids << job.Id;
        FJobs.Append(std::move(job));
    }
    emit JobsAdded(first, int(wanted.size()), QPrivateSignal());
    // A run in progress gives them the runners that are free now, and the others as they come free.
    if (!Running())
        StartRun();
    else
        Schedule();
    return ids;
}

bool TEncodeSession::CanRemove(TJobId id) const
{
    const TEncodeJob* job = FJobs.Find(id);
    return job && !IsRunning(*job);
}

bool TEncodeSession::Remove(TJobId id)
{
    if (!CanRemove(id))
        return false;
    RemoveRange(IndexOf(id), 1);
    return true;
}

void TEncodeSession::Forget(const TEncodeJob& job)
{
    FProgress.Count(job, -1);
    FEndings.Forget(job);
}

// No job of the range runs.
void TEncodeSession::RemoveRange(int first, int count)
{
    emit JobsAboutToBeRemoved(first, count, QPrivateSignal());
    FJobs.Remove(first, count, [this](const TEncodeJob& job) { Forget(job); });
    FCurrIndex = TJobOrder::AfterRemoval(FCurrIndex, first, count);
    emit JobsRemoved(first, count, QPrivateSignal());
}

int TEncodeSession::ClearFinished()
{
    return FJobs.RemoveDone(
        [this](const TEncodeJob& job) { Forget(job); },
        [this](int first, int count) { emit JobsAboutToBeRemoved(first, count, QPrivateSignal()); },
        [this](int first, int count) {
            FCurrIndex = TJobOrder::AfterRemoval(FCurrIndex, first, count);
            emit JobsRemoved(first, count, QPrivateSignal());
        });
}

void TEncodeSession::Clear()
{
    Abort();
    if (Count() > 0)
        RemoveRange(0, Count());
    FCurrIndex = 0;
    FState = RunState::idle;
}

bool TEncodeSession::CanRetry(TJobId id) const
{
    const TEncodeJob* job = FJobs.Find(id);
    return job && (job->State == TJobState::failed || job->State == TJobState::cancelled) && !IsRunning(*job);
}

bool TEncodeSession::Retry(TJobId id)
{
    if (!CanRetry(id))
        return false;
    TEncodeJob& job = *FJobs.Find(id);
    ChangeJob(job, [](TEncodeJob& j) {
        j.State = TJobState::waiting;
        j.Outcome = TJobOutcome();
        j.ProgressText.clear();
    });
    FJobs.WaitsAt(IndexOf(id));
    emit JobStateChanged(id, job.State, QPrivateSignal());
    if (!Running())
        StartRun();
    return true;
}

bool TEncodeSession::CanMoveTo(TJobId id, int to) const
{
    const int from = IndexOf(id);
    if (from < 0 || from == to || to < 0 || to >= Count() || JobAt(from).State != TJobState::waiting)
        return false;
    for (int between = qMin(from, to); between <= qMax(from, to); ++between) {
        if (IsRunning(JobAt(between)))
            return false;
    }
    return true;
}

bool TEncodeSession::MoveTo(TJobId id, int to)
{
    if (!CanMoveTo(id, to))
        return false;
    const int from = IndexOf(id);
    emit JobAboutToMove(from, to, QPrivateSignal());
    FJobs.Move(from, to);
    emit JobMoved(from, to, QPrivateSignal());
    return true;
}

bool TEncodeSession::Cancel(TJobId id)
{
    for (const auto& slot : FRunners.Slots()) {
        if (slot->Job && slot->Job->Id == id && slot->Search && !slot->Encoder->IsRunning()) {
            slot->Search->Stop();
            return true;
        }
    }
    TffmpegEncoder* encoder = EncoderOf(id);
    if (!encoder)
        return false;
    encoder->DoCancel();
    return true;
}

// --- Runners ---

void TEncodeSession::Wire(TRunnerSlot& slot)
{
    TffmpegEncoder* encoder = slot.Encoder.get();
    encoder->SetDebug(FSettings.Setup()->Debug);
    connect(encoder, &TExtenalAppExecute::OnMsgEvent, this,
            [this, &slot](const QString& msg) { Progressed(slot, msg); });
    connect(encoder, &TExtenalAppExecute::OnStartEvent, this, [this] { emit PassStarted(QPrivateSignal()); });
    connect(encoder, &TExtenalAppExecute::OnStopEvent, this,
            [this, &slot](TExtenalAppExecuteResult result, const QString& errorMsg) {
                PassEnded(slot, result, errorMsg);
            });
}

void TEncodeSession::SetFfmpegPath(const QString& path)
{
    FRunners.SetFfmpegPath(path);
}

void TEncodeSession::SetJobs(int jobs)
{
    FRunners.SetJobs(jobs);
    if (Running())
        Schedule();
}

int TEncodeSession::AutoJobs()
{
    return qMax(1, QThread::idealThreadCount() / 4);
}

void TEncodeSession::SetDebugLogSink(IDebugLogSink* sink)
{
    FRunners.SetDebugLogSink(sink);
}

bool TEncodeSession::Running() const
{
    return FRunners.Busy();
}

QList<TJobId> TEncodeSession::RunningJobs() const
{
    QList<std::pair<int, TJobId>> running;
    for (const auto& slot : FRunners.Slots()) {
        if (slot->Job)
            running.append({IndexOf(slot->Job->Id), slot->Job->Id});
    }
    std::sort(running.begin(), running.end());
    QList<TJobId> ids;
    for (const auto& [index, id] : running)
        ids << id;
    return ids;
}

int TEncodeSession::CurrentIndex() const
{
    const QList<TJobId> running = RunningJobs();
    return running.isEmpty() ? FCurrIndex : IndexOf(running.first());
}

TEncodeSession::RunState TEncodeSession::QueueState() const
{
    bool any = false;
    for (const auto& slot : FRunners.Slots()) {
        if (slot->Job && !slot->Measuring)
            return RunState::encoding;
        any = any || slot->Job;
    }
    return any ? RunState::measuring : FState;
}

int TEncodeSession::PassesRunning() const
{
    return FRunners.PassesRunning();
}

TffmpegEncoder* TEncodeSession::Encoder() const
{
    const TRunnerSlot* first = FRunners.First();
    return first ? first->Encoder.get() : nullptr;
}

TffmpegEncoder* TEncodeSession::EncoderOf(TJobId id) const
{
    const TRunnerSlot* slot = FRunners.Of(FJobs.Find(id));
    return slot ? slot->Encoder.get() : nullptr;
}

void TEncodeSession::SetPause(bool on)
{
    FProgress.SetPaused(on, Running());
    FRunners.SetPause(on);
}

bool TEncodeSession::Paused() const
{
    return FRunners.Paused();
}

void TEncodeSession::Abort(TAbortEnd end)
{
    const bool running = Running();
    const int first = CurrentIndex();
    // Told top to bottom, as the order shows them.
    std::vector<TRunnerSlot*> ordered;
    for (const auto& slot : FRunners.Slots())
        ordered.push_back(slot.get());
    std::sort(ordered.begin(), ordered.end(), [this](const TRunnerSlot* a, const TRunnerSlot* b) {
        return (a->Job ? IndexOf(a->Job->Id) : -1) < (b->Job ? IndexOf(b->Job->Id) : -1);
    });
    for (TRunnerSlot* slot : ordered) {
        slot->Encoder.reset(); // ends and reaps ffmpeg and joins the worker; no signal follows
        slot->Search.reset();
        slot->SetAside.Release();
        if (slot->Facts) {
            slot->Facts->Measuring = false;
            slot->Facts.reset();
        }
        TEncodeJob* job = std::exchange(slot->Job, nullptr);
        if (!job)
            continue;
        if (end == TAbortEnd::finished) {
            job->Outcome.Output = slot->Output;
            FinishJob(*job, TJobCode::aborted, LoadResString(rsEncodeCanceled), QString());
            continue;
        }
        // The job the abort ended has no result yet: the next run takes it first.
        ChangeJob(*job, [](TEncodeJob& j) { j.State = TJobState::waiting; });
        FJobs.WaitsAt(IndexOf(job->Id));
    }
    if (end == TAbortEnd::finished) {
        for (int i = FJobs.WaitingFrom(); i < Count(); ++i) {
            if (TEncodeJob& job = FJobs.At(i); job.State == TJobState::waiting)
                FinishJob(job, TJobCode::aborted, LoadResString(rsEncodeCanceled), QString());
        }
    }
    if (running) {
        FCurrIndex = first;
        FState = RunState::aborted;
    } else if (FState != RunState::idle) {
        FState = RunState::aborted;
    }
}

// --- The run ---

// Written back at the start of a run, as the user then finds the folder in the options window.
void TEncodeSession::StoreDefaultOutputDir()
{
    StoreDefaultOptionDir(*FStore, 1);
}

void TEncodeSession::StartRun()
{
    if (!FStore)
        return;
    StoreDefaultOutputDir();
    FSettings.StartRun();
    const std::shared_ptr<const TEncodeRunSetup> setup = FSettings.Current();
    // Told once for the run, and by every file of it, in place of one "Encode failed!" each.
    QStringList refusal =
        setup->Problems.isEmpty() ? QStringList{FfmpegStartProblem(FfmpegPath())} : setup->Problems;
    // A hardware encoder's device is asked for once, before anything is converted.
    if (refusal.first().isEmpty() && setup->Streams.Video)
        refusal = QStringList{TDeviceCheck::DeviceProblem(*setup->Streams.Video, FfmpegPath())};
    FRefusal = refusal.first();
    FRefusalCode = setup->Problems.isEmpty() ? TJobCode::ffmpegMissing : TJobCode::impossibleSettings;
    if (!FRefusal.isEmpty())
        emit RunRefused(refusal, QPrivateSignal());
    for (const auto& slot : FRunners.Slots()) {
        if (slot->Encoder)
            slot->Encoder->SetDebug(setup->Debug);
    }
    // A folder that cannot be made is not reported here: the passes then fail.
    if (FRefusal.isEmpty())
        QDir().mkpath(setup->OutputDir);
    FState = RunState::encoding;
    FProgress.StartRun(setup->NormalizeAudio ? 2 : 1);
    Schedule();
}

// Gives every free runner the topmost waiting job, passing over jobs that fail before any pass;
// ends the run when no job is left and none runs.
void TEncodeSession::Schedule()
{
    if (FState != RunState::encoding)
        return; // no run: an abort ended it
    FSettings.StartPass();
    for (TRunnerSlot* slot = FRunners.Free(); slot; slot = FRunners.Free()) {
        TEncodeJob* job = NextWaiting();
        if (!job)
            break;
        StartJob(*slot, *job);
    }
    if (Running())
        return;
    FCurrIndex = Count();
    FState = RunState::idle;
    emit RunFinished(QPrivateSignal());
}

// The topmost waiting job whose output no running job writes.
TEncodeJob* TEncodeSession::NextWaiting()
{
    for (int i = FJobs.WaitingFrom(); i < Count(); ++i) {
        TEncodeJob& job = FJobs.At(i);
        if (job.State != TJobState::waiting)
            continue;
        if (!job.After.isEmpty() && FEndings.PredecessorEnding(job, FJobs).IsEmpty() &&
            !FEndings.PredecessorsDone(job, FJobs))
            continue; // waits for them
        // Measured once for all the jobs of one source: another job's measuring pass tells this one.
        if (!job.Facts)
            job.Facts = FFacts.Known(job.Source);
        if (job.Facts && job.Facts->Measuring)
            continue;
        const std::shared_ptr<const TEncodeRunSetup> setup = FSettings.For(job);
        const QString output = setup ? OutputOf(job, *setup) : QString();
        if (setup && FRunners.DeviceFull(*setup))
            continue;
        if (!FRunners.Writes(output)) {
            FNextSetup = setup;
            return &job;
        }
    }
    return nullptr;
}

QString TEncodeSession::OutputOf(const TEncodeJob& job, const TEncodeRunSetup& setup) const
{
    return job.OutputOverride.isEmpty() ? setup.OutputFor(job.Source) : job.OutputOverride;
}

void TEncodeSession::StartJob(TRunnerSlot& slot, TEncodeJob& job)
{
    slot.Job = &job;
    slot.Measuring = false;
    slot.Gain = 0;
    slot.Search.reset();
    slot.Quality = -1;
    slot.Corrected = false;
    job.Settings = std::exchange(FNextSetup, nullptr);
    // The job's times in UTC: the local clock reads the time zone's file again at every call.
    job.Outcome.Taken = QDateTime::currentDateTimeUtc();
    emit JobStarted(job.Id, QPrivateSignal());
    const std::shared_ptr<const TEncodeRunSetup>& current = FSettings.Setup();
    if (const TJobRefusal ending = FEndings.PredecessorEnding(job, FJobs); !ending.IsEmpty()) {
        if (!job.Settings)
            job.Settings = current;
        slot.Output.clear();
        EndJob(slot, ending.Code, ending.Text, QString());
        return;
    }
    if (!job.Settings) {
        job.Settings = current; // something to show; nothing runs with it
        slot.Output = OutputOf(job, *job.Settings);
        EndJob(slot, TJobCode::presetUnreadable, FormatText(LoadResString(rsPresetUnreadable), {job.Preset}),
               QString());
        return;
    }
    if (job.Settings != current) {
        QDir().mkpath(job.Settings->OutputDir); // as the run does for its own folder
        if (const TVideoEncoderRow* video = job.Settings->Streams.Video; video && video->IsHardware()) {
            if (const QString problem = TDeviceCheck::DeviceProblem(*video, FfmpegPath());
                !problem.isEmpty()) {
                slot.Output.clear();
                EndJob(slot, TJobCode::deviceUnusable, problem, QString());
                return;
            }
        }
    }
    slot.Output = OutputOf(job, *job.Settings);
    if (!FRefusal.isEmpty()) {
        EndJob(slot, FRefusalCode, FRefusal, QString());
        return;
    }
    // Settings saved since the run started may make no command.
    if (!job.Settings->Problems.isEmpty()) {
        EndJob(slot, TJobCode::impossibleSettings, job.Settings->Problems.first(), QString());
        return;
    }
    QDir().mkpath(job.Settings->OutputDir); // a folder that cannot be made fails the pass
    slot.Encoder->SetDebug(job.Settings->Debug);
    if (const TJobRefusal refusal = TJobRefusal::Of(*job.Settings, job.Source, job.NameLost, slot.Output);
        !refusal.IsEmpty()) {
        EndJob(slot, refusal.Code, refusal.Text, QString());
        return;
    }
    if (const QString other = FEndings.OtherSourceWrote(job, slot.Output); !other.isEmpty()) {
        EndJob(slot, TJobCode::otherSourcesOutput,
               FormatText(LoadResString(rsOutputWouldOverwriteOutputOf), {other}), QString());
        return;
    }
    if (!job.OutputOverride.isEmpty())
        QDir().mkpath(QFileInfo(slot.Output).path());
    if (!job.Settings->KeepFoldersBase.isEmpty())
        QDir().mkpath(QFileInfo(slot.Output).path()); // a folder of the source's tree; see StartRun
    // Claimed before any pass (a measuring pass for a file another program converts is wasted) and
    // before the output is judged: under the claim no one else is writing it, and an earlier holder's
    // unsettled pass has been put right.
    QString refusal;
    const TOutputClaim::TResult claim = slot.SetAside.Claim(slot.Output, &refusal);
    if (claim == TOutputClaim::TResult::Busy) {
        EndJob(slot, TJobCode::claimed, refusal, QString());
        return;
    }
    if (FSkipDone && doneBefore(*job.Settings, job.Source, slot.Output, FRedoOutdated)) {
        job.Output = slot.Output;
        EndJob(slot, TJobCode::skipped, QString(), QString());
        return;
    }
    if (claim == TOutputClaim::TResult::Failed) {
        EndJob(slot, TJobCode::claimFailed, refusal, QString());
        return;
    }
    job.Outcome.Started = QDateTime::currentDateTimeUtc();
    if (!job.Settings->NormalizeAudio) {
        RunPass(slot, TPass::encoding);
        return;
    }
    if (!job.Facts)
        job.Facts = FFacts.Of(job.Source);
    if (job.Facts->Measured) {
        slot.Gain = job.Facts->MaxVolume;
        RunPass(slot, TPass::encoding);
        return;
    }
    job.Facts->Measuring = true;
    slot.Facts = job.Facts;
    RunPass(slot, TPass::measuring);
}

void TEncodeSession::RunPass(TRunnerSlot& slot, TPass pass)
{
    TEncodeJob& job = *slot.Job;
    const TEncodeRunSetup& setup = *job.Settings;
    const bool measuring = pass == TPass::measuring;
    if (!measuring && setup.TargetSsim > 0 && !slot.Search) {
        StartSearch(slot);
        return;
    }
    // The earlier output is set aside for the encoding pass and settled when it is over; the one
    // more pass of the target mode writes over the first one's output, the earlier one still aside.
    if (QString refusal; !measuring && !slot.Corrected && !slot.SetAside.SetAside(&refusal)) {
        EndJob(slot, TJobCode::guardFailed, refusal, QString());
        return;
    }
    slot.Measuring = measuring;
    SetState(job, measuring ? TJobState::measuring : TJobState::encoding);
    slot.PassStartMs = FProgress.ActiveMs();
    slot.PassProgressMs = -1;
    slot.PassProgressFraction = 0;
    QString args = setup.PassArgs(pass, job.Source, slot.Gain, slot.Output, slot.Quality);
    if (!measuring)
        job.Outcome.Notes = setup.StreamsOf(job.Source).Notes; // the source was just probed for the args
    slot.Encoder->SetDebugNotes(measuring ? QStringList() : job.Outcome.Notes);
    TOutputCheck check = measuring ? TOutputCheck() : setup.CheckFor(job.Source, slot.Output);
    if (!measuring && check.Quality.Mode == TQualityMode::sampled && setup.TargetSsim <= 0)
        args = setup.WithSampledKeyframes(args, job.Source, check);
    if (setup.TargetSsim > 0 && !measuring) {
        // Measured in full; the floor only after the one more pass has had its chance.
        check.Quality.Mode = TQualityMode::full;
        if (!slot.Corrected && slot.Quality > 0) // at 0 there is no value that spends more
            check.Quality.MinSsim = 0;
    }
    if (slot.Encoder->DoEncode(args, measuring, check))
        return;
    if (!measuring)
        slot.SetAside.Restore();
    EndJob(slot, TJobCode::startFailed, LoadResString(rsEncodeFailed), QString());
}

void TEncodeSession::Progressed(TRunnerSlot& slot, const QString& msg)
{
    TEncodeJob* job = slot.Job;
    if (!job)
        return;
    if (const double duration = slot.Encoder->SourceDuration(); duration > 0 && duration != job->Duration)
        ChangeJob(*job, [duration](TEncodeJob& j) { j.Duration = duration; });
    if (const double fraction = slot.Encoder->PassFraction(); slot.PassProgressMs < 0 && fraction > 0) {
        slot.PassProgressMs = FProgress.ActiveMs();
        slot.PassProgressFraction = fraction;
    }
    job->ProgressText =
        WithJobRemaining(slot, msg.startsWith(MarkerEncoding) ? msg.mid(MarkerEncoding.size()) : msg);
    emit JobProgress(job->Id, job->ProgressText, QPrivateSignal());
}

// ffmpeg's own time left covers only its pass, paused time counted as spent: the text tells the
// job's instead, its passes to come included, at the paces the whole queue's time left is told at.
QString TEncodeSession::WithJobRemaining(const TRunnerSlot& slot, const QString& text) const
{
    const QString remaining = LoadResString(rsRemaining);
    const qsizetype at = text.lastIndexOf(remaining);
    if (at < 0)
        return text;
    const auto passes = RunningPasses();
    size_t index = 0;
    for (const auto& other : FRunners.Slots()) {
        if (other.get() == &slot)
            break;
        if (other->Job && other->Encoder)
            ++index;
    }
    if (index >= size_t(passes.size()))
        return text;
    const qint64 ms = FProgress.JobRemainingMs(std::span(passes.constData(), size_t(passes.size())), index);
    return ms < 0 ? text.left(at) : text.left(at) + remaining + FormatDuration(ms / 1000);
}

void TEncodeSession::PassEnded(TRunnerSlot& slot, TExtenalAppExecuteResult result, const QString& errorMsg)
{
    emit PassStopped(QPrivateSignal());
    if (!slot.Job)
        return;
    // What a pass cut short did counts too: its time was spent at that pace.
    TQueueProgress::TRunningPass ended = PassOf(slot);
    if (result == E_ok)
        ended.Fraction = 1;
    FProgress.PassEnded(ended);
    if (slot.Measuring) {
        MeasuringEnded(slot, result, errorMsg);
        Schedule(); // the other jobs of the source know its gain too
        return;
    }
    const TEncodeRunSetup& setup = *slot.Job->Settings;
    slot.Job->Outcome.Figures = TOutputFigures::Of(
        result == E_ok ? slot.Output : QString(),
        setup.CheckFor(slot.Job->Source, slot.Output).ExpectedSeconds(slot.Encoder->SourceDuration()),
        slot.Encoder->Quality());
    if (slot.Search) {
        slot.Job->Outcome.Figures.Quality = slot.Quality;
        slot.Job->Outcome.Figures.Predicted = slot.Search->Result().Predicted;
    }
    if (result == E_ok && CorrectsTarget(slot))
        return;
    if (result == E_ok) {
        slot.SetAside.Commit();
        if (FKeepDates)
            KeepSourceDate(slot.Job->Source, slot.Output);
        slot.Job->Output = slot.Output;
        EndJob(slot, TJobCode::done, QString(), QString());
    } else {
        slot.SetAside.Restore();
        EndJob(slot, result == E_Cancel ? TJobCode::cancelled : TJobCode::passFailed, errorMsg,
               slot.Encoder->PassOutput());
    }
    Schedule();
}

void TEncodeSession::StartSearch(TRunnerSlot& slot)
{
    TEncodeJob& job = *slot.Job;
    slot.Measuring = true; // compares samples as a measuring pass measures the source
    SetState(job, TJobState::measuring);
    slot.Search = std::make_unique<TTargetSearch>(FfmpegPath(), job.Settings, job.Source);
    connect(slot.Search.get(), &TTargetSearch::Finished, this, [this, &slot] { SearchEnded(slot); });
    job.ProgressText =
        FormatText(LoadResString(rsQualitySearching),
                   {QStringLiteral("SSIM ") + QString::number(job.Settings->TargetSsim, 'f', 4)});
    emit JobProgress(job.Id, job.ProgressText, QPrivateSignal());
}

void TEncodeSession::SearchEnded(TRunnerSlot& slot)
{
    if (!slot.Job)
        return;
    const TQualitySearch::TResult& found = slot.Search->Result();
    if (slot.Search->Stopped()) {
        EndJob(slot, TJobCode::cancelled, LoadResString(rsEncodeCanceled), QString());
    } else if (!found.Found) {
        EndJob(slot, TJobCode::passFailed, found.Error, QString());
    } else {
        slot.Quality = found.Quality;
        RunPass(slot, TPass::encoding);
        return;
    }
    Schedule();
}

// A whole file in the target mode that fell short of the target is converted once more, at the
// value its measurement predicts; true when that pass has begun.
bool TEncodeSession::CorrectsTarget(TRunnerSlot& slot)
{
    const TQualityReading& reading = slot.Encoder->Quality();
    const double target = slot.Job->Settings->TargetSsim;
    if (!slot.Search || slot.Corrected || !reading.Measured || reading.SsimAverage >= target)
        return false;
    const int corrected = slot.Search->Corrected(slot.Quality, reading.SsimAverage);
    if (corrected == slot.Quality)
        return false;
    slot.Corrected = true;
    slot.Quality = corrected;
    RunPass(slot, TPass::encoding);
    return true;
}

void TEncodeSession::MeasuringEnded(TRunnerSlot& slot, TExtenalAppExecuteResult result,
                                    const QString& errorMsg)
{
    std::shared_ptr<TSourceFacts> facts = std::move(slot.Facts);
    if (facts)
        facts->Measuring = false;
    if (result != E_ok) { // no encoding pass for this file
        EndJob(slot, result == E_Cancel ? TJobCode::cancelled : TJobCode::passFailed, errorMsg,
               slot.Encoder->PassOutput());
        return;
    }
    if (slot.Encoder->MaxVolume() != TffmpegEncoder::NotMeasured)
        slot.Gain = slot.Encoder->MaxVolume();
    if (facts) {
        facts->Measured = true;
        facts->MaxVolume = slot.Gain;
    }
    RunPass(slot, TPass::encoding);
}

void TEncodeSession::SetState(TEncodeJob& job, TJobState state)
{
    ChangeJob(job, [state](TEncodeJob& j) { j.State = state; });
    emit JobStateChanged(job.Id, state, QPrivateSignal());
}

void TEncodeSession::EndJob(TRunnerSlot& slot, TJobCode code, const QString& error,
                            const QString& ffmpegOutput)
{
    TEncodeJob& job = *slot.Job;
    slot.Job = nullptr;
    slot.Measuring = false;
    slot.SetAside.Release();
    if (job.Output.isEmpty() && code != TJobCode::done && code != TJobCode::skipped)
        job.Outcome.Output = slot.Output;
    FinishJob(job, code, error, ffmpegOutput);
}

void TEncodeSession::FinishJob(TEncodeJob& job, TJobCode code, const QString& error,
                               const QString& ffmpegOutput)
{
    FEndings.End(job, code, error, ffmpegOutput);
    SetState(job, TJobEndings::StateOf(code));
    emit JobFinished(job.Id, job.Outcome, QPrivateSignal());
}

QVarLengthArray<TQueueProgress::TRunningPass, 16> TEncodeSession::RunningPasses() const
{
    QVarLengthArray<TQueueProgress::TRunningPass, 16> passes;
    for (const auto& slot : FRunners.Slots()) {
        if (!slot->Job || !slot->Encoder)
            continue;
        passes.append(PassOf(*slot));
    }
    return passes;
}

TQueueProgress::TRunningPass TEncodeSession::PassOf(const TRunnerSlot& slot) const
{
    return {slot.Measuring,   FProgress.Weight(*slot.Job), slot.Encoder->PassFraction(),
            slot.PassStartMs, slot.PassProgressMs,         slot.PassProgressFraction};
}

TEncodeSession::TProgress TEncodeSession::Progress() const
{
    const auto passes = RunningPasses();
    return FProgress.Progress(std::span(passes.constData(), size_t(passes.size())), Running());
}

QList<TEncodeSession::TJobPlan> TEncodeSession::Plan(const QStringList& files, const QString& preset) const
{
    return Plan(jobsOf(files, preset));
}

QList<TEncodeSession::TJobPlan> TEncodeSession::Plan(const QList<TJobSpec>& wanted) const
{
    struct TPresetSetup
    {
        bool Readable = true;
        TEncodeRunSetup Setup;
    };
    QHash<QString, TPresetSetup> setups; // by preset, each read once
    QList<TJobPlan> plans;
    QHash<QString, QString> sources; // of the outputs converted so far, as a run that goes well does
    for (const TJobSpec& params : wanted) {
        auto known = setups.find(params.Preset);
        if (known == setups.end()) {
            const JsonValue presetSettings =
                params.Preset.isEmpty() ? JsonValue() : PresetStore::ReadPreset(*FStore, params.Preset);
            known = setups.insert(params.Preset, {params.Preset.isEmpty() || !presetSettings.isNone(),
                                                  FSettings.Read(presetSettings)});
        }
        const TEncodeRunSetup& setup = known->Setup;
        TJobPlan plan;
        plan.Source = params.SourceText();
        plan.Output = setup.OutputFor(plan.Source);
        plan.Refusal = !known->Readable
                           ? FormatText(LoadResString(rsPresetUnreadable), {params.Preset})
                           : TJobRefusal::Of(setup, plan.Source, !params.SourceIsText(), plan.Output).Text;
        if (const QString other = sources.value(plan.Output);
            plan.Refusal.isEmpty() && !other.isEmpty() && other != plan.Source)
            plan.Refusal = FormatText(LoadResString(rsOutputWouldOverwriteOutputOf), {other});
        if (plan.Refusal.isEmpty()) {
            sources.insert(plan.Output, plan.Source);
            if (setup.NormalizeAudio) {
                plan.CommandLines << FullCommandLine(
                    FfmpegPath(), setup.PassArgs(TPass::measuring, plan.Source, 0, plan.Output));
            }
            plan.CommandLines << FullCommandLine(
                FfmpegPath(), setup.PassArgs(TPass::encoding, plan.Source, 0, plan.Output));
            plan.Notes = setup.StreamsOf(plan.Source).Notes;
        }
        plans << plan;
    }
    return plans;
}
