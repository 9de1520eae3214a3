#include "engine/output/TOutputSetAside.h"

#include "engine/output/TProcessJournal.h"
#include "platform/FileMoves.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int NameAttempts = 16;

} // namespace

TOutputSetAside::~TOutputSetAside()
{
    Release();
}

TOutputClaim::TResult TOutputSetAside::Claim(const QString& output, QString* refusal)
{
    Release(); // a claim left over from an earlier file is never carried into this one
    QString reason;
    const TOutputClaim::TResult result = FClaim.Claim(output, &reason);
    switch (result) {
    case TOutputClaim::TResult::Claimed:
        break;
    case TOutputClaim::TResult::Busy:
        *refusal = LoadResString(rsOutputBeingConverted);
        break;
    case TOutputClaim::TResult::Failed:
        *refusal =
            FormatText(LoadResString(rsOutputNotClaimed), {TOutputClaim::ClaimPathFor(output), reason});
        break;
    }
    return result;
}

bool TOutputSetAside::SetAside(QString* refusal)
{
    Restore(); // a guard left over from an earlier pass is never carried into this one
    const QString output = FClaim.Output();
    if (!FClaim.Held() || !FJournal) {
        *refusal = LoadResString(rsEncodeFailed);
        return false;
    }
    const QFileInfo info(output);
    const bool exists = info.exists() || info.isSymLink();
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString aside = exists ? info.absolutePath() + u'/' + TOutputClaim::NewAsideName() : QString();
        // Written down first: a program that ends right after the move still finds the file.
        QString reason;
        if (!FClaim.Guard(aside, &reason)) {
            FClaim.Settled();
            *refusal =
                FormatText(LoadResString(rsOutputNotGuarded), {TOutputClaim::ClaimPathFor(output), reason});
            return false;
        }
        if (!FJournal->Record(output, aside, &reason)) {
            FClaim.Settled();
            *refusal = FormatText(LoadResString(rsOutputNotGuarded), {FJournal->FileName(), reason});
            return false;
        }
        if (!exists || RenameNoReplace(output, aside)) {
            FOutput = output;
            FAside = aside;
            return true;
        }
        FJournal->Settled(output);
        if (!QFileInfo::exists(aside))
            break; // not a name taken by another file: the move itself failed
    }
    // Guarding nothing is better than removing, after a pass that never wrote, the file that could
    // not be moved.
    FClaim.Settled();
    return true;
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
    if (FAside.isEmpty()) {
        if (!QFile::remove(FOutput) && QFileInfo(FOutput).isFile()) {
            FOutput.clear(); // still written down: a later claim or start removes it
            return;
        }
    } else if (!RenameReplacing(FAside, FOutput)) { // replaces the partial file in the same step
        IUserPrompts::Current().ShowMessage(
            nullptr, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
            FormatText(LoadResString(rsEarlierOutputNotMovedBack), {FOutput, FAside}));
        FOutput.clear();
        FAside.clear();
        return;
    }
    Settled();
}

void TOutputSetAside::Release()
{
    Restore();
    FClaim.Release();
}

void TOutputSetAside::Settled()
{
    // The claim first: once it says settled, no one puts anything back, whatever the journal says.
    FClaim.Settled();
    if (FJournal)
        FJournal->Settled(FOutput);
    FOutput.clear();
    FAside.clear();
}
