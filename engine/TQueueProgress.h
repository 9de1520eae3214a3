#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

struct TEncodeJob;

// Counts and sums over the jobs of a session, kept up to date as jobs come, go and change, so that
// the whole queue's progress costs the same whatever the queue's length. Work is counted in
// file-seconds per pass: a file not started yet weighs the mean of the durations seen (1 while
// none is known), and the running passes add what they have done of theirs.
class TQueueProgress final
{
public:
    // Where the whole queue stands: files ended (done, failed or cancelled) of all, the share of the
    // work done, and the time left at this run's pace, time spent paused left out (-1 while not
    // known).
    struct TProgress
    {
        int Done = 0;
        int Total = 0;
        double Percent = 0;
        qint64 RemainingSeconds = -1;
    };

    // Counts `job` in (`sign` 1) or out (-1); a change of a job's state or duration is counted out
    // before and in after it.
    void Count(const TEncodeJob& job, int sign);

    // The weight of `job`: its duration, or the mean of those known.
    double Weight(const TEncodeJob& job) const;
    int Done() const { return FDone; } // jobs that are done (not failed)

    // A run starts with `passes` per file and `runningWork` done by passes already under way.
    void StartRun(int passes, double runningWork);
    // Paused time is left out of the pace.
    void SetPaused(bool paused, bool running);

    // `runningWork`: what the passes under way have done, in file-seconds.
    TProgress Progress(double runningWork, bool running) const;

private:
    double Mean() const;
    double WorkDone(double runningWork) const;
    qint64 ActiveMs() const;

    int FTotal = 0;
    int FEnded = 0; // done, failed or cancelled
    int FDone = 0;
    int FKnown = 0; // with a duration
    double FKnownSeconds = 0;
    int FEndedUnknown = 0; // ended without a known duration
    double FEndedSeconds = 0;

    int FPasses = 1;
    double FWorkAtRunStart = 0;
    QElapsedTimer FRunTimer; // since the run started
    qint64 FPausedMs = 0;    // of the run, paused
    QElapsedTimer FPausedSince;
};
