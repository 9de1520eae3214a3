#include "engine/FfmpegLocation.h"

#include "engine/CommandBuilder.h"
#include "engine/TOutputCheck.h"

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

} // namespace

QString FindFfmpeg(const QString& programDir)
{
    return ThereOrOnPath(FfmpegProgramPath(programDir));
}

QString FindFfprobe(const QString& ffmpegPath)
{
    return ThereOrOnPath(TOutputCheck::FfprobeBeside(ffmpegPath));
}
