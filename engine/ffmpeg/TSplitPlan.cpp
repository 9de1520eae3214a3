/*
 * Turns the packet times of a video into a list of cuts at keyframes, and carries that list to and
 * from JSON. Make does the planning from times already in memory, and ForFile only reads those
 * times from a file and passes them on. ToJson and FromJson share one set of member names, and
 * FromJson checks each value, then the joins between parts, then the frame total. An empty Parts
 * is a valid plan, so callers must tell it apart from nullopt, which means that no plan could be
 * made at all.
 */
#include "engine/ffmpeg/TSplitPlan.h"

#include "engine/ffmpeg/TVideoPackets.h"

#include <algorithm>
#include <cmath>

namespace {

const QString SecondsKey = QStringLiteral("Seconds");
const QString DurationKey = QStringLiteral("Duration");
const QString FramesKey = QStringLiteral("Frames");
const QString PartsKey = QStringLiteral("Parts");
const QString StartKey = QStringLiteral("Start");
const QString LengthKey = QStringLiteral("Length");

// The added 1e-3 makes up for products that land just below a whole number: 1.001 * 1e6 comes out
// as 1000999.9999999999, which a plain floor would turn into 1.000999 instead of 1.001000. The
// fraction is padded to six digits, as 1000 microseconds must read ".001000".
QString microseconds(double seconds)
{
    const qint64 whole = qint64(std::floor(seconds * 1e6 + 1e-3));
    return QString::number(whole / 1000000) + u'.' +
           QStringLiteral("%1").arg(whole % 1000000, 6, 10, QChar(u'0'));
}

// The keyframe of `keys` nearest `target`, or a negative time when none lies after `after`.
double nearestKey(const QList<double>& keys, double target, double after)
{
    // -1 can stand for "nothing found" because callers pass an `after` of 0 or more, so a key that
    // qualifies is positive. The search needs `keys` in ascending order.
    double best = -1;
    for (auto it = std::upper_bound(keys.begin(), keys.end(), after); it != keys.end(); ++it) {
        // On a tie the earlier keyframe stays, as only a strictly smaller distance replaces it.
        if (best < 0 || std::abs(*it - target) < std::abs(best - target))
            best = *it;
        // The first key beyond the target is still compared; those after it can only be farther
        // away.
        if (*it > target)
            break;
    }
    return best;
}

// `number` is written before the range is checked, so after a false return it may hold a rejected
// value and must not be used.
bool finiteNumber(const JsonValue& value, double low, double high, double* number)
{
    if (!value.isNumber())
        return false;
    *number = value.asDouble();
    return std::isfinite(*number) && *number >= low && *number <= high;
}

// Whole numbers up to 1e15 are exact in a double, so the floor test and the conversion to qint64
// lose nothing.
bool count(const JsonValue& value, qint64* number)
{
    double d = 0;
    if (!finiteNumber(value, 0, 1e15, &d) || d != std::floor(d))
        return false;
    *number = qint64(d);
    return true;
}

} // namespace

QString TSplitPlan::TPart::StartText() const
{
    return microseconds(Start);
}

QString TSplitPlan::TPart::LengthText() const
{
    return microseconds(Length);
}

TSplitPlan TSplitPlan::Make(const TVideoPackets& packets, double seconds)
{
    TSplitPlan plan;
    plan.Seconds = seconds;
    plan.Frames = packets.Times.size();
    const double last = packets.Times.isEmpty() ? 0 : packets.Times.last();
    plan.Duration = packets.Duration > 0 ? packets.Duration : last;
    // Written as !(seconds > 0) so that a NaN is turned away together with zero and negative
    // lengths.
    if (!(seconds > 0) || plan.Duration <= 2 * seconds)
        return plan;

    // With seconds 10, Duration 35 and keyframes at 0, 9, 21 and 32, the targets 10, 20 and 30
    // find 9, 21 and 32. The cut at 32 would leave only 3 seconds, less than 5, so it is dropped
    // and the parts are 0-9, 9-21 and 21-35.
    QList<double> cuts{0};
    for (int k = 1; k * seconds < plan.Duration; ++k) {
        const double cut = nearestKey(packets.KeyTimes, k * seconds, cuts.last());
        if (cut < 0)
            break;
        if (cut - cuts.last() >= seconds / 2 && plan.Duration - cut >= seconds / 2)
            cuts << cut;
    }
    // Only the cut at 0 is left, so Parts stays empty rather than holding one part.
    if (cuts.size() < 2)
        return plan;
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        TPart part;
        part.Start = cuts[i];
        const bool lastPart = i + 1 == cuts.size();
        // The last part counts frames to at least one second past the last packet time, so that a
        // Duration at or before that time does not lose the final frames. Its Length still follows
        // Duration.
        const double end = lastPart ? std::max(plan.Duration, last + 1) : cuts[i + 1];
        part.Length = lastPart ? plan.Duration - part.Start : end - part.Start;
        part.Frames = packets.CountIn(part.Start, end);
        plan.Parts << part;
    }
    return plan;
}

std::optional<TSplitPlan> TSplitPlan::ForFile(const QString& path, double seconds)
{
    const std::optional<TVideoPackets> packets = TVideoPackets::Read(path);
    if (!packets)
        return std::nullopt;
    return Make(*packets, seconds);
}

JsonValue TSplitPlan::ToJson() const
{
    JsonValue object = JsonValue::makeObject();
    object.setMember(SecondsKey, JsonValue::makeDouble(Seconds));
    object.setMember(DurationKey, JsonValue::makeDouble(Duration));
    object.setMember(FramesKey, JsonValue::makeInt(Frames));
    // Parts is written even when it is empty, because FromJson refuses an object without the
    // array.
    JsonValue parts = JsonValue::makeArray();
    for (const TPart& part : Parts) {
        JsonValue item = JsonValue::makeObject();
        item.setMember(StartKey, JsonValue::makeDouble(part.Start));
        item.setMember(LengthKey, JsonValue::makeDouble(part.Length));
        item.setMember(FramesKey, JsonValue::makeInt(part.Frames));
        parts.append(item);
    }
    object.setMember(PartsKey, parts);
    return object;
}

std::optional<TSplitPlan> TSplitPlan::FromJson(const JsonValue& value, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("not an object"));
    TSplitPlan plan;
    constexpr double Longest = 1e9; // seconds: some thirty years
    // finiteNumber lets its lower bound through, so zero needs a test of its own here, as it does
    // for a part's Length.
    if (!finiteNumber(value.member(SecondsKey), 0, Longest, &plan.Seconds) || plan.Seconds <= 0)
        return fail(QStringLiteral("\"Seconds\" is not a positive number"));
    if (!finiteNumber(value.member(DurationKey), 0, Longest, &plan.Duration))
        return fail(QStringLiteral("\"Duration\" is not a duration"));
    if (!count(value.member(FramesKey), &plan.Frames))
        return fail(QStringLiteral("\"Frames\" is not a count"));
    const JsonValue parts = value.member(PartsKey);
    if (!parts.isArray() || parts.size() > MaxParts)
        return fail(QStringLiteral("\"Parts\" is not a list of parts"));
    qint64 frames = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const JsonValue item = parts.item(i);
        TPart part;
        if (!item.isObject() || !finiteNumber(item.member(StartKey), 0, Longest, &part.Start) ||
            !finiteNumber(item.member(LengthKey), 0, Longest, &part.Length) || part.Length <= 0 ||
            !count(item.member(FramesKey), &part.Frames))
            return fail(QStringLiteral("part %1 is not a part").arg(i + 1));
        // The first part must start at 0. The tolerance of one microsecond is there because Length
        // was found by subtraction, and adding it back to Start may not give the next Start to the
        // last bit.
        const double expected = plan.Parts.isEmpty() ? 0 : plan.Parts.last().Start + plan.Parts.last().Length;
        if (std::abs(part.Start - expected) > 1e-6)
            return fail(QStringLiteral("part %1 does not start where the one before ends").arg(i + 1));
        frames += part.Frames;
        plan.Parts << part;
    }
    // A plan without parts has nothing to add up, and its Frames stands for the whole source.
    if (!plan.Parts.isEmpty() && frames != plan.Frames)
        return fail(QStringLiteral("the parts' frames are not the source's"));
    return plan;
}
