#include "engine/session/TJobOrder.h"

#include <algorithm>

TEncodeJob* TJobOrder::Find(TJobId id) const
{
    TEntry* entry = FById.value(id, nullptr);
    return entry ? &entry->Job : nullptr;
}

void TJobOrder::Renumber() const
{
    for (int i = FStaleFrom; i < Count(); ++i) {
        const size_t at = size_t(i);
        FOrder[at < FGapAt ? at : at + FGapLength]->Index = i;
    }
    FStaleFrom = Count();
}

int TJobOrder::IndexOf(TJobId id) const
{
    const TEntry* entry = FById.value(id, nullptr);
    if (!entry)
        return -1;
    if (FStaleFrom < Count())
        Renumber();
    return entry->Index;
}

void TJobOrder::Reserve(qsizetype more)
{
    FOrder.reserve(FOrder.size() + size_t(more));
    FById.reserve(FById.size() + more);
}

TEncodeJob& TJobOrder::Append(TEncodeJob job)
{
    const bool current = FStaleFrom == Count(); // the new entry holds its index
    auto entry = std::make_unique<TEntry>(TEntry{std::move(job), Count()});
    FById.insert(entry->Job.Id, entry.get());
    FOrder.push_back(std::move(entry));
    if (current)
        FStaleFrom = Count();
    return FOrder.back()->Job;
}

void TJobOrder::Remove(int first, int count, const TForget& forget)
{
    const auto begin = FOrder.begin() + first;
    for (auto it = begin; it != begin + count; ++it) {
        forget((*it)->Job);
        FById.remove((*it)->Job.Id);
    }
    FOrder.erase(begin, begin + count);
    Closed(first, count);
}

int TJobOrder::AfterRemoval(int index, int first, int count)
{
    return first < index ? qMax(first, index - count) : index;
}

void TJobOrder::Closed(int first, int count)
{
    Touch(first);
    FWaitingFrom = AfterRemoval(FWaitingFrom, first, count);
}

int TJobOrder::RemoveDone(const TForget& forget, const TRange& aboutToRemove, const TRange& removed)
{
    const size_t count = FOrder.size();
    size_t kept = 0;
    size_t next = 0;
    const auto gap = [&] {
        FGapAt = kept;
        FGapLength = next - kept;
    };
    while (next < count) {
        if (FOrder[next]->Job.State != TJobState::done) {
            if (kept != next)
                FOrder[kept] = std::move(FOrder[next]);
            ++kept;
            ++next;
            continue;
        }
        size_t end = next;
        while (end < count && FOrder[end]->Job.State == TJobState::done)
            ++end;
        gap();
        const int first = int(kept);
        const int gone = int(end - next);
        aboutToRemove(first, gone);
        for (; next < end; ++next) {
            forget(FOrder[next]->Job);
            FById.remove(FOrder[next]->Job.Id);
            FOrder[next].reset();
        }
        gap();
        Closed(first, gone);
        removed(first, gone);
    }
    FOrder.resize(kept);
    FGapAt = FGapLength = 0;
    return int(count - kept);
}

void TJobOrder::Move(int from, int to)
{
    if (to > from)
        std::rotate(FOrder.begin() + from, FOrder.begin() + from + 1, FOrder.begin() + to + 1);
    else
        std::rotate(FOrder.begin() + to, FOrder.begin() + from, FOrder.begin() + from + 1);
    Touch(qMin(from, to));
    WaitsAt(to);
}

int TJobOrder::WaitingFrom()
{
    while (FWaitingFrom < Count() && At(FWaitingFrom).State != TJobState::waiting)
        ++FWaitingFrom;
    return FWaitingFrom;
}
