#include "engine/session/TEncodeSession.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/FfmpegLocation.h"
#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/output/TSetAsideJournal.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/text/ClockText.h"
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

// Why a job is not to be converted: its code and its text; no code when it is.
struct TRefusal
{
    TJobCode Code = TJobCode::none;
    QString Text;
    bool IsEmpty() const { return Code == TJobCode::none; }
};

// Why `source` is not to be converted into `output` (as `setup` places it).
TRefusal refusalOf(const TEncodeRunSetup& setup, const QString& source, bool nameLost, const QString& output)
{
    if (nameLost || !FileNameSurvivesText(source))
        return {TJobCode::nameNotText, LoadResString(rsSourceNameNotText)};
    if (output.isEmpty()) // outside the folder whose tree the outputs keep
        return {TJobCode::outsideKeptFolders,
                FormatText(LoadResString(rsSourceOutsideKeptFolders), {setup.KeepFoldersBase})};
    // ffmpeg opens its output before it reads its input: the source would be destroyed.
    if (OutputWouldReplaceSource(source, output))
        return {TJobCode::wouldReplaceSource, LoadResString(rsOutputWouldReplaceSource)};
    if (QString problem = setup.StreamsOf(source).Problem; !problem.isEmpty())
        return {TJobCode::streamsUnusable, std::move(problem)};
    return {};
}

// The coarse result of a job that ended with `code`.
TJobResult resultOf(TJobCode code)
{
    switch (code) {
    case TJobCode::none:
        return TJobResult::none;
    case TJobCode::done:
        return TJobResult::ok;
    case TJobCode::skipped:
        return TJobResult::skipped;
    case TJobCode::claimed:
        return TJobResult::claimed;
    case TJobCode::passFailed:
        return TJobResult::passFailed;
    case TJobCode::cancelled:
    case TJobCode::aborted:
        return TJobResult::cancelled;
    default:
        return TJobResult::notStarted;
    }
}

// The settings of a job's part of its source: the trim of `settings` replaced by `range`.
JsonValue withRange(const JsonValue& settings, const TJobSpec::TRange& range)
{
    JsonValue ranged = settings.isObject() ? settings.deepCopy() : JsonValue::makeObject();
    ranged.setMember(QStringLiteral("Start"), JsonValue::makeString(range.Start));
    ranged.setMember(QStringLiteral("Duration"), JsonValue::makeString(range.Length));
    return ranged;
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
        EntryAt(i).Index = i;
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
    QList<TJobSpec> specs;
    specs.reserve(files.size());
    QList<bool> lost;
    lost.reserve(files.size());
    for (const QString& file : files) {
        QString name = file;
        lost << name.contains(QChar(0));
        name.remove(QChar(0));
        TJobSpec params = TJobSpec::ForFile(name);
        params.Preset = preset;
        specs << std::move(params);
    }
    return Add(specs, lost);
}

QList<TJobId> TEncodeSession::AddJobs(const QList<TJobSpec>& specs)
{
    return Add(specs, {});
}

std::shared_ptr<TSourceFacts> TEncodeSession::FactsOf(const QString& source)
{
    std::weak_ptr<TSourceFacts>& known = FFacts[source];
    std::shared_ptr<TSourceFacts> facts = known.lock();
    if (!facts) {
        facts = std::make_shared<TSourceFacts>();
        known = facts;
    }
    return facts;
}

QList<TJobId> TEncodeSession::Add(const QList<TJobSpec>& specs, const QList<bool>& nameLost)
{
    QList<TJobId> ids;
    if (specs.isEmpty())
        return ids;
    const int first = Count();
    emit JobsAboutToBeAdded(first, int(specs.size()), QPrivateSignal());
    FOrder.reserve(FOrder.size() + size_t(specs.size()));
    FById.reserve(FById.size() + specs.size());
    ids.reserve(specs.size());
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const TJobSpec& params = specs.at(i);
        auto entry = std::make_unique<TEntry>();
        TEncodeJob& job = entry->Job;
        job.Id = ++FLastId;
        job.Number = int(i) + 1;
        job.Source = params.SourceText();
        job.NameLost = !params.SourceIsText() || nameLost.value(i);
        job.Preset = params.Preset;
        job.Range = params.Range;
        job.OutputOverride = params.Output.isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QDir::current().absoluteFilePath(params.Output));
        job.After = params.After;
        // Only a normalising job needs them, and most jobs of a long queue are of sources of their own.
        if (params.Facts)
            job.Facts = params.Facts;
        entry->Index = Count();
        FProgress.Count(job, 1);
        FById.insert(job.Id, entry.get());
        ids << job.Id;
        FOrder.push_back(std::move(entry));
    }
    if (FStaleFrom == first)
        FStaleFrom = Count(); // the new entries hold their indices
    emit JobsAdded(first, int(specs.size()), QPrivateSignal());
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

void TEncodeSession::Forget(const TEncodeJob& job)
{
    FProgress.Count(job, -1);
    FById.remove(job.Id);
    if (job.State == TJobState::done) {
        FDoneOutputs.remove(job.Output, &job);
        FDoneGone.insert(job.Id); // a job waiting for it may still start
    }
}

// No job of the range runs.
void TEncodeSession::RemoveRange(int first, int count)
{
    emit JobsAboutToBeRemoved(first, count, QPrivateSignal());
    const auto begin = FOrder.begin() + first;
    for (auto it = begin; it != begin + count; ++it)
        Forget((*it)->Job);
    FOrder.erase(begin, begin + count);
    Closed(first, count);
    emit JobsRemoved(first, count, QPrivateSignal());
}

// The indices that follow the order after jobs `first` to `first + count - 1` went.
void TEncodeSession::Closed(int first, int count)
{
    Touch(first);
    if (first < FCurrIndex)
        FCurrIndex = qMax(first, FCurrIndex - count);
    if (first < FWaitingFrom)
        FWaitingFrom = qMax(first, FWaitingFrom - count);
}

// One pass from the top, a run of done jobs at a time, the kept jobs closing up behind it: each job
// moves once, however many runs lie above it. Between the kept jobs and the rest lies a gap that
// Count() and JobAt() pass over, so each signal sees the order as it tells it.
int TEncodeSession::ClearFinished()
{
    const size_t count = FOrder.size();
    size_t kept = 0;
    size_t next = 0;
    const auto gap = [&] {
        FGapAt = kept;
        FGapLength = next - kept;
    };
    while (next < count) {
        if (FOrder[next]->Job.State != TJobState::done) {
            if (kept != next)
                FOrder[kept] = std::move(FOrder[next]);
            ++kept;
            ++next;
            continue;
        }
        size_t end = next;
        while (end < count && FOrder[end]->Job.State == TJobState::done)
            ++end;
        gap();
        const int first = int(kept);
        const int removed = int(end - next);
        emit JobsAboutToBeRemoved(first, removed, QPrivateSignal());
        for (; next < end; ++next) {
            Forget(FOrder[next]->Job);
            FOrder[next].reset();
        }
        gap();
        Closed(first, removed);
        emit JobsRemoved(first, removed, QPrivateSignal());
    }
    FOrder.resize(kept);
    FGapAt = FGapLength = 0;
    return int(count - kept);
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
    WaitsAt(IndexOf(id));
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
    WaitsAt(to);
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

void TEncodeSession::Abort(TAbortEnd end)
{
    const bool running = Running();
    const int first = CurrentIndex();
    // Told top to bottom, as the order shows them.
    std::vector<TRunnerSlot*> ordered;
    for (const auto& slot : FSlots)
        ordered.push_back(slot.get());
    std::sort(ordered.begin(), ordered.end(), [this](const TRunnerSlot* a, const TRunnerSlot* b) {
        return (a->Job ? IndexOf(a->Job->Id) : -1) < (b->Job ? IndexOf(b->Job->Id) : -1);
    });
    for (TRunnerSlot* slot : ordered) {
        slot->Encoder.reset(); // ends and reaps ffmpeg and joins the worker; no signal follows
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
        WaitsAt(IndexOf(job->Id));
    }
    if (end == TAbortEnd::finished) {
        for (int i = FWaitingFrom; i < Count(); ++i) {
            if (TEncodeJob& job = EntryAt(i).Job; job.State == TJobState::waiting)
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
    FSettingsStamp = {}; // read afresh at each run's start
    FSettingsAsked = false;
    CurrentSetup();
    // Told once for the run, and by every file of it, in place of one "Encode failed!" each.
    QStringList refusal =
        FSetup->Problems.isEmpty() ? QStringList{FfmpegStartProblem(FFfmpegPath)} : FSetup->Problems;
    // A hardware encoder's device is asked for once, before anything is converted.
    if (refusal.first().isEmpty() && FSetup->Streams.Video)
        refusal = QStringList{TDeviceCheck::DeviceProblem(*FSetup->Streams.Video, FFfmpegPath)};
    FRefusal = refusal.first();
    FRefusalCode = FSetup->Problems.isEmpty() ? TJobCode::ffmpegMissing : TJobCode::impossibleSettings;
    if (!FRefusal.isEmpty())
        emit RunRefused(refusal, QPrivateSignal());
    for (const auto& slot : FSlots) {
        if (slot->Encoder)
            slot->Encoder->SetDebug(FSetup->Debug);
    }
    // A folder that cannot be made is not reported here: the passes then fail.
    if (FRefusal.isEmpty())
        QDir().mkpath(FSetup->OutputDir);
    FState = RunState::encoding;
    FProgress.StartRun(FSetup->NormalizeAudio ? 2 : 1);
    Schedule();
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
    // The jobs a pass starts start together: the settings are asked once for all of them.
    FSettingsAsked = false;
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

// The topmost waiting job whose output no running job writes. No job above FWaitingFrom waits, so
// a long queue of ended jobs is passed over once, not at every start.
TEncodeJob* TEncodeSession::NextWaiting()
{
    while (FWaitingFrom < Count() && JobAt(FWaitingFrom).State != TJobState::waiting)
        ++FWaitingFrom;
    for (int i = FWaitingFrom; i < Count(); ++i) {
        TEncodeJob& job = EntryAt(i).Job;
        if (job.State != TJobState::waiting)
            continue;
        if (!job.After.isEmpty() && PredecessorEnding(job).Code == TJobCode::none &&
            !std::all_of(job.After.begin(), job.After.end(), [this](TJobId id) { return EndedDone(id); }))
            continue; // waits for them
        // Measured once for all the jobs of one source: another job's measuring pass tells this one.
        if (!job.Facts)
            job.Facts = FFacts.value(job.Source).lock(); // another job of the source has them
        if (job.Facts && job.Facts->Measuring)
            continue;
        const std::shared_ptr<const TEncodeRunSetup> setup = SetupFor(job);
        const QString output = setup ? OutputOf(job, *setup) : QString();
        if (setup && DeviceFull(*setup))
            continue;
        if (std::none_of(FSlots.begin(), FSlots.end(),
                         [&](const auto& slot) { return slot->Job && slot->Output == output; })) {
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

bool TEncodeSession::EndedDone(TJobId id) const
{
    const TEntry* entry = Entry(id);
    return entry ? entry->Job.State == TJobState::done : FDoneGone.contains(id);
}

// How a job ends before it starts for the jobs it waits for: none while they may still end done.
TEncodeSession::TEnding TEncodeSession::PredecessorEnding(const TEncodeJob& job) const
{
    for (const TJobId id : job.After) {
        const TEntry* entry = Entry(id);
        if (!entry) {
            if (!FDoneGone.contains(id))
                return {TJobCode::predecessorMissing, LoadResString(rsPredecessorMissing)};
            continue;
        }
        if (entry->Job.State == TJobState::failed)
            return {TJobCode::predecessorFailed,
                    FormatText(LoadResString(rsPredecessorFailed), {entry->Job.Source})};
        if (entry->Job.State == TJobState::cancelled)
            return {TJobCode::predecessorCancelled,
                    FormatText(LoadResString(rsPredecessorCancelled), {entry->Job.Source})};
    }
    return {};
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
    job.Settings = std::exchange(FNextSetup, nullptr);
    job.Outcome.Taken = QDateTime::currentDateTime();
    emit JobStarted(job.Id, QPrivateSignal());
    if (const TEnding ending = PredecessorEnding(job); ending.Code != TJobCode::none) {
        if (!job.Settings)
            job.Settings = FSetup;
        slot.Output.clear();
        EndJob(slot, ending.Code, ending.Text, QString());
        return;
    }
    if (!job.Settings) {
        job.Settings = FSetup; // something to show; nothing runs with it
        slot.Output = OutputOf(job, *job.Settings);
        EndJob(slot, TJobCode::presetUnreadable, FormatText(LoadResString(rsPresetUnreadable), {job.Preset}),
               QString());
        return;
    }
    if (job.Settings != FSetup) {
        QDir().mkpath(job.Settings->OutputDir); // as the run does for its own folder
        if (const TVideoEncoderRow* video = job.Settings->Streams.Video; video && video->IsHardware()) {
            if (const QString problem = TDeviceCheck::DeviceProblem(*video, FFfmpegPath);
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
    if (const TRefusal refusal = refusalOf(*job.Settings, job.Source, job.NameLost, slot.Output);
        !refusal.IsEmpty()) {
        EndJob(slot, refusal.Code, refusal.Text, QString());
        return;
    }
    if (const QString other = OtherJobWriting(job, slot.Output); !other.isEmpty()) {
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
    job.Outcome.Started = QDateTime::currentDateTime();
    if (!job.Settings->NormalizeAudio) {
        RunPass(slot, TPass::encoding);
        return;
    }
    if (!job.Facts)
        job.Facts = FactsOf(job.Source);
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
    if (QString refusal; !measuring && !GuardOutput(slot, &refusal)) {
        EndJob(slot, TJobCode::guardFailed, refusal, QString());
        return;
    }
    slot.Measuring = measuring;
    SetState(job, measuring ? TJobState::measuring : TJobState::encoding);
    slot.PassStartMs = FProgress.ActiveMs();
    slot.PassProgressMs = -1;
    slot.PassProgressFraction = 0;
    const QString args = setup.PassArgs(pass, job.Source, slot.Gain, slot.Output);
    if (!measuring) {
        job.Outcome.Notes = setup.StreamsOf(job.Source).Notes; // the source was just probed for the args
        slot.Encoder->SetDebugNotes(job.Outcome.Notes);
    }
    if (slot.Encoder->DoEncode(args, measuring,
                               measuring ? TOutputCheck() : setup.CheckFor(job.Source, slot.Output)))
        return;
    if (!measuring)
        SettleOutput(slot, false);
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
    for (const auto& other : FSlots) {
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
    const TJobCode failed = result == E_Cancel ? TJobCode::cancelled : TJobCode::passFailed;
    if (slot.Measuring) {
        std::shared_ptr<TSourceFacts> facts = std::move(slot.Facts);
        if (facts)
            facts->Measuring = false;
        if (result != E_ok) {
            EndJob(slot, failed, errorMsg, slot.Encoder->PassOutput()); // no encoding pass for this file
            Schedule();
            return;
        }
        if (slot.Encoder->MaxVolume() != TffmpegEncoder::NotMeasured)
            slot.Gain = slot.Encoder->MaxVolume();
        if (facts) {
            facts->Measured = true;
            facts->MaxVolume = slot.Gain;
        }
        RunPass(slot, TPass::encoding);
        Schedule(); // the other jobs of the source know its gain now
        return;
    }
    if (result == E_ok) {
        SettleOutput(slot, true);
        if (FKeepDates)
            KeepSourceDate(slot.Job->Source, slot.Output);
        slot.Job->Output = slot.Output;
        EndJob(slot, TJobCode::done, QString(), QString());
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
    const TJobResult result = resultOf(code);
    if (result == TJobResult::ok || result == TJobResult::skipped) {
        FDoneOutputs.insert(job.Output, &job);
        job.Outcome.Output = job.Output;
    }
    job.Outcome.Result = result;
    job.Outcome.Code = code;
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

// The settings record as the settings file holds it now, with its defaults; none when the file
// cannot be read as a database of this version (the store's own copy then stands).
JsonValue TEncodeSession::DiskSettings() const
{
    QFile file(FStore->FileName());
    constexpr qint64 Bound = 64 * 1024 * 1024;
    if (file.size() > Bound || !file.open(QIODevice::ReadOnly))
        return {};
    const JsonValue document = JsonValue::parse(file.read(Bound));
    if (!document.isObject() || TDbFile::DocumentVersion(document) != FStore->LoadedDBVersion())
        return {};
    JsonValue settings =
        document.member(SettingsNames::OptionsCollection).member(SettingsNames::OptionsRecord).deepCopy();
    if (!settings.isObject())
        return {};
    FillOptionDefaults(settings);
    return settings;
}

std::shared_ptr<const TEncodeRunSetup> TEncodeSession::CurrentSetup()
{
    if (FSettingsAsked)
        return FSetup;
    FSettingsAsked = true;
    JsonValue settings;
    if (!FStore->UseMongoDb()) {
        // A save replaces the file: a new one shows in its times or its size.
        const QFileInfo file(FStore->FileName());
        const TSettingsStamp stamp{file.exists(), file.size(),
                                   file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
                                   file.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch()};
        if (FSettingsStamp && *FSettingsStamp == stamp)
            return FSetup;
        // At a run's start the store's own record stands, as it may hold what a read-only store
        // cannot write; a file that changed since then holds the latest save.
        const bool changed = FSettingsStamp.has_value();
        FSettingsStamp = stamp;
        if (changed && stamp.Exists)
            settings = DiskSettings();
    }
    if (settings.isNone())
        settings = ReadOptions(*FStore); // on MongoDB, the record as the server holds it now
    QByteArray text = settings.toDbText();
    if (text == FSettingsText)
        return FSetup;
    FSettingsText = std::move(text);
    FSettings = settings;
    FSetup = std::make_shared<const TEncodeRunSetup>(ReadSetup(settings));
    return FSetup;
}

std::shared_ptr<const TEncodeRunSetup> TEncodeSession::SetupFor(const TEncodeJob& job)
{
    CurrentSetup();
    if (job.Preset.isEmpty() && job.Range.IsEmpty())
        return FSetup;
    JsonValue settings;
    if (!job.Preset.isEmpty()) {
        settings = PresetStore::ReadPreset(*FStore, job.Preset);
        if (settings.isNone())
            return nullptr;
    }
    if (!job.Range.IsEmpty())
        settings = withRange(settings.isNone() ? FSettings : settings, job.Range);
    return std::make_shared<const TEncodeRunSetup>(ReadSetup(settings));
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
                           : refusalOf(setup, plan.Source, file.contains(QChar(0)), plan.Output).Text;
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
