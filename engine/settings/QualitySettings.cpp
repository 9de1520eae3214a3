#include "engine/settings/QualitySettings.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <cmath>

namespace {

const QString ModeKey = QStringLiteral("QualityCheck");
const QString FloorKey = QStringLiteral("MinSsim");

bool knownMode(const JsonValue& value)
{
    return value.type() == JsonType::Null ||
           (value.isInt() && value.asInt() >= 0 && value.asInt() <= int(TQualityMode::full));
}

bool usableFloor(const JsonValue& value)
{
    if (value.type() == JsonType::Null)
        return true;
    if (!value.isInt() && !value.isDouble())
        return false;
    const double floor = value.asDouble();
    return std::isfinite(floor) && floor >= 0 && floor <= 1;
}

} // namespace

TQualityMode QualityModeOf(const JsonValue& settings)
{
    const JsonValue mode = settings.member(ModeKey);
    return knownMode(mode) && mode.type() != JsonType::Null ? TQualityMode(mode.asInt()) : TQualityMode::off;
}

double MinSsimOf(const JsonValue& settings)
{
    const JsonValue floor = settings.member(FloorKey);
    return usableFloor(floor) && floor.type() != JsonType::Null ? floor.asDouble() : 0;
}

QStringList QualitySettingsProblems(const JsonValue& settings)
{
    QStringList problems;
    if (const JsonValue mode = settings.member(ModeKey); !knownMode(mode))
        problems << FormatText(LoadResString(rsSettingQualityCheck), {mode.asString()});
    if (const JsonValue floor = settings.member(FloorKey); !usableFloor(floor))
        problems << FormatText(LoadResString(rsSettingMinSsim), {floor.asString()});
    return problems;
}
