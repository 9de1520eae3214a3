/*
 * Reads the quality members of a settings object and judges whether they can be used. One
 * predicate for each member is asked by both its getter and QualitySettingsProblems, so a value
 * reported as a problem is also one the getter reads as off or 0. Null is acceptable without being
 * a value, which is why the getters test for it again.
 */
#include "engine/settings/QualitySettings.h"

#include "engine/settings/TStreamChoice.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <cmath>

namespace {

const QString ModeKey = QStringLiteral("QualityCheck");
const QString FloorKey = QStringLiteral("MinSsim");
const QString TargetKey = QStringLiteral("TargetSsim");

// The upper bound is the last enumerator: 2 passes and 3 does not. A mode added after `full` must
// become the bound here.
bool knownMode(const JsonValue& value)
{
    return value.type() == JsonType::Null ||
           (value.isInt() && value.asInt() >= 0 && value.asInt() <= int(TQualityMode::full));
}

bool usableFloor(const JsonValue& value)
{
    if (value.type() == JsonType::Null)
        return true;
    // Whole numbers are let in beside fractions because the ends of the range, 0 and 1, may be
    // stored as integers.
    if (!value.isInt() && !value.isDouble())
        return false;
    const double floor = value.asDouble();
    return std::isfinite(floor) && floor >= 0 && floor <= 1;
}

// 0 is off; 1 would ask for a lossless copy, which no constant-quality value promises.
bool usableTarget(const JsonValue& value)
{
    if (value.type() == JsonType::Null)
        return true;
    if (!value.isInt() && !value.isDouble())
        return false;
    const double target = value.asDouble();
    return std::isfinite(target) && target >= 0 && target < 1;
}

} // namespace

TQualityMode QualityModeOf(const JsonValue& settings)
{
    const JsonValue mode = settings.member(ModeKey);
    // The check comes before the cast, so no index outside the enumeration becomes a TQualityMode.
    return knownMode(mode) && mode.type() != JsonType::Null ? TQualityMode(mode.asInt()) : TQualityMode::off;
}

double MinSsimOf(const JsonValue& settings)
{
    const JsonValue floor = settings.member(FloorKey);
    return usableFloor(floor) && floor.type() != JsonType::Null ? floor.asDouble() : 0;
}

double TargetSsimOf(const JsonValue& settings)
{
    const JsonValue target = settings.member(TargetKey);
    return usableTarget(target) && target.type() != JsonType::Null ? target.asDouble() : 0;
}

QStringList QualitySettingsProblems(const JsonValue& settings)
{
    QStringList problems;
    if (const JsonValue mode = settings.member(ModeKey); !knownMode(mode))
        problems << FormatText(LoadResString(rsSettingQualityCheck), {mode.asString()});
    if (const JsonValue floor = settings.member(FloorKey); !usableFloor(floor))
        problems << FormatText(LoadResString(rsSettingMinSsim), {floor.asString()});
    if (const JsonValue target = settings.member(TargetKey); !usableTarget(target))
        problems << FormatText(LoadResString(rsSettingTargetSsim), {target.asString()});
    // Asked through the getter, so a target of 0, or one already reported above as unusable,
    // brings no second complaint about the encoder.
    if (TargetSsimOf(settings) > 0) {
        const TVideoEncoderRow* video = TStreamChoice::Read(settings).Video;
        if (video && video->QualityArgs.isEmpty())
            problems << FormatText(LoadResString(rsTargetNeedsQualityScale), {video->Caption});
    }
    return problems;
}
