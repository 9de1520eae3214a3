#pragma once

#include "engine/batch/TBatchTask.h"

#include <QString>

#include <optional>

// This run's share of a list that several programs convert between them: the files whose position in
// the whole list (from 0) divided by Count leaves Index.
struct TShard
{
    int Index = 0;
    int Count = 1;

    // "I/N" (0 <= I < N, plain digits), or "auto": I and N of the Slurm array task `task` runs as,
    // its ids counted from the array's lowest by its step. Nothing, with the reason in `error`, for
    // another text, for "auto" outside an array task, and for an array whose ids are not evenly
    // spaced (there a task cannot tell its place).
    static std::optional<TShard> Parse(const QString& text, const TBatchTask& task, QString* error);

    bool Takes(qsizetype position) const { return position % Count == Index; }
};
