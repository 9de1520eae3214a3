/*
 * Makes the caller's folders absolute, lays them over a run's setup, and mirrors a source's folder
 * below the base into the output folder.
 */
#include "engine/TOutputPlace.h"

#include "engine/PathText.h"
#include "engine/TEncodeRunSetup.h"

#include <QDir>
#include <QFileInfo>

TOutputPlace TOutputPlace::FromFolders(const QString& outputDir, const QString& keepFoldersBase)
{
    TOutputPlace place;
    if (!outputDir.isEmpty())
        place.OutputDir = TEncodeRunSetup::AbsoluteOutputDir(outputDir);
    if (!keepFoldersBase.isEmpty())
        place.KeepFoldersBase = QDir::cleanPath(QDir::current().absoluteFilePath(keepFoldersBase));
    return place;
}

void TOutputPlace::ApplyTo(TEncodeRunSetup& setup) const
{
    if (!OutputDir.isEmpty())
        setup.OutputDir = OutputDir;
    // Assigned even when empty, unlike the output folder, so a base already in the setup does not
    // survive.
    setup.KeepFoldersBase = KeepFoldersBase;
}

QString TOutputPlace::FolderFor(const QString& source, const QString& outputDir, const QString& base)
{
    if (base.isEmpty())
        return outputDir;
    // By the names alone: a link inside the base whose target lies elsewhere still counts as inside,
    // as the user sees the tree.
    const QString folder = QDir::cleanPath(QFileInfo(source).absolutePath());
    const QString relative = QDir(base).relativeFilePath(folder);
    // The slash in "../" matters: below base /in, the folder /in/..old gives "..old" and counts as
    // inside. An absolute result means another drive on Windows.
    if (relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../")) ||
        QDir::isAbsolutePath(relative))
        return {};
    // A source directly in the base gives ".", which would otherwise end up in the output path.
    if (relative.isEmpty() || relative == QStringLiteral("."))
        return outputDir;
    return IncludeTrailingSeparator(IncludeTrailingSeparator(outputDir) + relative);
}
