#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <span>

struct TEncodeJob;

// Counts and sums over the jobs of a session, kept up to date as jobs come, go and change, so that
// the whole queue's progress costs the same whatever the queue's length. Work is counted in
// file-seconds per pass: a file not started yet weighs the mean of the durations seen (1 while
// none is known), and the running passes add what they have done of theirs.
//
// The time left follows each kind of pass at its own pace: a measuring pass reads a file much
// quicker than an encoding pass converts it, so one pace for both would promise the encoding passes
// in a fraction of their time. A kind's pace is the time its passes of this run took per file-second
// of work (the passes over, and those under way with what they have done so far); the work left of
// each kind at its pace is shared out over the passes as many at once as they have run so far.
class TQueueProgress final
{
public:
    // Where the whole queue stands: files ended (done, failed or cancelled) of all, the share of the
    // work done, and the time left at this run's pace per kind of pass, time spent paused left out
    // (-1 while not known). A kind whose pace is not seen yet is taken at the other's.
    struct TProgress
    {
        int Done = 0;
        int Total = 0;
        double Percent = 0;
        qint64 RemainingSeconds = -1;
    };

    // A pass under way.
    struct TRunningPass
    {
        bool Measuring = false;
        double Weight = 0;    // of its job (see Weight)
        double Fraction = 0;  // of the pass done, 0 to 1
        qint64 StartedMs = 0; // ActiveMs() when it started
    };

    // Counts `job` in (`sign` 1) or out (-1); a change of a job's state or duration is counted out
    // before and in after it.
    void Count(const TEncodeJob& job, int sign);

    // The weight of `job`: its duration, or the mean of those known.
    double Weight(const TEncodeJob& job) const;
    int Done() const { return FDone; } // jobs that are done (not failed)

    // A run starts with `passes` per file (2 with a measuring pass), no pass under way.
    void StartRun(int passes);
    // Paused time is left out of the pace.
    void SetPaused(bool paused, bool running);
    // The time of this run, paused time left out, in milliseconds.
    qint64 ActiveMs() const;
    // A pass of this run has ended, `work` of it done (file-seconds), started at `startedMs`.
    void PassEnded(bool measuring, double work, qint64 startedMs);

    // `running`: the passes under way, at most one per runner.
    TProgress Progress(std::span<const TRunningPass> running, bool isRunning) const;

private:
    double Mean() const;
    double WorkDone(std::span<const TRunningPass> running) const;
    qint64 RemainingMs(std::span<const TRunningPass> running) const;

    int FTotal = 0;
    int FEnded = 0; // done, failed or cancelled
    int FDone = 0;
    int FKnown = 0; // with a duration
    double FKnownSeconds = 0;
    int FEndedUnknown = 0; // ended without a known duration
    double FEndedSeconds = 0;

    int FPasses = 1;
    // The passes of this run that are over, measuring [0] and encoding [1]: their work in
    // file-seconds and their time, paused time left out.
    double FPassWork[2] = {0, 0};
    qint64 FPassMs[2] = {0, 0};
    QElapsedTimer FRunTimer; // since the run started
    qint64 FPausedMs = 0;    // of the run, paused
    QElapsedTimer FPausedSince;
};
