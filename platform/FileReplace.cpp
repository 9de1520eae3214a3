/*
 * Saves a file by writing a randomly named copy in the same folder, syncing it and renaming it
 * over the target. The order matters: the rename comes only after the bytes are known to be on
 * disk, and old copies are cleared only after the rename. Each failure before that removes the new
 * copy and leaves the target untouched. If no copy can be created, an existing file is overwritten
 * in place, with its old bytes held in memory for restoring.
 */
#include "platform/FileReplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr qsizetype RandomLength = 6;
const qsizetype markLength = qsizetype(std::strlen(TemporaryCopyMark));

bool syncToDisk(QFileDevice& file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#elif defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
    return ::fdatasync(file.handle()) == 0; // the data and the size; times need not wait
#else
    return ::fsync(file.handle()) == 0;
#endif
}

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Left uninitialised because the loop below sets each character.
    QString text(RandomLength, Qt::Uninitialized);
    // The bound is exclusive and leaves out the terminating zero, so the index runs from 0 to 61.
    for (QChar& c : text)
        c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return text;
}

bool isTemporaryCopyOf(const QString& name, const QString& base)
{
    // The exact length is checked first, so a longer name that merely starts the same way is not
    // taken for a copy and deleted.
    if (name.size() != base.size() + markLength + RandomLength || !name.startsWith(base) ||
        QStringView(name).mid(base.size(), markLength) != QLatin1String(TemporaryCopyMark))
        return false;
    for (const QChar c : QStringView(name).right(RandomLength)) {
        // isLetterOrNumber also accepts letters of other scripts, which randomLetters does not
        // produce.
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

void removeStaleCopies(const QFileInfo& target)
{
    const QString base = target.fileName();
    // Compared in UTC, so a change of the local clock for summer time cannot make a fresh copy
    // look old.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QDir dir = target.absoluteDir();
    // Names only: a copy's name tells it apart, so only copies are looked at more closely.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QString path = dir.filePath(name);
        if (isTemporaryCopyOf(name, base) && QFileInfo(path).lastModified().toUTC() < settled)
            QFile::remove(path);
    }
}

// The fallback where no copy can be made beside the file. Overwriting before cutting the file to
// its new length keeps most of the previous bytes in place until the new ones are there.
bool overwriteInPlace(const QString& target, const QByteArray& bytes, QString* reason)
{
    QFile file(target);
    QByteArray previous;
    // ExistingOnly keeps this path from creating a file, and Unbuffered makes a write error show
    // at the write itself.
    if (file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        previous = file.readAll();
    // Nothing is overwritten unless the previous contents were read without error, since they are
    // the only way back.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    if (file.seek(0) && file.write(bytes) == bytes.size() && file.resize(bytes.size())) {
        if (syncToDisk(file))
            return true;
        *reason = qt_error_string(errno);
    } else {
        *reason = file.errorString();
    }
    // The previous contents fitted before, so they fit again.
    file.unsetError();
    // The cut comes after the old bytes are back, removing whatever a longer new text left behind
    // them. The result stays false even when the restoring works.
    if (file.seek(0) && file.write(previous) == previous.size())
        file.resize(previous.size());
    syncToDisk(file);
    return false;
}

} // namespace

bool ReplaceFileContents(const QString& fileName, const QByteArray& bytes, QString* reason)
{
    QString unused;
    if (!reason)
        reason = &unused;
    QString targetName = fileName;
    // Renaming onto the link itself would replace the link with a plain file, so the file it leads
    // to becomes the target.
    if (const QFileInfo link(fileName); link.isSymLink()) {
        const QString resolved = link.canonicalFilePath();
        // The canonical path is empty when the link's target does not exist; the link's own text
        // then says where to create the file.
        targetName = resolved.isEmpty() ? link.symLinkTarget() : resolved;
    }
    const QFileInfo target(targetName);

    QFile copy;
    // NewOnly fails on a name already taken, which earns another try with new letters. A failure
    // where no such file exists has another cause, such as a read-only folder, and ends the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        copy.setFileName(target.absolutePath() + u'/' + target.fileName() + QLatin1String(TemporaryCopyMark) +
                         randomLetters());
        if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !copy.exists())
            break;
    }
    if (!copy.isOpen()) {
        // Only an existing regular file can be overwritten in place; for a new file the failed
        // creation is the answer.
        if (target.isFile())
            return overwriteInPlace(targetName, bytes, reason);
        *reason = copy.errorString();
        return false;
    }
    // Done before the contents are written, so that they do not stand under wider default
    // permissions in the meantime.
    if (target.exists())
        copy.setPermissions(target.permissions());

    // Written into the buffer is not written: the flush and the sync are where a full disk shows.
    QString failure;
    if (copy.write(bytes) != bytes.size() || !copy.flush())
        failure = copy.errorString();
    else if (!syncToDisk(copy))
        failure = qt_error_string(errno);
    // Closed before the rename, and its error checked, because closing can still report a failure.
    copy.close();
    if (failure.isEmpty() && copy.error() != QFileDevice::NoError)
        failure = copy.errorString();
    if (!failure.isEmpty()) {
        *reason = failure;
        copy.remove();
        return false;
    }
    std::error_code renamed;
    // The copy is in the target's own folder, so the rename stays within one directory and needs
    // no copying of data.
    std::filesystem::rename(nativePath(copy.fileName()), nativePath(targetName), renamed);
    if (renamed) {
        *reason = QString::fromStdString(renamed.message());
        copy.remove();
        return false;
    }
    removeStaleCopies(target);
    return true;
}
