#include "engine/output/TOutputPlace.h"

#include "engine/text/PathText.h"

#include <QDir>
#include <QFileInfo>

TOutputPlace TOutputPlace::FromFolders(const QString& outputDir, const QString& keepFoldersBase)
{
    TOutputPlace place;
    if (!outputDir.isEmpty())
        place.OutputDir = AbsoluteOutputDir(outputDir);
    if (!keepFoldersBase.isEmpty())
        place.KeepFoldersBase = QDir::cleanPath(QDir::current().absoluteFilePath(keepFoldersBase));
    return place;
}

QString TOutputPlace::AbsoluteOutputDir(const QString& folder)
{
    // ffmpeg runs in its own folder: a relative folder would mean another place to it than to the
    // queue, which makes the folder and sets earlier outputs aside.
    return IncludeTrailingSeparator(
        QDir::cleanPath(QDir::current().absoluteFilePath(IncludeTrailingSeparator(folder))));
}

QString TOutputPlace::FolderFor(const QString& source, const QString& outputDir, const QString& base)
{
    if (base.isEmpty())
        return outputDir;
    // By the names alone: a link inside the base whose target lies elsewhere still counts as inside,
    // as the user sees the tree.
    const QString folder = QDir::cleanPath(QFileInfo(source).absolutePath());
    const QString relative = QDir(base).relativeFilePath(folder);
    if (relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../")) ||
        QDir::isAbsolutePath(relative))
        return {};
    if (relative.isEmpty() || relative == QStringLiteral("."))
        return outputDir;
    return IncludeTrailingSeparator(IncludeTrailingSeparator(outputDir) + relative);
}
