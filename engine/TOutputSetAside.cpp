#include "engine/TOutputSetAside.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace {

// Replaces `to` by `from` in one step (the placeholder made by QTemporaryFile is overwritten).
bool renameOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    return !error;
}

} // namespace

TOutputSetAside::~TOutputSetAside()
{
    Restore();
}

bool TOutputSetAside::SetAside(const QString& output)
{
    Restore(); // a guard left over from an earlier pass is never carried into this one
    FOutput = output;
    const QFileInfo info(output);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A hidden name beside the file keeps the move on one file system and out of the user's sight;
    // QTemporaryFile reserves it so that no other file can be in the way.
    QTemporaryFile placeholder(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                               QStringLiteral(".XXXXXX"));
    placeholder.setAutoRemove(false);
    QString aside;
    if (placeholder.open()) {
        aside = placeholder.fileName();
        placeholder.close();
        if (!renameOver(output, aside)) {
            QFile::remove(aside);
            aside.clear();
        }
    }
    if (aside.isEmpty()) {
        // Guarding nothing is better than removing, after a pass that never wrote, the file that
        // could not be moved.
        FOutput.clear();
        return false;
    }
    FAside = aside;
    return true;
}

void TOutputSetAside::Commit()
{
    if (!FAside.isEmpty())
        QFile::remove(FAside);
    FOutput.clear();
    FAside.clear();
}

void TOutputSetAside::Restore()
{
    if (FOutput.isEmpty())
        return;
    if (FAside.isEmpty())
        QFile::remove(FOutput);
    else
        renameOver(FAside, FOutput); // replaces the partial file in the same step
    FOutput.clear();
    FAside.clear();
}
