#pragma once

#include "json/JsonValue.h"

// How much of a finished output is compared with its source, stored by its index under
// "QualityCheck" (a missing key: off, as every record written before there was a check).
enum class TQualityMode
{
    off = 0,
    sampled = 1, // short windows spread evenly over the file, together at least a tenth of it
    full = 2     // every frame
};

// The check of `settings`; an index the list does not hold counts as off (SettingsProblems names it).
TQualityMode QualityModeOf(const JsonValue& settings);

// The SSIM floor of `settings` ("MinSsim", 0 to 1): an output whose average lies below it fails;
// 0 when there is none or the value is no number in that range.
double MinSsimOf(const JsonValue& settings);

// The target of the target-quality mode ("TargetSsim", above 0 and below 1): each file is converted
// at the highest constant-quality value whose samples reach it; 0 when the mode is off or the value
// is no number in that range.
double TargetSsimOf(const JsonValue& settings);

// Why the quality members of `settings` cannot be used, one sentence each (part of
// SettingsProblems).
QStringList QualitySettingsProblems(const JsonValue& settings);
