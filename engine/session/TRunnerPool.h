#pragma once

#include "engine/session/TRunnerSlot.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

class IDebugLogSink;
class TProcessJournal;
struct TEncodeRunSetup;

// The runners of a session, one slot each, up to Jobs() of them busy at once. A slot keeps its
// place for the life of the pool, so the connections to its runner may hold it.
class TRunnerPool final
{
public:
    // `wire` is given each runner made, to connect it; `journal` is where the slots' set-asides
    // write their guards down, and must outlive the pool.
    TRunnerPool(const QString& ffmpegPath, TProcessJournal* journal, std::function<void(TRunnerSlot&)> wire);

    // How many jobs are converted at once (at least 1).
    void SetJobs(int jobs) { FJobCount = qMax(1, jobs); }
    int Jobs() const { return FJobCount; }

    // The ffmpeg program of the runners; a free runner is made again with the new one.
    QString FfmpegPath() const { return FFfmpegPath; }
    void SetFfmpegPath(const QString& path);
    void SetDebugLogSink(IDebugLogSink* sink);

    // A slot with no job among the first Jobs(), with a runner; nullptr when all of them are busy.
    TRunnerSlot* Free();
    // The slot converting `job`; nullptr when none does.
    TRunnerSlot* Of(const TEncodeJob* job) const;
    TRunnerSlot* First() const { return FSlots.empty() ? nullptr : FSlots.front().get(); }
    const std::vector<std::unique_ptr<TRunnerSlot>>& Slots() const { return FSlots; }

    // Some slot converts a job.
    bool Busy() const;
    // A busy slot writes `output`.
    bool Writes(const QString& output) const;
    // The runners whose ffmpeg runs.
    int PassesRunning() const;
    // The device of `setup`'s hardware encoder has as many jobs as it takes.
    bool DeviceFull(const TEncodeRunSetup& setup) const;

    void SetPause(bool on);
    bool Paused() const;

private:
    QString FFfmpegPath;
    TProcessJournal* FJournal;
    std::function<void(TRunnerSlot&)> FWire;
    IDebugLogSink* FDebugSink = nullptr;
    std::vector<std::unique_ptr<TRunnerSlot>> FSlots;
    int FJobCount = 1;
};
