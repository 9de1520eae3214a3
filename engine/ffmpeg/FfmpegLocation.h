#pragma once

#include <QString>

// Where the encoder finds its two helper programs.

// The ffmpeg program: the copy below the program's folder (FfmpegProgramPath) when it is there, as
// the build arranges it; else the ffmpeg on the search path (PATH), as for an installed copy. With
// neither, the copy below the program's folder, whose start then fails as a missing program's does.
QString FindFfmpeg(const QString& programDir);

// ffprobe beside `ffmpegPath` when it is there, else the one on the search path; with neither, the
// one beside, which then fails to start.
QString FindFfprobe(const QString& ffmpegPath);

// Whether `ffmpegPath` can be started (an executable file), asked once before a run, so that a
// missing program is told once and not as a failure of every file: empty when it can, otherwise
// the text for the user, which names the path.
QString FfmpegStartProblem(const QString& ffmpegPath);
