/*
 * Works out which share of a list this program takes, either from an "I/N" text or from the ids of
 * the Slurm array task it runs as. Both ways read their numbers through one strict parser, whose
 * -1 for bad text then fails the range checks, and both hand back nothing with the reason in
 * `error` when the share is unclear.
 */
#include "engine/batch/TShard.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QRegularExpression>

namespace {

// A whole number of plain digits that an int holds; -1 for any other text.
qint64 plainNumber(const QString& text)
{
    // Nine digits end at 999999999, below the largest int, so the casts to int further down cannot
    // overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch() ? text.toLongLong() : -1;
}

std::optional<TShard> fromArray(const TBatchTask& task, QString* error)
{
    if (task.SlurmTask.isEmpty()) {
        *error = LoadResString(rsCliShardNoArray);
        return std::nullopt;
    }
    const qint64 id = plainNumber(task.SlurmTask);
    const qint64 count = plainNumber(task.ArrayCount);
    const qint64 min = plainNumber(task.ArrayMin);
    const qint64 step = task.ArrayStep.isEmpty() ? 1 : plainNumber(task.ArrayStep);
    const qint64 max = task.ArrayMax.isEmpty() ? -1 : plainNumber(task.ArrayMax);
    // An id list such as 1,3,7 also has a step of 1: its highest id gives it away.
    const bool even = id >= min && min >= 0 && count >= 1 && step >= 1 && (id - min) % step == 0 &&
                      (id - min) / step < count && (max < 0 || max == min + (count - 1) * step);
    if (!even) {
        *error = LoadResString(rsCliShardUneven);
        return std::nullopt;
    }
    // Ids 4, 7 and 10 have a lowest of 4, a step of 3 and a count of 3: task 7 gets (7 - 4) / 3 =
    // 1.
    return TShard{int((id - min) / step), int(count)};
}

} // namespace

std::optional<TShard> TShard::Parse(const QString& text, const TBatchTask& task, QString* error)
{
    if (text == QStringLiteral("auto"))
        return fromArray(task, error);
    const qsizetype slash = text.indexOf(u'/');
    const qint64 index = slash < 0 ? -1 : plainNumber(text.left(slash));
    const qint64 count = slash < 0 ? -1 : plainNumber(text.mid(slash + 1));
    if (index < 0 || count < 1 || index >= count) {
        *error = FormatText(LoadResString(rsCliShardInvalid), {text});
        return std::nullopt;
    }
    return TShard{int(index), int(count)};
}
