/*
 * Finds names that lost bytes in conversion by listing the folder and comparing each entry both as
 * bytes and as text. Only path parts holding the replacement character cost a folder listing.
 */
#include "platform/FileNameText.h"

#include <QFile>
#include <QStringList>

#ifndef Q_OS_WIN
#include <dirent.h>
#endif

namespace {

constexpr QChar Replacement(0xFFFD);

#ifndef Q_OS_WIN
// Whether `folder` holds an entry that reads as `name` but is spelt by other bytes.
bool holdsEntryLostInText(const QString& folder, const QString& name)
{
    const QByteArray spelt = QFile::encodeName(name);
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be listed gives no evidence of a lost name, so the path passes.
    if (!dir)
        return false;
    bool lost = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        // A name that really contains the replacement character encodes to these same bytes and is
        // not lost.
        if (bytes != spelt && QFile::decodeName(bytes) == name) {
            lost = true;
            break;
        }
    }
    ::closedir(dir);
    return lost;
}
#endif

} // namespace

bool FileNameSurvivesText(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true; // names are UTF-16 there, as the text is
#else
    if (!path.contains(Replacement))
        return true;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts.at(i).contains(Replacement))
            continue;
        // In "/a/x", part 2 is looked up in "/a" and part 1 in "/"; part 0 of a relative path in
        // ".".
        QString folder = parts.mid(0, i).join(u'/');
        if (folder.isEmpty())
            folder = i == 0 ? QStringLiteral(".") : QStringLiteral("/");
        if (holdsEntryLostInText(folder, parts.at(i)))
            return false;
    }
    return true;
#endif
}
