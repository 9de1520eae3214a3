#pragma once

#include "json/JsonValue.h"

// How the H.264 encoder spends bits, stored by its index under "RateMode": a constant bit rate
// ("BitRate", the mode of every record written before there was a choice, so a missing key means
// it) or a constant quality ("Quality", x264's crf). Modes are only ever appended. MPEG-2 always
// encodes at the bit rate.
enum class TRateMode
{
    constantBitRate = 0,
    constantQuality = 1,
};

inline constexpr int MinQuality = 0;
inline constexpr int MaxQuality = 51;
inline constexpr int DefaultQuality = 23;

// The mode of `settings`; an index the list does not hold counts as the bit rate.
TRateMode RateModeOf(const JsonValue& settings);

// The crf of `settings`: "Quality" held to 0 to 51, DefaultQuality when the key is missing.
int QualityOf(const JsonValue& settings);
