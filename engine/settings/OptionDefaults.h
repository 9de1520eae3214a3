#pragma once

#include "json/JsonValue.h"

// Puts the encoder's default under every settings key that `settings` (an object) lacks:
// "AspectRatio" "16:9", "VFormat" 0, "BitRate" the HD1080 rate of that format, "Resolution"
// "HD1080", "FrameRate" "25P", "KeepExt" false, "Rotate" 0, and empty "Start", "Duration" and
// "Filters". A member that is present keeps its value, whatever its type. "NormalizeAudio" and
// "EDebug" stay absent and so read as false.
void FillOptionDefaults(JsonValue& settings);
