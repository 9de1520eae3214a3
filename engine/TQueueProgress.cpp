/*
 * Running sums over the jobs become a percentage and a time left without walking the queue. Count
 * feeds the sums, StartRun fixes the work and the clock that the run is measured from, and
 * SetPaused gathers the time to leave out. Progress then divides the work done since that start by
 * the active time to get a pace.
 */
#include "engine/TQueueProgress.h"

#include "engine/TEncodeJob.h"

void TQueueProgress::Count(const TEncodeJob& job, int sign)
{
    FTotal += sign;
    const bool known = job.Duration > 0;
    if (known) {
        FKnown += sign;
        FKnownSeconds += sign * job.Duration;
    }
    if (!job.Finished())
        return;
    FEnded += sign;
    if (job.State == TJobState::done)
        FDone += sign;
    if (known)
        FEndedSeconds += sign * job.Duration;
    else
        FEndedUnknown += sign;
}

double TQueueProgress::Mean() const
{
    // With no duration known, every file weighs 1, so one ended file of four reads as 25 %.
    return FKnown > 0 ? FKnownSeconds / FKnown : 1;
}

double TQueueProgress::Weight(const TEncodeJob& job) const
{
    return job.Duration > 0 ? job.Duration : Mean();
}

double TQueueProgress::WorkDone(double runningWork) const
{
    return (FEndedSeconds + FEndedUnknown * Mean()) * FPasses + runningWork;
}

void TQueueProgress::StartRun(int passes, double runningWork)
{
    FPasses = passes;
    // FPasses has to be set first, because WorkDone multiplies by it.
    FWorkAtRunStart = WorkDone(runningWork);
    FRunTimer.start();
    FPausedMs = 0;
    FPausedSince.invalidate();
}

void TQueueProgress::SetPaused(bool paused, bool running)
{
    // A repeated pause keeps the first start time, so no paused time is lost.
    if (paused && !FPausedSince.isValid() && running)
        FPausedSince.start();
    if (!paused && FPausedSince.isValid()) {
        FPausedMs += FPausedSince.elapsed();
        FPausedSince.invalidate();
    }
}

qint64 TQueueProgress::ActiveMs() const
{
    if (!FRunTimer.isValid())
        return 0;
    return FRunTimer.elapsed() - FPausedMs - (FPausedSince.isValid() ? FPausedSince.elapsed() : 0);
}

TQueueProgress::TProgress TQueueProgress::Progress(double runningWork, bool running) const
{
    TProgress progress;
    progress.Total = FTotal;
    progress.Done = FEnded;
    const double total = (FKnownSeconds + (FTotal - FKnown) * Mean()) * FPasses;
    const double done = WorkDone(runningWork);
    progress.Percent = total > 0 ? qBound(0.0, 100.0 * done / total, 100.0) : 0;
    // Completion is decided by the counts, so rounding in the sums cannot leave a finished queue
    // below 100 %.
    if (progress.Done == progress.Total && progress.Total > 0) {
        progress.Percent = 100;
        progress.RemainingSeconds = 0;
        return progress;
    }
    const double doneThisRun = done - FWorkAtRunStart;
    const qint64 active = ActiveMs();
    // The pace is in file-seconds per millisecond: 50 done in 10000 ms with 100 left gives 100 /
    // 0.005 / 1000 = 20 s.
    if (running && doneThisRun > 0 && active > 0)
        progress.RemainingSeconds = qint64((total - done) / (doneThisRun / active) / 1000.0);
    return progress;
}
