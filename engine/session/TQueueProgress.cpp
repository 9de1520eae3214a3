/*
 * Keeps running sums over a queue's jobs and derives the percentage and the time left from them,
 * without walking the jobs. Count maintains the sums; StartRun, SetPaused and PassEnded maintain
 * the clock and the pace of one run; Progress combines both with the passes under way. Until
 * StartRun is called, ActiveMs is 0 and no time left can be estimated.
 */
#include "engine/session/TQueueProgress.h"

#include "engine/session/TEncodeJob.h"

#include <algorithm>
#include <iterator>

// Counting in and out must see the same state and duration: a job counted in as waiting and out as
// done would leave FEnded and FDone one too low.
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
    // Ended jobs of unknown duration are kept as a number, not as seconds, so that their weight
    // follows the mean as it changes.
    if (known)
        FEndedSeconds += sign * job.Duration;
    else
        FEndedUnknown += sign;
}

double TQueueProgress::Mean() const
{
    return FKnown > 0 ? FKnownSeconds / FKnown : 1;
}

double TQueueProgress::Weight(const TEncodeJob& job) const
{
    return job.Duration > 0 ? job.Duration : Mean();
}

double TQueueProgress::WorkDone(std::span<const TRunningPass> running) const
{
    double work = (FEndedSeconds + FEndedUnknown * Mean()) * FPasses;
    for (const TRunningPass& pass : running) {
        // With two passes, an encoding pass half through a 60 s file counts as 60 * (1 + 0.5) =
        // 90.
        const int before = pass.Measuring ? 0 : FPasses - 1; // passes of its job already over
        work += pass.Weight * (before + pass.Fraction);
    }
    return work;
}

void TQueueProgress::StartRun(int passes)
{
    FPasses = passes;
    std::fill(std::begin(FPassWork), std::end(FPassWork), 0.0);
    std::fill(std::begin(FPassMs), std::end(FPassMs), 0);
    FRunTimer.start();
    FPausedMs = 0;
    FPausedSince.invalidate();
}

void TQueueProgress::SetPaused(bool paused, bool running)
{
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
    // A pause still open is subtracted as it grows, so the result stands still until SetPaused
    // moves that time into FPausedMs.
    return FRunTimer.elapsed() - FPausedMs - (FPausedSince.isValid() ? FPausedSince.elapsed() : 0);
}

void TQueueProgress::PassEnded(bool measuring, double work, qint64 startedMs)
{
    const int kind = measuring ? 0 : 1;
    FPassWork[kind] += work;
    FPassMs[kind] += qMax<qint64>(0, ActiveMs() - startedMs);
}

// The jobs not ended have every pass of theirs left but what the passes under way have done.
qint64 TQueueProgress::RemainingMs(std::span<const TRunningPass> running) const
{
    // File-seconds of the jobs not ended: with three known jobs of 100 s, one of them ended, and
    // two open jobs of unknown duration, this is 200 + 2 * 100 = 400.
    const double open = (FKnownSeconds - FEndedSeconds) + (FTotal - FKnown - FEndedUnknown) * Mean();
    double left[2] = {FPasses > 1 ? open : 0, open};
    double work[2] = {FPassWork[0], FPassWork[1]};
    double ms[2] = {double(FPassMs[0]), double(FPassMs[1])};
    const qint64 now = ActiveMs();
    for (const TRunningPass& pass : running) {
        const int kind = pass.Measuring ? 0 : 1;
        work[kind] += pass.Weight * pass.Fraction;
        ms[kind] += double(qMax<qint64>(0, now - pass.StartedMs));
        left[kind] -= pass.Weight * pass.Fraction;
        if (!pass.Measuring && FPasses > 1)
            left[0] -= pass.Weight; // measured already
    }
    double pace[2];
    for (int kind = 0; kind < 2; ++kind)
        pace[kind] = work[kind] > 0 ? ms[kind] / work[kind] : -1;
    if (pace[1] < 0)
        pace[1] = pace[0];
    if (pace[0] < 0)
        pace[0] = pace[1];
    if (pace[1] < 0 || now <= 0 || ms[0] + ms[1] <= 0)
        return -1;
    // The average number of passes side by side: two runners busy for a whole 10 s run give 20 s
    // of pass time, so 2, which halves the time left.
    const double atOnce = (ms[0] + ms[1]) / double(now);
    return qint64((qMax(0.0, left[0]) * pace[0] + qMax(0.0, left[1]) * pace[1]) / atOnce);
}

TQueueProgress::TProgress TQueueProgress::Progress(std::span<const TRunningPass> running,
                                                   bool isRunning) const
{
    TProgress progress;
    progress.Total = FTotal;
    progress.Done = FEnded;
    const double total = (FKnownSeconds + (FTotal - FKnown) * Mean()) * FPasses;
    const double done = WorkDone(running);
    progress.Percent = total > 0 ? qBound(0.0, 100.0 * done / total, 100.0) : 0;
    if (progress.Done == progress.Total && progress.Total > 0) {
        progress.Percent = 100;
        progress.RemainingSeconds = 0;
        return progress;
    }
    if (const qint64 left = isRunning ? RemainingMs(running) : -1; left >= 0)
        progress.RemainingSeconds = left / 1000;
    return progress;
}
