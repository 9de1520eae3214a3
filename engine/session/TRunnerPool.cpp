/*
 * Hands out runners to jobs and answers what the busy ones are doing. Free returns a slot with a
 * runner but leaves its Job null, so the same slot comes back until the caller sets Job; that
 * pointer decides whether a slot is busy for Free, Of, Busy, Writes and DeviceFull alike. Slots
 * are made on demand and stay, while the runner inside one may be replaced.
 */
#include "engine/session/TRunnerPool.h"

#include "engine/ffmpeg/TDeviceCheck.h"
#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/settings/TVideoEncoderRow.h"

#include <algorithm>

TRunnerPool::TRunnerPool(const QString& ffmpegPath, TProcessJournal* journal,
                         std::function<void(TRunnerSlot&)> wire)
    : FFfmpegPath(ffmpegPath), FJournal(journal), FWire(std::move(wire))
{
}

void TRunnerPool::SetFfmpegPath(const QString& path)
{
    FFfmpegPath = path;
    for (const auto& slot : FSlots) {
        // Only a free slot loses its runner; a reset here would destroy a busy one in the middle
        // of its job.
        if (!slot->Job)
            slot->Encoder.reset(); // made again when it is needed
    }
}

void TRunnerPool::SetDebugLogSink(IDebugLogSink* sink)
{
    // Kept for the runners that Free makes later, which the loop below cannot reach.
    FDebugSink = sink;
    for (const auto& slot : FSlots) {
        if (slot->Encoder)
            slot->Encoder->SetDebugLogSink(sink);
    }
}

TRunnerSlot* TRunnerPool::Free()
{
    // When the limit drops from 4 to 2, slots 2 and 3 keep their jobs but are no longer offered.
    for (int i = 0; i < FJobCount; ++i) {
        if (i == int(FSlots.size())) {
            FSlots.push_back(std::make_unique<TRunnerSlot>());
            FSlots.back()->SetAside.SetJournal(FJournal);
        }
        TRunnerSlot& slot = *FSlots[size_t(i)];
        if (slot.Job)
            continue;
        if (!slot.Encoder) {
            slot.Encoder = std::make_unique<TffmpegEncoder>(FFfmpegPath);
            slot.Encoder->SetDebugLogSink(FDebugSink);
            FWire(slot);
        }
        return &slot;
    }
    return nullptr;
}

TRunnerSlot* TRunnerPool::Of(const TEncodeJob* job) const
{
    // Without this, a null job would match the first free slot, whose Job is null too.
    if (!job)
        return nullptr;
    for (const auto& slot : FSlots) {
        if (slot->Job == job)
            return slot.get();
    }
    return nullptr;
}

bool TRunnerPool::Busy() const
{
    return std::any_of(FSlots.begin(), FSlots.end(), [](const auto& slot) { return slot->Job != nullptr; });
}

bool TRunnerPool::Writes(const QString& output) const
{
    return std::any_of(FSlots.begin(), FSlots.end(),
                       [&](const auto& slot) { return slot->Job && slot->Output == output; });
}

int TRunnerPool::PassesRunning() const
{
    return int(std::count_if(FSlots.begin(), FSlots.end(),
                             [](const auto& slot) { return slot->Encoder && slot->Encoder->IsRunning(); }));
}

// A hardware device takes as many jobs at once as its setting says, however many cores there are.
bool TRunnerPool::DeviceFull(const TEncodeRunSetup& setup) const
{
    const TVideoEncoderRow* video = setup.Streams.Video;
    if (!video || !video->IsHardware())
        return false;
    const QString device = TDeviceCheck::DeviceName(*video);
    // Slots beyond the present job limit count as well. With HardwareJobs at 2, two jobs on this
    // device make it full, while one on another device is not counted.
    const auto onDevice = std::count_if(FSlots.begin(), FSlots.end(), [&](const auto& slot) {
        const TVideoEncoderRow* other =
            slot->Job && slot->Job->Settings ? slot->Job->Settings->Streams.Video : nullptr;
        return other && other->IsHardware() && TDeviceCheck::DeviceName(*other) == device;
    });
    return onDevice >= setup.HardwareJobs;
}

void TRunnerPool::SetPause(bool on)
{
    for (const auto& slot : FSlots) {
        if (slot->Encoder)
            slot->Encoder->SetPause(on); // ignored by a runner with no ffmpeg
    }
}

bool TRunnerPool::Paused() const
{
    return std::any_of(FSlots.begin(), FSlots.end(),
                       [](const auto& slot) { return slot->Encoder && slot->Encoder->Pause(); });
}
