#include "engine/output/TOutputClaim.h"

#include "platform/FileMoves.h"
#include "json/JsonValue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

namespace {

const QString AsideKey = QStringLiteral("Aside");
const QString HostKey = QStringLiteral("Host");
const QString PidKey = QStringLiteral("Pid");
const QString BootKey = QStringLiteral("Boot");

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

TOutputClaim::TResult TOutputClaim::Claim(const QString& output, QString* reason)
{
    Release();
    switch (FFile.Lock(ClaimPathFor(output), TLockedFile::TOpen::Create, reason)) {
    case TLockedFile::TResult::Held:
        break;
    case TLockedFile::TResult::Busy:
        return TResult::Busy;
    case TLockedFile::TResult::Missing:
    case TLockedFile::TResult::Failed:
        return TResult::Failed;
    }
    FOutput = output;
    FSettled = true;
    FPutBack = false;
    const QByteArray content = FFile.Read();
    if (!content.trimmed().isEmpty() && !PutRight(content, reason)) {
        FFile.Release(false); // left as it says for a later try
        FOutput.clear();
        return TResult::Failed;
    }
    return TResult::Claimed;
}

// An earlier holder let go without settling: its partial file goes and the earlier file comes back.
bool TOutputClaim::PutRight(const QByteArray& content, QString* reason)
{
    const JsonValue state = JsonValue::parse(content);
    const QString aside = state.isObject() ? state.member(AsideKey).asString() : QString();
    if (!state.isObject()) {
        // Cut short while it was written, before anything moved.
    } else if (aside.isEmpty()) {
        if (QFileInfo(FOutput).isFile() && !QFile::remove(FOutput)) {
            if (reason)
                *reason = QFile(FOutput).errorString();
            return false;
        }
    } else if (QFileInfo::exists(aside)) {
        if (!RenameReplacing(aside, FOutput)) {
            if (reason)
                *reason = qt_error_string(errno);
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
    state.setMember(AsideKey, JsonValue::makeString(aside));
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
