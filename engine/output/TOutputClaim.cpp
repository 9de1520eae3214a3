#include "engine/output/TOutputClaim.h"

#include "platform/FileMoves.h"
#include "platform/ResStrings.h"
#include "json/JsonValue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>

namespace {

const QString AsideKey = QStringLiteral("Aside");
const QString OutputKey = QStringLiteral("Output");
const QString HostKey = QStringLiteral("Host");
const QString PidKey = QStringLiteral("Pid");
const QString BootKey = QStringLiteral("Boot");

// A claim this program writes is a few hundred bytes; anything far larger was not written by it.
constexpr qsizetype ClaimReadLimit = 4096;

constexpr char AsideLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int AsideLetterCount = 8;
const QString AsidePrefix = QStringLiteral(".tavi-");

void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

} // namespace

QString TOutputClaim::ClaimPathFor(const QString& output)
{
    // Named after the file name alone, so that every path to the folder (a link, a mount) meets the
    // same claim; hashed, so that it fits wherever the output's own name fits.
    const QFileInfo info(output);
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(info.fileName()), QCryptographicHash::Sha256).toHex();
    return info.absolutePath() + QStringLiteral("/.tavi-claim-") + QString::fromLatin1(hash.left(16));
}

QString TOutputClaim::NewAsideName()
{
    QString name = AsidePrefix;
    for (int i = 0; i < AsideLetterCount; ++i)
        name += QLatin1Char(AsideLetters[QRandomGenerator::global()->bounded(int(sizeof AsideLetters) - 1)]);
    return name;
}

bool TOutputClaim::IsAsideName(const QString& name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(AsidePrefix) + QStringLiteral("[a-z0-9]{%1}").arg(AsideLetterCount)));
    return pattern.match(name).hasMatch();
}

TOutputClaim::TResult TOutputClaim::Claim(const QString& output, QString* reason)
{
    Release();
    switch (FFile.Lock(ClaimPathFor(output), TLockedFile::TOpen::Create, reason)) {
    case TLockedFile::TResult::Held:
        break;
    case TLockedFile::TResult::Busy:
        return TResult::Busy;
    case TLockedFile::TResult::Foreign:
        setReason(reason, LoadResString(rsClaimNotOwnFile));
        return TResult::Failed;
    case TLockedFile::TResult::Missing:
    case TLockedFile::TResult::Failed:
        return TResult::Failed;
    }
    FOutput = output;
    FSettled = true;
    FPutBack = false;
    bool whole = true;
    const QByteArray content = FFile.Read(ClaimReadLimit, &whole);
    if (!whole)
        setReason(reason, LoadResString(rsClaimTooLarge));
    if (!whole || (!content.trimmed().isEmpty() && !PutRight(content, reason))) {
        FFile.Release(false); // left as it says for a later try
        FOutput.clear();
        return TResult::Failed;
    }
    return TResult::Claimed;
}

// An earlier holder let go without settling: the earlier file it set aside comes back over its
// partial one. Whoever can write to the folder can write a claim too, so what it says is taken only
// when it names this output and one of this program's set-aside names beside it; anything else
// leaves every file as it is, the claim included, for the user to look at.
bool TOutputClaim::PutRight(const QByteArray& content, QString* reason)
{
    const QFileInfo output(FOutput);
    const JsonValue state = JsonValue::parse(content);
    const QString name = state.member(AsideKey).asString();
    if (!state.isObject() || !state.member(AsideKey).isString() ||
        state.member(OutputKey).asString() != output.fileName() || (!name.isEmpty() && !IsAsideName(name))) {
        setReason(reason, LoadResString(rsClaimDamaged));
        return false;
    }
    // No earlier file: what is at the output now is the ended holder's partial one or a file put there
    // since; either way the pass that follows guards it, so it stays.
    if (name.isEmpty())
        return Settled();
    const QFileInfo aside(output.absolutePath() + u'/' + name);
    if (aside.isSymLink() || (aside.exists() && !aside.isFile())) {
        setReason(reason, LoadResString(rsClaimDamaged));
        return false;
    }
    if (aside.exists()) {
        if (!RenameReplacing(aside.filePath(), FOutput)) {
            setReason(reason, qt_error_string(errno));
            return false;
        }
        FPutBack = true;
    }
    // An aside that is gone was never moved or was settled already: the output stays.
    return Settled();
}

bool TOutputClaim::Guard(const QString& aside, QString* reason)
{
    JsonValue state = JsonValue::makeObject();
    // Bare names: another machine may mount the folder elsewhere, and a later holder looks only in
    // the output's own folder.
    state.setMember(OutputKey, JsonValue::makeString(QFileInfo(FOutput).fileName()));
    state.setMember(AsideKey,
                    JsonValue::makeString(aside.isEmpty() ? QString() : QFileInfo(aside).fileName()));
    state.setMember(HostKey, JsonValue::makeString(QSysInfo::machineHostName()));
    state.setMember(PidKey, JsonValue::makeInt(CurrentProcessId()));
    state.setMember(BootKey, JsonValue::makeString(CurrentBootId()));
    FSettled = false; // also when the write fails part way: what it holds may still say so
    return FFile.Write(state.toJsonText().toUtf8(), reason);
}

bool TOutputClaim::Settled()
{
    if (!FFile.Held())
        return false;
    FSettled = FFile.Write(QByteArray());
    return FSettled;
}

void TOutputClaim::Release()
{
    FFile.Release(FSettled);
    FOutput.clear();
    FSettled = true;
}
