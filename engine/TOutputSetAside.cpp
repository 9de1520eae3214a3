#include "engine/TOutputSetAside.h"

#include "engine/TSetAsideJournal.h"
#include "platform/FileMoves.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

constexpr int NameAttempts = 16;

// A hidden name in `folder`: short, so that it fits wherever the output's own name fits.
QString asideName(const QString& folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = folder + QStringLiteral("/.tavi-");
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)]);
    return name;
}

} // namespace

TOutputSetAside::~TOutputSetAside()
{
    Restore();
}

bool TOutputSetAside::SetAside(const QString& output)
{
    Restore(); // a guard left over from an earlier pass is never carried into this one
    const QFileInfo info(output);
    if (!info.exists() && !info.isSymLink()) {
        FOutput = output;
        if (FJournal)
            FJournal->Record(output, QString());
        return true;
    }
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString aside = asideName(info.absolutePath());
        // Written down first: a program that ends right after the move still finds the file.
        if (FJournal)
            FJournal->Record(output, aside);
        if (RenameNoReplace(output, aside)) {
            FOutput = output;
            FAside = aside;
            return true;
        }
        if (FJournal)
            FJournal->Settled(output);
        if (!QFileInfo::exists(aside))
            break; // not a name taken by another file: the move itself failed
    }
    // Guarding nothing is better than removing, after a pass that never wrote, the file that could
    // not be moved.
    return false;
}

void TOutputSetAside::Commit()
{
    if (!FAside.isEmpty())
        QFile::remove(FAside);
    Settled();
}

void TOutputSetAside::Restore()
{
    if (FOutput.isEmpty())
        return;
    if (FAside.isEmpty())
        QFile::remove(FOutput);
    else
        RenameReplacing(FAside, FOutput); // replaces the partial file in the same step
    Settled();
}

void TOutputSetAside::Settled()
{
    if (FJournal && !FOutput.isEmpty())
        FJournal->Settled(FOutput);
    FOutput.clear();
    FAside.clear();
}
