/*
 * Reads the rate mode and the quality from a settings record, replacing values out of range with
 * usable ones.
 */
#include "engine/settings/TRateMode.h"

#include <algorithm>

TRateMode RateModeOf(const JsonValue& settings)
{
    return settings.member(QStringLiteral("RateMode")).asInt() == int(TRateMode::constantQuality)
               ? TRateMode::constantQuality
               : TRateMode::constantBitRate;
}

int QualityOf(const JsonValue& settings)
{
    const QString key = QStringLiteral("Quality");
    if (!settings.hasMember(key))
        return DefaultQuality;
    // Clamped while still 64 bits wide, so a huge number cannot wrap in the cast: 60 gives 51, -3
    // gives 0.
    return int(std::clamp<qint64>(settings.member(key).asInt(), MinQuality, MaxQuality));
}
