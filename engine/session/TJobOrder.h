#pragma once

#include "engine/session/TEncodeJob.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

// The jobs of a session in their order, top to bottom, each found by its id, and where the
// topmost waiting job may lie. Indices are brought up to date once after a change of the order,
// not at every change, so that long queues cost little to add to, clear and reorder.
class TJobOrder final
{
public:
    int Count() const { return int(FOrder.size() - FGapLength); }
    // The job at `index` (0 to Count() - 1).
    TEncodeJob& At(int index) const
    {
        const size_t at = size_t(index);
        return FOrder[at < FGapAt ? at : at + FGapLength]->Job;
    }
    // The job of `id`, or nullptr when there is none (any more).
    TEncodeJob* Find(TJobId id) const;
    // Where the job of `id` stands; -1 when there is none.
    int IndexOf(TJobId id) const;

    void Reserve(qsizetype more);
    // Puts `job` at the bottom; its Id must be new.
    TEncodeJob& Append(TEncodeJob job);
    // Takes jobs `first` to `first + count - 1` out; `forget` sees each before it goes.
    using TForget = std::function<void(const TEncodeJob&)>;
    void Remove(int first, int count, const TForget& forget);
    // Removes every job that is done, in one pass from the top, a run of done jobs at a time, the
    // kept jobs closing up behind it: each job moves once, however many runs lie above it. Between
    // the kept jobs and the rest lies a gap that Count() and At() pass over, so `aboutToRemove`
    // and `removed` (first, count) see the order as they tell it. Returns how many went.
    using TRange = std::function<void(int first, int count)>;
    int RemoveDone(const TForget& forget, const TRange& aboutToRemove, const TRange& removed);
    // Moves the job at `from` to `to` (its index afterwards), the jobs between shifting by one.
    void Move(int from, int to);

    // A job at `index` waits again: the search for the next waiting job starts there at the latest.
    void WaitsAt(int index) { FWaitingFrom = qMin(FWaitingFrom, qMax(0, index)); }
    // No job above it waits; a long queue of ended jobs is passed over once, not at every search.
    int WaitingFrom();
    // Where `index` stands once jobs `first` to `first + count - 1` went.
    static int AfterRemoval(int index, int first, int count);

private:
    struct TEntry
    {
        TEncodeJob Job;
        int Index = 0; // valid below FStaleFrom
    };
    void Renumber() const;
    void Touch(int index) const { FStaleFrom = qMin(FStaleFrom, index); }
    void Closed(int first, int count);

    std::vector<std::unique_ptr<TEntry>> FOrder;
    QHash<TJobId, TEntry*> FById;
    mutable int FStaleFrom = 0; // entries from here on may hold an old Index
    // While RemoveDone closes up the order: FOrder[FGapAt, FGapAt + FGapLength) is no job.
    size_t FGapAt = 0;
    size_t FGapLength = 0;
    int FWaitingFrom = 0;
};
