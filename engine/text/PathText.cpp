/*
 * Takes path texts apart by searching backwards for the last character that ends a folder, so
 * folder part and file name always join up to the original path.
 */
#include "engine/text/PathText.h"

namespace {

bool isWindows(const PlatformValues& platform)
{
    return platform.pathSeparator == u"\\";
}

bool endsFolder(QChar c, const PlatformValues& platform)
{
    if (isWindows(platform))
        return c == u'\\' || c == u'/' || c == u':';
    return c == platform.pathSeparator.front();
}

// The index just after the folder part of `path`.
qsizetype fileNameStart(const QString& path, const PlatformValues& platform)
{
    for (qsizetype i = path.size(); i > 0; --i) {
        if (endsFolder(path.at(i - 1), platform))
            return i;
    }
    return 0;
}

} // namespace

QString ExtractFilePath(const QString& path, const PlatformValues& platform)
{
    return path.left(fileNameStart(path, platform));
}

QString ExtractFileName(const QString& path, const PlatformValues& platform)
{
    return path.mid(fileNameStart(path, platform));
}

QString RemoveFileExtension(const QString& path, const PlatformValues& platform)
{
    const qsizetype nameStart = fileNameStart(path, platform);
    const qsizetype dot = path.lastIndexOf(u'.');
    // Covers a missing dot (-1) and a dot in a folder: in "C:\a.b\file" the dot is at 4 and the
    // name starts at 7.
    if (dot < nameStart)
        return path;
    return path.left(dot);
}

QString IncludeTrailingSeparator(const QString& folder, const PlatformValues& platform)
{
    if (folder.endsWith(platform.pathSeparator))
        return folder;
    // A drive colon does not count here, unlike in endsFolder: "C:" becomes "C:\".
    if (isWindows(platform) && folder.endsWith(u'/'))
        return folder;
    return folder + platform.pathSeparator;
}
