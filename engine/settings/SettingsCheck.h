#pragma once

#include "json/JsonValue.h"

#include <QString>
#include <QStringList>

// Settings that cannot make a valid ffmpeg command, found when a run is set up, before anything is
// converted. Each problem is a text for the user that names the setting and its value.

// The largest video bit rate in kbit/s that both encoders take with the program's buffer sizes:
// MPEG-2's fixed buffer holds no more than about 234000 kbit/s at the lowest preset frame rate.
inline constexpr qint64 MaxVideoBitRate = 200000;

// The problems of `settings` (a copy with defaults, as ReadOptions gives it): a bit rate that is not
// a whole number from 1 to MaxVideoBitRate, a resolution that is neither a preset nor a
// WIDTHxHEIGHT size, a negative trim start, a trim length of 0 or less. Empty when a command can be
// made. A time that does not read here is left to ffmpeg, which knows more forms.
QStringList SettingsProblems(const JsonValue& settings);

// The problem of a trim start `startText` (`startSeconds` read from it) that a source of
// `sourceSeconds` does not reach; empty when the source reaches it, or when its duration is unknown
// (0 or less).
QString TrimStartProblem(const QString& startText, double startSeconds, double sourceSeconds);
