/*
 * Runs a list of files through ffmpeg, several at once, and shows the list as a table model.
 * EncodeFiles takes a snapshot of the settings and ProcessRows hands waiting rows to free jobs;
 * each job runs an optional measuring pass and then an encoding pass, and PassEnded moves it on to
 * the next pass or the next row. A job's Row is the shared link between runners and table: -1
 * means free, and it has to follow its row when rows above are removed. Progress and remaining
 * time are computed from pass fractions and a clock that leaves out pauses.
 */
#include "engine/TEncodeQueue.h"

#include "engine/CommandBuilder.h"
#include "engine/StatusMarkers.h"
#include "engine/TffmpegEncoder.h"
#include "platform/FileNameText.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <iterator>

TEncodeQueue::TEncodeQueue(TDbFile* store, const QString& ffmpegPath, QObject* parent)
    : QAbstractTableModel(parent), FStore(store), FFfmpegPath(ffmpegPath),
      FRows(1), // the empty row that the first file fills
      FJournal(store)
{
    // Makes the first job ahead of any run, so that Encoder() has a runner to hand out.
    FreeJob();
}

TEncodeQueue::~TEncodeQueue()
{
    // Running passes end and files set aside are put back while the rows, the journal and the
    // model still exist.
    Abort();
}

void TEncodeQueue::MakeEncoder(Job& job)
{
    job.Encoder = std::make_unique<TffmpegEncoder>(FFfmpegPath);
    TffmpegEncoder* encoder = job.Encoder.get();
    encoder->SetDebugLogSink(FDebugSink);
    encoder->SetDebug(FSetup.Debug);
    // The handlers keep a reference to the job. That holds while FJobs grows because the vector
    // stores pointers, so a Job itself never changes its address.
    connect(encoder, &TExtenalAppExecute::OnMsgEvent, this, [this, &job](const QString& msg) {
        if (job.Row < 0 || job.Row >= int(FRows.size()))
            return;
        // The duration is stored before SetStatus emits dataChanged, so a listener that asks for
        // Progress() then already gets the new weight.
        if (job.Encoder->SourceDuration() > 0)
            FRows[job.Row].Duration = job.Encoder->SourceDuration();
        SetStatus(job.Row, msg);
    });
    connect(encoder, &TExtenalAppExecute::OnStartEvent, this, [this] { emit PassStarted(QPrivateSignal()); });
    connect(encoder, &TExtenalAppExecute::OnStopEvent, this,
            [this, &job](TExtenalAppExecuteResult result, const QString& errorMsg) {
                PassEnded(job, result, errorMsg);
            });
}

// A job with no row among the first Jobs(), made (or given a new runner) when needed; nullptr when
// all of them are busy.
TEncodeQueue::Job* TEncodeQueue::FreeJob()
{
    for (int i = 0; i < FJobCount; ++i) {
        if (i == int(FJobs.size())) {
            FJobs.push_back(std::make_unique<Job>());
            FJobs.back()->SetAside.SetJournal(&FJournal);
        }
        Job& job = *FJobs[i];
        if (job.Row >= 0)
            continue;
        if (!job.Encoder) // ended by Abort()
            MakeEncoder(job);
        return &job;
    }
    return nullptr;
}

void TEncodeQueue::SetJobs(int jobs)
{
    // Values below 1 count as 1. Raising the count during a run starts waiting rows at once.
    // Lowering it stops nothing: going from 4 to 2, the third and fourth job finish their rows,
    // and FreeJob then no longer offers them.
    FJobCount = qMax(1, jobs);
    if (Running())
        ProcessRows();
}

int TEncodeQueue::AutoJobs()
{
    // A quarter of the threads, but at least one job: 16 threads give 4 jobs, 6 give 1, and 2 give
    // 0, which is raised to 1.
    return qMax(1, QThread::idealThreadCount() / 4);
}

void TEncodeQueue::SetDebugLogSink(IDebugLogSink* sink)
{
    // Kept as well as passed on, because runners made later, for a new job or after an abort, take
    // it from here in MakeEncoder.
    FDebugSink = sink;
    for (const auto& job : FJobs) {
        if (job->Encoder)
            job->Encoder->SetDebugLogSink(sink);
    }
}

bool TEncodeQueue::Running() const
{
    return std::any_of(FJobs.begin(), FJobs.end(), [](const auto& job) { return job->Row >= 0; });
}

QList<int> TEncodeQueue::RunningRows() const
{
    QList<int> rows;
    for (const auto& job : FJobs) {
        if (job->Row >= 0)
            rows << job->Row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TEncodeQueue::CurrIndex() const
{
    const QList<int> rows = RunningRows();
    // With several rows running, the topmost one stands for all. With none, it is the row an abort
    // left off at, or the row count after a run that finished.
    return rows.isEmpty() ? FCurrIndex : rows.first();
}

TEncodeQueue::RunState TEncodeQueue::QueueState() const
{
    bool any = false;
    for (const auto& job : FJobs) {
        // One encoding job decides the answer even when others are measuring; measuring is
        // reported only when every busy job is in its first pass. With no busy job, FState tells
        // idle from aborted.
        if (job->Row >= 0 && !job->Measuring)
            return RunState::encoding;
        any = any || job->Row >= 0;
    }
    return any ? RunState::measuring : FState;
}

int TEncodeQueue::PassesRunning() const
{
    return int(std::count_if(FJobs.begin(), FJobs.end(),
                             [](const auto& job) { return job->Encoder && job->Encoder->IsRunning(); }));
}

TffmpegEncoder* TEncodeQueue::Encoder() const
{
    return FJobs.empty() ? nullptr : FJobs.front()->Encoder.get();
}

TffmpegEncoder* TEncodeQueue::EncoderOf(int row) const
{
    for (const auto& job : FJobs) {
        // Free jobs hold -1, so without the check on row a request for row -1 would find the
        // runner of a free job.
        if (row >= 0 && job->Row == row)
            return job->Encoder.get();
    }
    return nullptr;
}

void TEncodeQueue::SetPause(bool on)
{
    // A second pause while one is open must not restart the timer, or the time paused so far would
    // be lost. Pausing at 10 s and resuming at 25 s adds 15000 to FPausedMs, which ActiveMs takes
    // off the run time.
    if (on && !FPausedSince.isValid() && Running())
        FPausedSince.start();
    if (!on && FPausedSince.isValid()) {
        FPausedMs += FPausedSince.elapsed();
        FPausedSince.invalidate();
    }
    for (const auto& job : FJobs) {
        if (job->Encoder)
            job->Encoder->SetPause(on); // ignored by a runner with no ffmpeg
    }
}

bool TEncodeQueue::Paused() const
{
    return std::any_of(FJobs.begin(), FJobs.end(),
                       [](const auto& job) { return job->Encoder && job->Encoder->Pause(); });
}

void TEncodeQueue::Abort()
{
    const bool running = Running();
    // Collected before the loop, which sets each job's Row to -1; the topmost of these rows
    // becomes FCurrIndex below.
    const QList<int> rows = RunningRows();
    for (const auto& job : FJobs) {
        // The runner goes before Restore, so ffmpeg is no longer writing to the output when the
        // earlier file is put back. FreeJob makes a new runner when the job is next needed.
        job->Encoder.reset(); // ends and reaps ffmpeg and joins the worker; no signal follows
        job->SetAside.Restore();
        // The row the abort ended has no result yet: the next run takes it first.
        if (job->Row >= 0 && job->Row < int(FRows.size()))
            FRows[job->Row].State = qsWaiting;
        job->Row = -1;
    }
    if (running) {
        FCurrIndex = rows.first();
        // With any state but encoding, ProcessRows starts nothing, so the waiting rows stay put
        // until EncodeFiles is called again. RunFinished is not emitted for an abort.
        FState = RunState::aborted;
    } else if (FState != RunState::idle) {
        FState = RunState::aborted;
    }
}

void TEncodeQueue::addFiles(const QStringList& FileList)
{
    if (FileList.isEmpty())
        return;
    for (qsizetype i = 0; i < FileList.size(); ++i) {
        // Only the last row can be the empty one. It is filled in place; otherwise a row is
        // appended first, so FRows.back() is the row to fill in both cases.
        if (!FRows.back().Source.isEmpty()) {
            const int row = int(FRows.size());
            beginInsertRows({}, row, row);
            FRows.emplace_back();
            endInsertRows();
        }
        Row& last = FRows.back();
        last.Number = int(i) + 1;
        last.Source = FileList.at(i);
        // Noted before the null characters are removed, since afterwards the name no longer shows
        // that it was altered. StartRow ends such a row with an error instead of opening a
        // different file.
        last.NameLost = last.Source.contains(QChar(0));
        last.Source.remove(QChar(0));
        const int row = int(FRows.size()) - 1;
        emit dataChanged(index(row, ColNumber), index(row, ColSource));
    }
    // A run in progress finds the new rows by itself.
    if (!Running())
        EncodeFiles();
}

void TEncodeQueue::EncodeFiles()
{
    if (!FStore)
        return;
    // The settings are read once per run. Files added or retried while it is running are converted
    // with this same snapshot; changed settings apply from the next call.
    FSetup = TEncodeRunSetup::Read(*FStore);
    for (const auto& job : FJobs) {
        if (job->Encoder)
            job->Encoder->SetDebug(FSetup.Debug);
    }
    // A folder that cannot be made is not reported here: the passes then fail.
    QDir().mkpath(FSetup.OutputDir);
    // Has to be set before ProcessRows, which returns at once in any other state. The work and
    // time sums are cleared too, so the pace is measured from this run alone.
    FState = RunState::encoding;
    std::fill(std::begin(FPassWork), std::end(FPassWork), 0.0);
    std::fill(std::begin(FPassMs), std::end(FPassMs), 0);
    FRunTimer.start();
    FPausedMs = 0;
    FPausedSince.invalidate();
    ProcessRows();
}

// Gives every free job the topmost waiting row, passing over rows that fail before any pass; ends
// the run when no row is left and no job runs.
void TEncodeQueue::ProcessRows()
{
    if (FState != RunState::encoding)
        return; // no run: an abort ended it
    // StartRow may end its row at once, which frees the job again, and the next round offers the
    // same job another row. The loop still ends, because a row that failed is no longer waiting.
    for (Job* job = FreeJob(); job; job = FreeJob()) {
        const int row = NextWaitingRow();
        if (row < 0)
            break;
        StartRow(*job, row);
    }
    // Rows may still be waiting here because a running row writes the same output. They are
    // reached when that job ends and calls ProcessRows again; once no job runs, nothing can hold a
    // row back.
    if (Running())
        return;
    FCurrIndex = int(FRows.size());
    // Idle is set before the signal, so a slot called directly from RunFinished sees a finished
    // queue and can start a new run.
    FState = RunState::idle;
    emit RunFinished(QPrivateSignal());
}

void TEncodeQueue::StartRow(Job& job, int row)
{
    // The row is claimed first, because EndRow takes the row to finish from the job, also for the
    // failures found before any pass.
    job.Row = row;
    job.Measuring = false;
    // Stays 0 when no measuring pass is wanted or when that pass found no volume, and must not
    // carry over from the job's previous file.
    job.Gain = 0;
    emit CurrentRowChanged(row, QPrivateSignal());
    const QString source = FRows[row].Source;
    job.Output = FSetup.OutputFor(source);
    if (FRows[row].NameLost || !FileNameSurvivesText(source)) {
        EndRow(job, qsError, MarkerError + LoadResString(rsSourceNameNotText));
        return;
    }
    // ffmpeg opens its output before it reads its input: the source would be destroyed.
    if (OutputWouldReplaceSource(source, job.Output)) {
        EndRow(job, qsError, MarkerError + LoadResString(rsOutputWouldReplaceSource));
        return;
    }
    if (!FSetup.NormalizeAudio) {
        StartEncodingPass(job);
        return;
    }
    FRows[row].State = qsMeasuring;
    job.Measuring = true;
    job.PassStartMs = ActiveMs();
    // True means the pass has started and PassEnded will continue from here. When it cannot start,
    // the row ends now and the job is free for the caller's next round.
    if (job.Encoder->DoEncode(FSetup.MeasuringArgs(source), true))
        return;
    EndRow(job, qsError, MarkerError + LoadResString(rsEncodeFailed));
}

void TEncodeQueue::StartEncodingPass(Job& job)
{
    const int row = job.Row;
    const QString source = FRows[row].Source;
    // Has to come before the start, since ffmpeg writes to this path. From here each way out
    // settles it: Commit after a good pass, Restore after a failed start, a failed pass or an
    // abort.
    job.SetAside.SetAside(job.Output);
    FRows[row].State = qsEncoding;
    job.Measuring = false;
    job.PassStartMs = ActiveMs();
    if (job.Encoder->DoEncode(FSetup.EncodingArgs(source, job.Gain, job.Output), false,
                              FSetup.CheckFor(job.Output)))
        return;
    job.SetAside.Restore();
    EndRow(job, qsError, MarkerError + LoadResString(rsEncodeFailed));
}

void TEncodeQueue::PassEnded(Job& job, TExtenalAppExecuteResult result, const QString& errorMsg)
{
    emit PassStopped(QPrivateSignal());
    const int row = job.Row;
    if (row < 0 || row >= int(FRows.size()))
        return;
    FRows[row].Cancelled = result == E_Cancel;
    // Index into the work and time sums: 0 for measuring, 1 for encoding. They are kept apart
    // because the two kinds of pass run at different speeds.
    const int kind = job.Measuring ? 0 : 1;
    FPassMs[kind] += ActiveMs() - job.PassStartMs;
    // A finished pass counts in full, a broken one by the part it reached: a 600 s file that fails
    // at 0.25 adds 150 file-seconds, to match the job time added above.
    FPassWork[kind] += Weight(FRows[row]) * (result == E_ok ? 1.0 : job.Encoder->PassFraction());
    if (job.Measuring) {
        if (result != E_ok) {
            FRows[row].Log = job.Encoder->PassOutput();
            EndRow(job, qsError, MarkerError + errorMsg); // no encoding pass for this file
            ProcessRows();
            return;
        }
        // A volume that was not found is no error: the gain stays 0 and the file is encoded all
        // the same.
        if (job.Encoder->MaxVolume() != TffmpegEncoder::NotMeasured)
            job.Gain = job.Encoder->MaxVolume();
        StartEncodingPass(job);
        // A pass that has started keeps the job's row. A row of -1 means the encoding pass failed
        // to start, so no signal will come to move the queue on and it is done here.
        if (job.Row < 0)
            ProcessRows();
        return;
    }
    if (result == E_ok) {
        job.SetAside.Commit();
        FRows[row].Output = job.Output;
        emit dataChanged(index(row, ColOutput), index(row, ColOutput));
        EndRow(job, qsDone, MarkerDone + LoadResString(rsDone));
    } else {
        job.SetAside.Restore();
        // Taken before ProcessRows, which may give this same runner its next file.
        FRows[row].Log = job.Encoder->PassOutput();
        EndRow(job, qsError, MarkerError + errorMsg);
    }
    ProcessRows();
}

void TEncodeQueue::EndRow(Job& job, RowState state, const QString& status)
{
    const int row = job.Row;
    // The job is freed before RowFinished goes out, so a slot called from that signal finds the
    // row no longer running and may remove it.
    job.Row = -1;
    job.Measuring = false;
    FinishRow(row, state, status);
}

// The mean of the durations ffmpeg has shown; 1 while none is known.
double TEncodeQueue::MeanDuration() const
{
    double known = 0;
    int counted = 0;
    for (const Row& row : FRows) {
        if (row.Duration > 0) {
            known += row.Duration;
            ++counted;
        }
    }
    // Durations of 100 s, 300 s and one unknown give 200. The fallback of 1 makes all files weigh
    // the same until a first duration is known.
    const double mean = counted > 0 ? known / counted : 1;
    return mean;
}

double TEncodeQueue::Weight(const Row& row) const
{
    return row.Duration > 0 ? row.Duration : MeanDuration();
}

// Work in file-seconds per pass.
double TEncodeQueue::TotalWork() const
{
    // Computed once, ahead of the loop, because it walks all rows itself. With normalizing on, a
    // 100 s file and one of unknown length give (100 + 100) × 2 = 400.
    const double mean = MeanDuration();
    const int passes = FSetup.NormalizeAudio ? 2 : 1;
    double total = 0;
    for (const Row& row : FRows) {
        if (!row.Source.isEmpty())
            total += (row.Duration > 0 ? row.Duration : mean) * passes;
    }
    return total;
}

double TEncodeQueue::WorkDone() const
{
    const double mean = MeanDuration();
    const int passes = FSetup.NormalizeAudio ? 2 : 1;
    double done = 0;
    for (int r = 0; r < int(FRows.size()); ++r) {
        const Row& row = FRows[r];
        const double weight = row.Duration > 0 ? row.Duration : mean;
        // Failed rows count as fully done, whichever pass they failed in, since no more work will
        // be spent on them.
        if (row.State == qsDone || row.State == qsError) {
            done += weight * passes;
            continue;
        }
        for (const auto& job : FJobs) {
            if (job->Row != r || !job->Encoder)
                continue;
            // With normalizing on, a 600 s file halfway through encoding has done 600 × (1 + 0.5)
            // = 900 of 1200; halfway through measuring it has done 300. With a single pass the
            // first term is 0.
            const int before = job->Measuring ? 0 : passes - 1; // passes already over
            done += weight * (before + job->Encoder->PassFraction());
        }
    }
    return done;
}

qint64 TEncodeQueue::ActiveMs() const
{
    if (!FRunTimer.isValid())
        return 0;
    // Time of the run without pauses, the open one included: 60 s elapsed, 10 s in earlier pauses
    // and 5 s in the current one give 45 s.
    return FRunTimer.elapsed() - FPausedMs - (FPausedSince.isValid() ? FPausedSince.elapsed() : 0);
}

TEncodeQueue::TProgress TEncodeQueue::Progress() const
{
    TProgress progress;
    for (const Row& row : FRows) {
        if (row.Source.isEmpty())
            continue;
        ++progress.Total;
        if (row.State == qsDone || row.State == qsError)
            ++progress.Done;
    }
    const double total = TotalWork();
    const double done = WorkDone();
    progress.Percent = total > 0 ? qBound(0.0, 100.0 * done / total, 100.0) : 0;
    // Set outright, so that rounding in the sums cannot leave a completed list just short of 100.
    if (progress.Done == progress.Total && progress.Total > 0) {
        progress.Percent = 100;
        progress.RemainingSeconds = 0;
        return progress;
    }
    // While no pace is known, or nothing runs, RemainingSeconds keeps the value it was created
    // with.
    if (const qint64 left = Running() ? RemainingMs() : -1; left >= 0)
        progress.RemainingSeconds = left / 1000;
    return progress;
}

// The work left of each kind of pass at the pace of that kind in this run (job time per
// file-second), over the jobs as many at once as they have run so far; -1 while no pace is known.
qint64 TEncodeQueue::RemainingMs() const
{
    // Starts from the passes that have ended; the loop adds the running ones, so an estimate is
    // possible before the first pass is over.
    double work[2] = {FPassWork[0], FPassWork[1]};
    double ms[2] = {double(FPassMs[0]), double(FPassMs[1])};
    double left[2] = {0, 0};
    const qint64 now = ActiveMs();
    for (int r = 0; r < int(FRows.size()); ++r) {
        const Row& row = FRows[r];
        if (row.Source.isEmpty() || row.State == qsDone || row.State == qsError)
            continue;
        const double weight = Weight(row);
        const Job* running = nullptr;
        for (const auto& job : FJobs) {
            if (job->Row == r && job->Encoder)
                running = job.get();
        }
        if (!running) {
            left[0] += FSetup.NormalizeAudio ? weight : 0;
            left[1] += weight;
            continue;
        }
        const int kind = running->Measuring ? 0 : 1;
        const double fraction = running->Encoder->PassFraction();
        work[kind] += weight * fraction;
        // PassStartMs was taken from ActiveMs as well, so pauses drop out of the difference.
        ms[kind] += double(now - running->PassStartMs);
        left[kind] += weight * (1 - fraction);
        // A row still being measured has its whole encoding pass ahead of it.
        if (kind == 0)
            left[1] += weight;
    }
    double pace[2];
    for (int kind = 0; kind < 2; ++kind)
        pace[kind] = work[kind] > 0 ? ms[kind] / work[kind] : -1;
    // A kind of pass that has not run yet borrows the pace of the other. If neither has one, both
    // stay at -1 and there is no estimate.
    if (pace[1] < 0)
        pace[1] = pace[0];
    if (pace[0] < 0)
        pace[0] = pace[1];
    if (pace[1] < 0 || now <= 0 || ms[0] + ms[1] <= 0)
        return -1;
    // Job time over run time is the average number of jobs at work. Two jobs busy for 100 s each
    // give 200000 / 100000 = 2; with 400 file-seconds left at 250 ms each, 100000 ms of job time
    // becomes 50000 ms.
    const double atOnce = (ms[0] + ms[1]) / double(now);
    return qint64((left[0] * pace[0] + left[1] * pace[1]) / atOnce);
}

bool TEncodeQueue::ValidRow(int row) const
{
    return row >= 0 && row < int(FRows.size()) && !FRows[row].Source.isEmpty();
}

bool TEncodeQueue::IsRunningRow(int row) const
{
    return row >= 0 && EncoderOf(row) != nullptr;
}

// The topmost waiting row whose output no running row writes.
int TEncodeQueue::NextWaitingRow() const
{
    for (int row = 0; row < int(FRows.size()); ++row) {
        if (FRows[row].State != qsWaiting || FRows[row].Source.isEmpty())
            continue;
        // Two jobs writing one file would destroy each other's result, so such a row is passed
        // over for now and a later row may start before it.
        const QString output = FSetup.OutputFor(FRows[row].Source);
        if (std::none_of(FJobs.begin(), FJobs.end(),
                         [&](const auto& job) { return job->Row >= 0 && job->Output == output; }))
            return row;
    }
    return -1;
}

bool TEncodeQueue::CanRemove(int row) const
{
    return ValidRow(row) && !IsRunningRow(row);
}

bool TEncodeQueue::RemoveRow(int row)
{
    if (!CanRemove(row))
        return false;
    // The table keeps at least one row, because addFiles reads FRows.back() without checking for
    // an empty list.
    if (FRows.size() == 1) {
        FRows[0] = Row(); // back to the empty row the next file fills
        emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
    } else {
        beginRemoveRows({}, row, row);
        FRows.erase(FRows.begin() + row);
        endRemoveRows();
    }
    if (row < FCurrIndex)
        --FCurrIndex;
    // Rows below the removed one move up, and the jobs must follow or their messages would land on
    // the wrong file: after removing row 2, a job on row 5 holds row 4. No job holds the removed
    // row itself, as CanRemove refuses that.
    for (const auto& job : FJobs) {
        if (job->Row > row)
            --job->Row;
    }
    return true;
}

int TEncodeQueue::ClearFinished()
{
    int removed = 0;
    // Goes from the bottom up, so a removal shifts only rows that were already looked at. Failed
    // rows stay, to be retried.
    for (int row = int(FRows.size()) - 1; row >= 0; --row) {
        if (FRows[row].State == qsDone && RemoveRow(row))
            ++removed;
    }
    return removed;
}

bool TEncodeQueue::CanRetry(int row) const
{
    return ValidRow(row) && FRows[row].State == qsError && !IsRunningRow(row);
}

bool TEncodeQueue::Retry(int row)
{
    if (!CanRetry(row))
        return false;
    Row& r = FRows[row];
    // The known duration is kept, so progress can weigh the file properly before ffmpeg reports it
    // again. During a run the row is picked up when a job next looks for work.
    r.State = qsWaiting;
    r.Cancelled = false;
    r.Log.clear();
    SetStatus(row, QString());
    if (!Running())
        EncodeFiles();
    return true;
}

bool TEncodeQueue::CanMove(int row, int delta) const
{
    return (delta == -1 || delta == 1) && CanMoveTo(row, row + delta);
}

bool TEncodeQueue::MoveRow(int row, int delta)
{
    return CanMove(row, delta) && MoveRowTo(row, row + delta);
}

bool TEncodeQueue::CanMoveTo(int row, int to) const
{
    if (row == to || !ValidRow(row) || !ValidRow(to) || FRows[row].State != qsWaiting)
        return false;
    // Both ends are included, so a waiting row can neither pass a running one nor take its place.
    // Finished and failed rows may be passed.
    for (int between = qMin(row, to); between <= qMax(row, to); ++between) {
        if (IsRunningRow(between))
            return false;
    }
    return true;
}

bool TEncodeQueue::MoveRowTo(int row, int to)
{
    if (!CanMoveTo(row, to))
        return false;
    // No job's row lies in the range, so the jobs keep theirs.
    beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
    // Moving row 0 to 2 turns A B C D into B C A D. The model call above gets 3 for this, since Qt
    // wants the row before which the moved one lands, counted before the move; upwards the target
    // needs no such shift.
    if (to > row)
        std::rotate(FRows.begin() + row, FRows.begin() + row + 1, FRows.begin() + to + 1);
    else
        std::rotate(FRows.begin() + to, FRows.begin() + row, FRows.begin() + row + 1);
    endMoveRows();
    return true;
}

void TEncodeQueue::FinishRow(int row, RowState state, const QString& status)
{
    // Set before SetStatus emits dataChanged, so a view that reads RowStateRole in answer gets the
    // new state along with the new text.
    FRows[row].State = state;
    SetStatus(row, status);
    emit RowFinished(row, QPrivateSignal());
}

void TEncodeQueue::SetStatus(int row, const QString& status)
{
    FRows[row].Status = status;
    emit dataChanged(index(row, ColStatus), index(row, ColStatus));
}

int TEncodeQueue::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TEncodeQueue::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TEncodeQueue::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return {};
    const Row& row = FRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNumber:
            // A number of 0 or less, as in a row that no file has filled, shows as an empty cell.
            return row.Number > 0 ? QString::number(row.Number) : QString();
        case ColSource:
            return row.Source;
        case ColOutput:
            return row.Output;
        case ColStatus:
            return StatusWithoutMarker(row.Status);
        }
        return {};
    case Qt::ToolTipRole:
        // The whole text of a cell too narrow for it; a number is never cut.
        return index.column() == ColNumber ? QVariant() : data(index, Qt::DisplayRole);
    case StatusTextRole:
        // The status with its marker, for callers that need to tell the kind of message; the
        // displayed text has the marker cut off.
        return row.Status;
    case RowStateRole:
        return int(row.State);
    }
    return {};
}

QVariant TEncodeQueue::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by the column number, so the order here must match the column constants.
    static constexpr ResStringId Captions[ColumnCount] = {rsColNumber, rsColSourceFile, rsColEncodedFile,
                                                          rsColStatus};
    return LoadResString(Captions[section]);
}

QString TEncodeQueue::StatusMarker(const QString& status)
{
    for (const QString& marker : {MarkerEncoding, MarkerDone, MarkerError}) {
        if (status.startsWith(marker))
            return marker;
    }
    return {};
}

QString TEncodeQueue::StatusWithoutMarker(const QString& status)
{
    // A status without a known marker gives an empty one of size 0, and the whole text is
    // returned.
    return status.mid(StatusMarker(status).size());
}
