#include "engine/session/TQueueProgress.h"

#include "engine/session/TEncodeJob.h"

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
        const int before = pass.Measuring ? 0 : FPasses - 1; // passes of its job already over
        work += pass.Weight * (before + pass.Fraction);
    }
    return work;
}

void TQueueProgress::StartRun(int passes)
{
    FPasses = passes;
    for (TKindPace& kind : FKinds)
        kind = TKindPace();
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
    return FRunTimer.elapsed() - FPausedMs - (FPausedSince.isValid() ? FPausedSince.elapsed() : 0);
}

void TQueueProgress::PassEnded(const TRunningPass& pass)
{
    TKindPace& kind = FKinds[pass.Measuring ? 0 : 1];
    const qint64 now = ActiveMs();
    if (pass.ProgressMs < 0) {
        // Over before it showed progress, as a quick measuring pass may be: its time all counts as
        // work.
        kind.SteadyWork += pass.Weight * pass.Fraction;
        kind.SteadyMs += double(qMax<qint64>(0, now - pass.StartedMs));
        return;
    }
    kind.StartupMs += double(qMax<qint64>(0, pass.ProgressMs - pass.StartedMs));
    ++kind.Startups;
    kind.SteadyWork += pass.Weight * qMax(0.0, pass.Fraction - pass.ProgressFraction);
    kind.SteadyMs += double(qMax<qint64>(0, now - pass.ProgressMs));
}

TQueueProgress::TPaces TQueueProgress::Paces(std::span<const TRunningPass> running) const
{
    TKindPace kinds[2] = {FKinds[0], FKinds[1]};
    const qint64 now = ActiveMs();
    for (const TRunningPass& pass : running) {
        if (pass.ProgressMs < 0)
            continue;
        TKindPace& kind = kinds[pass.Measuring ? 0 : 1];
        kind.StartupMs += double(qMax<qint64>(0, pass.ProgressMs - pass.StartedMs));
        ++kind.Startups;
        kind.SteadyWork += pass.Weight * qMax(0.0, pass.Fraction - pass.ProgressFraction);
        kind.SteadyMs += double(qMax<qint64>(0, now - pass.ProgressMs));
    }
    TPaces paces;
    for (int k = 0; k < 2; ++k) {
        paces.Rate[k] = kinds[k].SteadyWork > 0 ? kinds[k].SteadyMs / kinds[k].SteadyWork : -1;
        paces.StartupMs[k] = kinds[k].Startups > 0 ? kinds[k].StartupMs / kinds[k].Startups : 0;
    }
    // A measuring pass only reads the file: its pace says nothing of an encoding pass's, which stays
    // unknown until one has shown progress. The other way round an encoding pace errs on the long side.
    if (paces.Rate[0] < 0) {
        paces.Rate[0] = paces.Rate[1];
        paces.StartupMs[0] = paces.StartupMs[1];
    }
    return paces;
}

double TQueueProgress::PassMs(const TPaces& paces, bool measuring, double weight) const
{
    const int k = measuring ? 0 : 1;
    return paces.StartupMs[k] + weight * paces.Rate[k];
}

qint64 TQueueProgress::PassRemainingMs(const TRunningPass& pass, const TPaces& paces) const
{
    if (paces.Rate[1] < 0)
        return -1;
    const int k = pass.Measuring ? 0 : 1;
    const qint64 now = ActiveMs();
    // Before its first progress a pass is still starting: what is left of the usual start-up, then
    // all of its work.
    double ms = pass.ProgressMs < 0 ? qMax(0.0, paces.StartupMs[k] - double(now - pass.StartedMs)) +
                                          pass.Weight * paces.Rate[k]
                                    : pass.Weight * (1 - pass.Fraction) * paces.Rate[k];
    if (pass.Measuring)
        ms += PassMs(paces, false, pass.Weight);
    return qint64(qMax(0.0, ms));
}

qint64 TQueueProgress::JobRemainingMs(std::span<const TRunningPass> running, size_t index) const
{
    return PassRemainingMs(running[index], Paces(running));
}

// The jobs not under way have every pass of theirs left, those under way what their passes have not
// done. Each runner works through its share of that; the queue is through no sooner than its file
// under way that ends last.
qint64 TQueueProgress::RemainingMs(std::span<const TRunningPass> running) const
{
    const TPaces paces = Paces(running);
    if (paces.Rate[1] < 0)
        return -1;
    double waitingWork = (FKnownSeconds - FEndedSeconds) + (FTotal - FKnown - FEndedUnknown) * Mean();
    const int waiting = FTotal - FEnded - int(running.size());
    double shared = 0;
    qint64 longest = 0;
    for (const TRunningPass& pass : running) {
        waitingWork -= pass.Weight;
        const qint64 left = PassRemainingMs(pass, paces);
        shared += double(left);
        longest = qMax(longest, left);
    }
    if (waiting > 0 && waitingWork > 0) {
        const double mean = waitingWork / waiting;
        shared += waiting * PassMs(paces, false, mean);
        if (FPasses > 1)
            shared += waiting * PassMs(paces, true, mean);
    }
    const double runners = double(qMax<size_t>(1, running.size()));
    return qMax(longest, qint64(shared / runners));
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
