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
// in a fraction of their time. A kind's pace is what its passes of this run took (the passes over,
// and those under way with what they have done so far), paused time left out: a start-up per pass
// and a time per file-second of work, so that a short file's start-up is neither spread over the
// files to come nor forgotten; the encoding pace is not guessed from the measuring one. The work left of each
// kind at its pace is shared out over the passes under way, and the queue ends no sooner than the file under
// way that ends last, so a file that runs alone is told the same time left as the queue.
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
        double Weight = 0;           // of its job (see Weight)
        double Fraction = 0;         // of the pass done, 0 to 1
        qint64 StartedMs = 0;        // ActiveMs() when it started
        qint64 ProgressMs = -1;      // ActiveMs() at its first progress; -1 before it
        double ProgressFraction = 0; // the fraction done then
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
    // A pass of this run has ended, as it stood at its end.
    void PassEnded(const TRunningPass& pass);

    // `running`: the passes under way, at most one per runner.
    TProgress Progress(std::span<const TRunningPass> running, bool isRunning) const;
    // The time left of the job of `running[index]`, its passes to come included, at the same paces
    // (-1 while not known).
    qint64 JobRemainingMs(std::span<const TRunningPass> running, size_t index) const;

private:
    // What the passes of one kind of this run took, paused time left out: from each start to the
    // first progress (ffmpeg starting, reading the headers), and from there on per file-second.
    struct TKindPace
    {
        double StartupMs = 0;
        int Startups = 0;
        double SteadyWork = 0; // file-seconds
        double SteadyMs = 0;
    };
    // Of the measuring [0] and encoding [1] passes: milliseconds per file-second (-1 while not known)
    // and the mean start-up.
    struct TPaces
    {
        double Rate[2] = {-1, -1};
        double StartupMs[2] = {0, 0};
    };
    TPaces Paces(std::span<const TRunningPass> running) const;
    double PassMs(const TPaces& paces, bool measuring, double weight) const;
    qint64 PassRemainingMs(const TRunningPass& pass, const TPaces& paces) const;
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
    TKindPace FKinds[2];     // of the passes of this run that are over
    QElapsedTimer FRunTimer; // since the run started
    qint64 FPausedMs = 0;    // of the run, paused
    QElapsedTimer FPausedSince;
};
