#include "engine/session/TEncodeSession.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/FfmpegLocation.h"
#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/output/TSetAsideJournal.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "platform/FileNameText.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

using TPass = TEncodeRunSetup::TPass;

// Why `source` is not to be converted into `output` (as `setup` places it), or empty.
QString refusalOf(const TEncodeRunSetup& setup, const QString& source, bool nameLost, const QString& output)
{
    if (nameLost || !FileNameSurvivesText(source))
        return LoadResString(rsSourceNameNotText);
    if (output.isEmpty()) // outside the folder whose tree the outputs keep
        return FormatText(LoadResString(rsSourceOutsideKeptFolders), {setup.KeepFoldersBase});
    // ffmpeg opens its output before it reads its input: the source would be destroyed.
    if (OutputWouldReplaceSource(source, output))
        return LoadResString(rsOutputWouldReplaceSource);
    return setup.StreamsOf(source).Problem;
}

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
      FFfmpegPath(ffmpegPath), FSetup(std::make_shared<const TEncodeRunSetup>())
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

TEncodeSession::TEntry* TEncodeSession::Entry(TJobId id) const
{
    return FById.value(id, nullptr);
}

const TEncodeJob* TEncodeSession::Job(TJobId id) const
{
    const TEntry* entry = Entry(id);
    return entry ? &entry->Job : nullptr;
}

// Indices are brought up to date once after a change of the order, not at every change.
void TEncodeSession::Renumber() const
{
    for (int i = FStaleFrom; i < Count(); ++i)
        FOrder[size_t(i)]->Index = i;
    FStaleFrom = Count();
}

int TEncodeSession::IndexOf(TJobId id) const
{
    const TEntry* entry = Entry(id);
    if (!entry)
        return -1;
    if (FStaleFrom < Count())
        Renumber();
    return entry->Index;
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
    QList<TJobId> ids;
    if (files.isEmpty())
        return ids;
    const int first = Count();
    emit JobsAboutToBeAdded(first, int(files.size()), QPrivateSignal());
    FOrder.reserve(FOrder.size() + size_t(files.size()));
    FById.reserve(FById.size() + files.size());
    ids.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        auto entry = std::make_unique<TEntry>();
        TEncodeJob& job = entry->Job;
        job.Id = ++FLastId;
        job.Number = int(i) + 1;
        job.Source = files.at(i);
        job.NameLost = job.Source.contains(QChar(0));
        job.Source.remove(QChar(0));
        job.Preset = preset;
        entry->Index = Count();
        FProgress.Count(job, 1);
        FById.insert(job.Id, entry.get());
        ids << job.Id;
        FOrder.push_back(std::move(entry));
    }
    if (FStaleFrom == first)
        FStaleFrom = Count(); // the new entries hold their indices
    emit JobsAdded(first, int(files.size()), QPrivateSignal());
    // A run in progress gives them the runners that are free now, and the others as they come free.
    if (!Running())
        StartRun();
    else
        Schedule();
    return ids;
}

bool TEncodeSession::IsRunning(const TEncodeJob& job) const
{
    return std::any_of(FSlots.begin(), FSlots.end(), [&](const auto& slot) { return slot->Job == &job; });
}

bool TEncodeSession::CanRemove(TJobId id) const
{
    const TEntry* entry = Entry(id);
    return entry && !IsRunning(entry->Job);
}

bool TEncodeSession::Remove(TJobId id)
{
    if (!CanRemove(id))
        return false;
    RemoveRange(IndexOf(id), 1);
    return true;
}

// No job of the range runs.
void TEncodeSession::RemoveRange(int first, int count)
{
    emit JobsAboutToBeRemoved(first, count, QPrivateSignal());
    const auto begin = FOrder.begin() + first;
    for (auto it = begin; it != begin + count; ++it) {
        const TEncodeJob& job = (*it)->Job;
        FProgress.Count(job, -1);
        FById.remove(job.Id);
        if (job.State == TJobState::done)
            FDoneOutputs.remove(job.Output, &job);
    }
    FOrder.erase(begin, begin + count);
    Touch(first);
    if (first < FCurrIndex)
        FCurrIndex = qMax(first, FCurrIndex - count);
    emit JobsRemoved(first, count, QPrivateSignal());
}

int TEncodeSession::ClearFinished()
{
    int removed = 0;
    // From the bottom, a run of done jobs at a time.
    for (int last = Count() - 1; last >= 0; --last) {
        if (FOrder[size_t(last)]->Job.State != TJobState::done)
            continue;
        int first = last;
        while (first > 0 && FOrder[size_t(first - 1)]->Job.State == TJobState::done)
            --first;
        RemoveRange(first, last - first + 1);
        removed += last - first + 1;
        last = first;
    }
    return removed;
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
    const TEntry* entry = Entry(id);
    return entry && (entry->Job.State == TJobState::failed || entry->Job.State == TJobState::cancelled) &&
           !IsRunning(entry->Job);
}

bool TEncodeSession::Retry(TJobId id)
{
    if (!CanRetry(id))
        return false;
    TEncodeJob& job = Entry(id)->Job;
    ChangeJob(job, [](TEncodeJob& j) {
        j.State = TJobState::waiting;
        j.Outcome = TJobOutcome();
        j.ProgressText.clear();
    });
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
    if (to > from)
        std::rotate(FOrder.begin() + from, FOrder.begin() + from + 1, FOrder.begin() + to + 1);
    else
        std::rotate(FOrder.begin() + to, FOrder.begin() + from, FOrder.begin() + from + 1);
    Touch(qMin(from, to));
    emit JobMoved(from, to, QPrivateSignal());
    return true;
}

bool TEncodeSession::Cancel(TJobId id)
{
    TffmpegEncoder* encoder = EncoderOf(id);
    if (!encoder)
        return false;
    encoder->DoCancel();
    return true;
}

// --- Runners ---

void TEncodeSession::MakeEncoder(TRunnerSlot& slot)
{
    slot.Encoder = std::make_unique<TffmpegEncoder>(FFfmpegPath);
    TffmpegEncoder* encoder = slot.Encoder.get();
    encoder->SetDebugLogSink(FDebugSink);
    encoder->SetDebug(FSetup->Debug);
    connect(encoder, &TExtenalAppExecute::OnMsgEvent, this,
            [this, &slot](const QString& msg) { Progressed(slot, msg); });
    connect(encoder, &TExtenalAppExecute::OnStartEvent, this, [this] { emit PassStarted(QPrivateSignal()); });
    connect(encoder, &TExtenalAppExecute::OnStopEvent, this,
            [this, &slot](TExtenalAppExecuteResult result, const QString& errorMsg) {
                PassEnded(slot, result, errorMsg);
            });
}

// A slot with no job among the first Jobs(), made (or given a new runner) when needed; nullptr when
// all of them are busy.
TEncodeSession::TRunnerSlot* TEncodeSession::FreeSlot()
{
    for (int i = 0; i < FJobCount; ++i) {
        if (i == int(FSlots.size())) {
            FSlots.push_back(std::make_unique<TRunnerSlot>());
            FSlots.back()->SetAside.SetJournal(&FJournal);
        }
        TRunnerSlot& slot = *FSlots[size_t(i)];
        if (slot.Job)
            continue;
        if (!slot.Encoder) // ended by Abort()
            MakeEncoder(slot);
        return &slot;
    }
    return nullptr;
}

void TEncodeSession::SetFfmpegPath(const QString& path)
{
    FFfmpegPath = path;
    for (const auto& slot : FSlots) {
        if (!slot->Job)
            slot->Encoder.reset(); // made again when it is needed
    }
}

void TEncodeSession::SetJobs(int jobs)
{
    FJobCount = qMax(1, jobs);
    if (Running())
        Schedule();
}

int TEncodeSession::AutoJobs()
{
    return qMax(1, QThread::idealThreadCount() / 4);
}

void TEncodeSession::SetDebugLogSink(IDebugLogSink* sink)
{
    FDebugSink = sink;
    for (const auto& slot : FSlots) {
        if (slot->Encoder)
            slot->Encoder->SetDebugLogSink(sink);
    }
}

bool TEncodeSession::Running() const
{
    return std::any_of(FSlots.begin(), FSlots.end(), [](const auto& slot) { return slot->Job != nullptr; });
}

QList<TJobId> TEncodeSession::RunningJobs() const
{
    QList<std::pair<int, TJobId>> running;
    for (const auto& slot : FSlots) {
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
    for (const auto& slot : FSlots) {
        if (slot->Job && !slot->Measuring)
            return RunState::encoding;
        any = any || slot->Job;
    }
    return any ? RunState::measuring : FState;
}

int TEncodeSession::PassesRunning() const
{
    return int(std::count_if(FSlots.begin(), FSlots.end(),
                             [](const auto& slot) { return slot->Encoder && slot->Encoder->IsRunning(); }));
}

TffmpegEncoder* TEncodeSession::Encoder() const
{
    return FSlots.empty() ? nullptr : FSlots.front()->Encoder.get();
}

TffmpegEncoder* TEncodeSession::EncoderOf(TJobId id) const
{
    const TEntry* entry = Entry(id);
    for (const auto& slot : FSlots) {
        if (entry && slot->Job == &entry->Job)
            return slot->Encoder.get();
    }
    return nullptr;
}

void TEncodeSession::SetPause(bool on)
{
    FProgress.SetPaused(on, Running());
    for (const auto& slot : FSlots) {
        if (slot->Encoder)
            slot->Encoder->SetPause(on); // ignored by a runner with no ffmpeg
    }
}

bool TEncodeSession::Paused() const
{
    return std::any_of(FSlots.begin(), FSlots.end(),
                       [](const auto& slot) { return slot->Encoder && slot->Encoder->Pause(); });
}

void TEncodeSession::Abort()
{
    const bool running = Running();
    const int first = CurrentIndex();
    for (const auto& slot : FSlots) {
        slot->Encoder.reset(); // ends and reaps ffmpeg and joins the worker; no signal follows
        slot->SetAside.Release();
        // The job the abort ended has no result yet: the next run takes it first.
        if (slot->Job)
            ChangeJob(*slot->Job, [](TEncodeJob& job) { job.State = TJobState::waiting; });
        slot->Job = nullptr;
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
    ReadRunSettings();
    FState = RunState::encoding;
    FProgress.StartRun(FSetup->NormalizeAudio ? 2 : 1);
    Schedule();
}

void TEncodeSession::RefreshSettings()
{
    if (FStore)
        ReadRunSettings();
}

void TEncodeSession::ReadRunSettings()
{
    FSetup = std::make_shared<const TEncodeRunSetup>(ReadSetup());
    // Told once for the run, and by every file of it, in place of one "Encode failed!" each.
    QStringList refusal =
        FSetup->Problems.isEmpty() ? QStringList{FfmpegStartProblem(FFfmpegPath)} : FSetup->Problems;
    // A hardware encoder's device is asked for once, before anything is converted.
    if (refusal.first().isEmpty() && FSetup->Streams.Video)
        refusal = QStringList{TDeviceCheck::DeviceProblem(*FSetup->Streams.Video, FFfmpegPath)};
    FRefusal = refusal.first();
    if (!FRefusal.isEmpty())
        emit RunRefused(refusal, QPrivateSignal());
    for (const auto& slot : FSlots) {
        if (slot->Encoder && !slot->Job)
            slot->Encoder->SetDebug(FSetup->Debug);
    }
    // A folder that cannot be made is not reported here: the passes then fail.
    if (FRefusal.isEmpty())
        QDir().mkpath(FSetup->OutputDir);
}

JsonValue TEncodeSession::SettingsWithOverrides(const JsonValue& settings) const
{
    if (!FOverrides.isObject())
        return settings;
    JsonValue merged = settings.isObject() ? settings.deepCopy() : JsonValue::makeObject();
    for (const QString& name : FOverrides.memberNames())
        merged.setMember(name, FOverrides.member(name).deepCopy());
    return merged;
}

TEncodeRunSetup TEncodeSession::ReadSetup(const JsonValue& preset) const
{
    TEncodeRunSetup setup =
        preset.isNone() && !FOverrides.isObject()
            ? TEncodeRunSetup::Read(*FStore)
            : TEncodeRunSetup::FromSettings(
                  *FStore, SettingsWithOverrides(preset.isNone() ? ReadOptions(*FStore) : preset));
    setup.Place(FOutputPlace);
    return setup;
}

// Gives every free runner the topmost waiting job, passing over jobs that fail before any pass;
// ends the run when no job is left and none runs.
void TEncodeSession::Schedule()
{
    if (FState != RunState::encoding)
        return; // no run: an abort ended it
    for (TRunnerSlot* slot = FreeSlot(); slot; slot = FreeSlot()) {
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
TEncodeJob* TEncodeSession::NextWaiting() const
{
    for (const auto& entry : FOrder) {
        TEncodeJob& job = entry->Job;
        if (job.State != TJobState::waiting)
            continue;
        const std::shared_ptr<const TEncodeRunSetup> setup = SetupFor(job);
        const QString output = setup ? setup->OutputFor(job.Source) : QString();
        if (setup && DeviceFull(*setup))
            continue;
        if (std::none_of(FSlots.begin(), FSlots.end(),
                         [&](const auto& slot) { return slot->Job && slot->Output == output; }))
            return &job;
    }
    return nullptr;
}

// A hardware device takes as many jobs at once as its setting says, however many cores there are.
bool TEncodeSession::DeviceFull(const TEncodeRunSetup& setup) const
{
    const TVideoEncoderRow* video = setup.Streams.Video;
    if (!video || !video->IsHardware())
        return false;
    const QString device = TDeviceCheck::DeviceName(*video);
    const auto onDevice = std::count_if(FSlots.begin(), FSlots.end(), [&](const auto& slot) {
        const TVideoEncoderRow* other =
            slot->Job && slot->Job->Settings ? slot->Job->Settings->Streams.Video : nullptr;
        return other && other->IsHardware() && TDeviceCheck::DeviceName(*other) == device;
    });
    return onDevice >= setup.HardwareJobs;
}

// Jobs start from the top and never while a running job writes their output (NextWaiting), so the
// jobs that write it first are the done ones: a failed one left the earlier file as it was. A job of
// the same source converts the same file once more.
QString TEncodeSession::OtherJobWriting(const TEncodeJob& job, const QString& output) const
{
    for (auto it = FDoneOutputs.constFind(output); it != FDoneOutputs.cend() && it.key() == output; ++it) {
        if ((*it)->Source != job.Source)
            return (*it)->Source;
    }
    return {};
}

void TEncodeSession::StartJob(TRunnerSlot& slot, TEncodeJob& job)
{
    slot.Job = &job;
    slot.Measuring = false;
    slot.Gain = 0;
    job.Settings = SetupFor(job);
    emit JobStarted(job.Id, QPrivateSignal());
    if (!job.Settings) {
        job.Settings = FSetup; // something to show; nothing runs with it
        slot.Output.clear();
        EndJob(slot, TJobResult::notStarted, FormatText(LoadResString(rsPresetUnreadable), {job.Preset}),
               QString());
        return;
    }
    if (job.Settings != FSetup) {
        QDir().mkpath(job.Settings->OutputDir); // as the run does for its own folder
        if (const TVideoEncoderRow* video = job.Settings->Streams.Video; video && video->IsHardware()) {
            if (const QString problem = TDeviceCheck::DeviceProblem(*video, FFfmpegPath);
                !problem.isEmpty()) {
                slot.Output.clear();
                EndJob(slot, TJobResult::notStarted, problem, QString());
                return;
            }
        }
    }
    slot.Output = job.Settings->OutputFor(job.Source);
    if (!FRefusal.isEmpty()) {
        EndJob(slot, TJobResult::notStarted, FRefusal, QString());
        return;
    }
    if (const QString refusal = refusalOf(*job.Settings, job.Source, job.NameLost, slot.Output);
        !refusal.isEmpty()) {
        EndJob(slot, TJobResult::notStarted, refusal, QString());
        return;
    }
    if (const QString other = OtherJobWriting(job, slot.Output); !other.isEmpty()) {
        EndJob(slot, TJobResult::notStarted,
               FormatText(LoadResString(rsOutputWouldOverwriteOutputOf), {other}), QString());
        return;
    }
    if (!job.Settings->KeepFoldersBase.isEmpty())
        QDir().mkpath(QFileInfo(slot.Output).path()); // a folder of the source's tree; see StartRun
    // Claimed before any pass (a measuring pass for a file another program converts is wasted) and
    // before the output is judged: under the claim no one else is writing it, and an earlier holder's
    // unsettled pass has been put right.
    QString refusal;
    const TOutputClaim::TResult claim = slot.SetAside.Claim(slot.Output, &refusal);
    if (claim == TOutputClaim::TResult::Busy) {
        EndJob(slot, TJobResult::claimed, refusal, QString());
        return;
    }
    if (FSkipDone && doneBefore(*job.Settings, job.Source, slot.Output, FRedoOutdated)) {
        job.Output = slot.Output;
        EndJob(slot, TJobResult::skipped, QString(), QString());
        return;
    }
    if (claim == TOutputClaim::TResult::Failed) {
        EndJob(slot, TJobResult::notStarted, refusal, QString());
        return;
    }
    job.Outcome.Started = QDateTime::currentDateTime();
    RunPass(slot, job.Settings->NormalizeAudio ? TPass::measuring : TPass::encoding);
}

void TEncodeSession::RunPass(TRunnerSlot& slot, TPass pass)
{
    TEncodeJob& job = *slot.Job;
    const TEncodeRunSetup& setup = *job.Settings;
    const bool measuring = pass == TPass::measuring;
    if (QString refusal; !measuring && !GuardOutput(slot, &refusal)) {
        EndJob(slot, TJobResult::notStarted, refusal, QString());
        return;
    }
    slot.Measuring = measuring;
    SetState(job, measuring ? TJobState::measuring : TJobState::encoding);
    slot.PassStartMs = FProgress.ActiveMs();
    const QString args = setup.PassArgs(pass, job.Source, slot.Gain, slot.Output);
    if (slot.Encoder->DoEncode(args, measuring,
                               measuring ? TOutputCheck() : setup.CheckFor(job.Source, slot.Output)))
        return;
    if (!measuring)
        SettleOutput(slot, false);
    EndJob(slot, TJobResult::notStarted, LoadResString(rsEncodeFailed), QString());
}

void TEncodeSession::Progressed(TRunnerSlot& slot, const QString& msg)
{
    TEncodeJob* job = slot.Job;
    if (!job)
        return;
    if (const double duration = slot.Encoder->SourceDuration(); duration > 0 && duration != job->Duration)
        ChangeJob(*job, [duration](TEncodeJob& j) { j.Duration = duration; });
    job->ProgressText = msg.startsWith(MarkerEncoding) ? msg.mid(MarkerEncoding.size()) : msg;
    emit JobProgress(job->Id, job->ProgressText, QPrivateSignal());
}

void TEncodeSession::PassEnded(TRunnerSlot& slot, TExtenalAppExecuteResult result, const QString& errorMsg)
{
    emit PassStopped(QPrivateSignal());
    if (!slot.Job)
        return;
    // What a pass cut short did counts too: its time was spent at that pace.
    const double fraction = result == E_ok ? 1.0 : slot.Encoder->PassFraction();
    FProgress.PassEnded(slot.Measuring, FProgress.Weight(*slot.Job) * fraction, slot.PassStartMs);
    const TJobResult failed = result == E_Cancel ? TJobResult::cancelled : TJobResult::passFailed;
    if (slot.Measuring) {
        if (result != E_ok) {
            EndJob(slot, failed, errorMsg, slot.Encoder->PassOutput()); // no encoding pass for this file
            Schedule();
            return;
        }
        if (slot.Encoder->MaxVolume() != TffmpegEncoder::NotMeasured)
            slot.Gain = slot.Encoder->MaxVolume();
        RunPass(slot, TPass::encoding);
        if (!slot.Job)
            Schedule();
        return;
    }
    if (result == E_ok) {
        SettleOutput(slot, true);
        if (FKeepDates)
            KeepSourceDate(slot.Job->Source, slot.Output);
        slot.Job->Output = slot.Output;
        EndJob(slot, TJobResult::ok, QString(), QString());
    } else {
        SettleOutput(slot, false);
        EndJob(slot, failed, errorMsg, slot.Encoder->PassOutput());
    }
    Schedule();
}

bool TEncodeSession::GuardOutput(TRunnerSlot& slot, QString* refusal)
{
    return slot.SetAside.SetAside(refusal);
}

void TEncodeSession::SettleOutput(TRunnerSlot& slot, bool good)
{
    if (good)
        slot.SetAside.Commit();
    else
        slot.SetAside.Restore();
}

void TEncodeSession::SetState(TEncodeJob& job, TJobState state)
{
    ChangeJob(job, [state](TEncodeJob& j) { j.State = state; });
    emit JobStateChanged(job.Id, state, QPrivateSignal());
}

void TEncodeSession::EndJob(TRunnerSlot& slot, TJobResult result, const QString& error,
                            const QString& ffmpegOutput)
{
    TEncodeJob& job = *slot.Job;
    slot.Job = nullptr;
    slot.Measuring = false;
    slot.SetAside.Release();
    if (result == TJobResult::ok || result == TJobResult::skipped)
        FDoneOutputs.insert(job.Output, &job);
    job.Outcome.Result = result;
    job.Outcome.ErrorText = error;
    job.Outcome.FfmpegOutput = ffmpegOutput;
    job.Outcome.Finished = QDateTime::currentDateTime();
    SetState(job, result == TJobResult::ok || result == TJobResult::skipped ? TJobState::done
                  : result == TJobResult::cancelled                         ? TJobState::cancelled
                                                                            : TJobState::failed);
    emit JobFinished(job.Id, job.Outcome, QPrivateSignal());
}

QVarLengthArray<TQueueProgress::TRunningPass, 16> TEncodeSession::RunningPasses() const
{
    QVarLengthArray<TQueueProgress::TRunningPass, 16> passes;
    for (const auto& slot : FSlots) {
        if (!slot->Job || !slot->Encoder)
            continue;
        passes.append({slot->Measuring, FProgress.Weight(*slot->Job), slot->Encoder->PassFraction(),
                       slot->PassStartMs});
    }
    return passes;
}

TEncodeSession::TProgress TEncodeSession::Progress() const
{
    const auto passes = RunningPasses();
    return FProgress.Progress(std::span(passes.constData(), size_t(passes.size())), Running());
}

std::shared_ptr<const TEncodeRunSetup> TEncodeSession::SetupFor(const TEncodeJob& job) const
{
    if (job.Preset.isEmpty())
        return FSetup;
    const JsonValue preset = PresetStore::ReadPreset(*FStore, job.Preset);
    if (preset.isNone())
        return nullptr;
    return std::make_shared<const TEncodeRunSetup>(ReadSetup(preset));
}

QList<TEncodeSession::TJobPlan> TEncodeSession::Plan(const QStringList& files, const QString& preset) const
{
    const JsonValue presetSettings =
        preset.isEmpty() ? JsonValue() : PresetStore::ReadPreset(*FStore, preset);
    const TEncodeRunSetup setup = ReadSetup(presetSettings);
    QList<TJobPlan> plans;
    QHash<QString, QString> sources; // of the outputs converted so far, as a run that goes well does
    for (const QString& file : files) {
        TJobPlan plan;
        plan.Source = file;
        plan.Source.remove(QChar(0));
        plan.Output = setup.OutputFor(plan.Source);
        plan.Refusal = !preset.isEmpty() && presetSettings.isNone()
                           ? FormatText(LoadResString(rsPresetUnreadable), {preset})
                           : refusalOf(setup, plan.Source, file.contains(QChar(0)), plan.Output);
        if (const QString other = sources.value(plan.Output);
            plan.Refusal.isEmpty() && !other.isEmpty() && other != plan.Source)
            plan.Refusal = FormatText(LoadResString(rsOutputWouldOverwriteOutputOf), {other});
        if (plan.Refusal.isEmpty()) {
            sources.insert(plan.Output, plan.Source);
            if (setup.NormalizeAudio) {
                plan.CommandLines << FullCommandLine(
                    FFfmpegPath, setup.PassArgs(TPass::measuring, plan.Source, 0, plan.Output));
            }
            plan.CommandLines << FullCommandLine(
                FFfmpegPath, setup.PassArgs(TPass::encoding, plan.Source, 0, plan.Output));
            plan.Notes = setup.StreamsOf(plan.Source).Notes;
        }
        plans << plan;
    }
    return plans;
}
