/*
 * Supplies the platform-dependent paths, with folders ending in a separator so that a name can be
 * appended directly.
 */
#include "platform/PlatformValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

PlatformValues PlatformValues::windows()
{
    return {QStringLiteral("\\"),          QStringLiteral("..\\"),
            QStringLiteral("C:\\video\\"), QStringLiteral("C:\\video\\output\\"),
            QStringLiteral("NUL"),         QStringLiteral("ffmpeg\\bin\\ffmpeg.exe")};
}

PlatformValues PlatformValues::posix()
{
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty())
        videos = QDir::homePath();
    // /home/u becomes /home/u/ and the output folder /home/u/output/; a path already ending in a
    // slash gets no second one.
    if (!videos.endsWith(u'/'))
        videos += u'/';
    return {QStringLiteral("/"),
            QStringLiteral("../"),
            videos,
            videos + QStringLiteral("output/"),
            QStringLiteral("/dev/null"),
            QStringLiteral("ffmpeg/bin/ffmpeg")};
}

const PlatformValues& PlatformValues::current()
{
#ifdef Q_OS_WIN
    // Built on the first call and kept, so a later change of the videos folder goes unnoticed.
    static const PlatformValues values = windows();
#else
    static const PlatformValues values = posix();
#endif
    return values;
}

QString ProgramDir()
{
    // Qt knows this path only once the application object exists.
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}
