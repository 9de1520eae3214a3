#include "engine/ffmpeg/FfmpegLocation.h"

#include "engine/ffmpeg/CommandBuilder.h"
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
    return found.isEmpty() ? path : found;
}

// ffprobe in the folder of `ffmpegPath`, with the same extension.
QString FfprobeBeside(const QString& ffmpegPath)
{
    const QFileInfo info(ffmpegPath);
    const QString suffix = info.suffix();
    return info.path() + QStringLiteral("/ffprobe") + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

} // namespace

QString FindFfmpeg(const QString& programDir)
{
    return ThereOrOnPath(FfmpegProgramPath(programDir));
}

QString FindFfprobe(const QString& ffmpegPath)
{
    return ThereOrOnPath(FfprobeBeside(ffmpegPath));
}

QString FfmpegStartProblem(const QString& ffmpegPath)
{
    // Asked of the file system, not by starting it: a program of its own would show itself to
    // whoever watches this process's children as the first pass.
    const QFileInfo ffmpeg(ffmpegPath);
    if (ffmpeg.isFile() && ffmpeg.isExecutable())
        return {};
    return FormatText(LoadResString(rsFfmpegCannotStart), {ffmpegPath});
}
