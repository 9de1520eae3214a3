/*
 * Finds the ffmpeg and ffprobe programs and words the message for an ffmpeg that will not start.
 * Both lookups prefer an expected path and fall back to the search path.
 */
#include "engine/FfmpegLocation.h"

#include "engine/CommandBuilder.h"
#include "engine/TOutputCheck.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString ThereOrOnPath(const QString& path)
{
    const QFileInfo there(path);
    if (there.isFile() && there.isExecutable())
        return path;
    const QString found = QStandardPaths::findExecutable(there.fileName());
    // When the search path has no such program either, the expected path comes back unchanged, so
    // the result still names a file that FfmpegStartProblem can show.
    return found.isEmpty() ? path : found;
}

} // namespace

QString FindFfmpeg(const QString& programDir)
{
    return ThereOrOnPath(FfmpegProgramPath(programDir));
}

QString FindFfprobe(const QString& ffmpegPath)
{
    return ThereOrOnPath(TOutputCheck::FfprobeBeside(ffmpegPath));
}

QString FfmpegStartProblem(const QString& ffmpegPath)
{
    const QString& separator = PlatformValues::current().pathSeparator;
    ChildProcess ffmpeg;
    if (ffmpeg.start({ffmpegPath, QStringLiteral("-version")},
                     ffmpegPath.left(ffmpegPath.lastIndexOf(separator) + 1)))
        return {}; // ended with the object
    return FormatText(LoadResString(rsFfmpegCannotStart), {ffmpegPath});
}
