#include "recordstore/TSaveLock.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

// The folder the file's bytes live in: through a symbolic link, the folder of the file it names.
QString folderOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString target = info.isSymLink() ? info.symLinkTarget() : QString();
    return QFileInfo(target.isEmpty() ? info.absoluteFilePath() : target).absolutePath();
}

} // namespace

TSaveLock::TSaveLock(const QString& fileName, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    FFolder.emplace(folderOf(fileName), waitMs);
    if (FFolder->Busy()) {
        FBusy = true;
        return;
    }
    // With the folder held, only a program that locks the file alone (an older save of ours) can
    // be in the middle of a save of it.
    FFile.emplace(fileName, static_cast<int>(qMax<qint64>(0, deadline.remainingTime())));
    FBusy = FFile->Busy();
}
