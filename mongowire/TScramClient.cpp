/*
 * Computes the client's messages of a SCRAM login and verifies the server's closing one. The
 * constructor prepares the password and the bare first message; ClientFirst, ClientFinal and
 * CheckServerFinal then follow in that order. ClientFinal leaves the signature it expects in
 * FServerSignature for CheckServerFinal to compare. An object serves one conversation, since its
 * nonce is fixed at construction.
 */
#include "mongowire/TScramClient.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

// "=" and "," would end the attribute: RFC 5802 writes them as =3D and =2C.
QByteArray saslName(const QString& user)
{
    QByteArray name = user.toUtf8();
    // "=" must go first, or the "=" of a fresh "=2C" would be escaped again: "a,b" would end as
    // "a=3D2Cb".
    name.replace("=", "=3D");
    name.replace(",", "=2C");
    return name;
}

QByteArray randomNonce()
{
    // 24 bytes fill six whole 32-bit words and give 32 base64 characters without padding; base64
    // has no comma that could end the attribute.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toBase64();
}

// The attribute `name` of a SCRAM message ("r=...,s=...,i=..."), or nothing.
QByteArray attribute(const QByteArray& message, char name)
{
    for (const QByteArray& part : message.split(',')) {
        if (part.size() >= 2 && part[0] == name && part[1] == '=')
            return part.mid(2);
    }
    return {};
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

TScramClient::TScramClient(bool sha256, const QString& user, const QString& password, const QByteArray& nonce)
    : FAlgorithm(sha256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1),
      FNonce(nonce.isEmpty() ? randomNonce() : nonce)
{
    if (sha256) {
        // SASLprep's mapping of compatibility characters; passwords in practice are otherwise unchanged.
        FPassword = password.normalized(QString::NormalizationForm_KC).toUtf8();
    } else {
        FPassword = QCryptographicHash::hash((user + QStringLiteral(":mongo:") + password).toUtf8(),
                                             QCryptographicHash::Md5)
                        .toHex();
    }
    FClientFirstBare = "n=" + saslName(user) + ",r=" + FNonce;
}

QString TScramClient::Mechanism() const
{
    return FAlgorithm == QCryptographicHash::Sha256 ? QStringLiteral("SCRAM-SHA-256")
                                                    : QStringLiteral("SCRAM-SHA-1");
}

QByteArray TScramClient::ClientFirst() const
{
    return "n,," + FClientFirstBare;
}

QByteArray TScramClient::Hmac(const QByteArray& key, const QByteArray& message) const
{
    return QMessageAuthenticationCode::hash(message, key, FAlgorithm);
}

QByteArray TScramClient::Hash(const QByteArray& data) const
{
    return QCryptographicHash::hash(data, FAlgorithm);
}

bool TScramClient::ClientFinal(const QByteArray& serverFirst, QByteArray& clientFinal, QString* error)
{
    const QByteArray nonce = attribute(serverFirst, 'r');
    const QByteArray salt = QByteArray::fromBase64(attribute(serverFirst, 's'));
    bool ok = false;
    const int iterations = attribute(serverFirst, 'i').toInt(&ok);
    // The server must extend the client's nonce: after "abc", "abcXYZ" is accepted, but "abc" and
    // "xyz" are refused.
    if (serverFirst.startsWith("m=") || !nonce.startsWith(FNonce) || nonce.size() == FNonce.size() ||
        salt.isEmpty() || !ok)
        return fail(error, LoadResString(rsMongoScramBadMessage));
    // Checked before the derivation, whose cost grows with the count.
    if (iterations < MinIterations || iterations > MaxIterations)
        return fail(error, FormatText(LoadResString(rsMongoScramIterations), {QString::number(iterations)}));
    const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(FAlgorithm, FPassword, salt, iterations,
                                                                 QCryptographicHash::hashLength(FAlgorithm));
    const QByteArray clientKey = Hmac(salted, "Client Key");
    const QByteArray withoutProof = "c=biws,r=" + nonce;
    // Both sides sign these exact bytes, so the server's message goes in as received, not rebuilt
    // from its attributes.
    const QByteArray authMessage = FClientFirstBare + ',' + serverFirst + ',' + withoutProof;
    const QByteArray signature = Hmac(Hash(clientKey), authMessage);
    // The server can compute the same signature from its stored hash of the client key, undo the
    // XOR and check the key it gets.
    QByteArray proof = clientKey;
    for (qsizetype i = 0; i < proof.size(); ++i)
        proof[i] = static_cast<char>(proof[i] ^ signature[i]);
    FServerSignature = Hmac(Hmac(salted, "Server Key"), authMessage);
    clientFinal = withoutProof + ",p=" + proof.toBase64();
    return true;
}

bool TScramClient::CheckServerFinal(const QByteArray& serverFinal, QString* error) const
{
    if (const QByteArray refusal = attribute(serverFinal, 'e'); !refusal.isEmpty())
        return fail(error, QString::fromUtf8(refusal));
    const QByteArray signature = QByteArray::fromBase64(attribute(serverFinal, 'v'));
    // Before ClientFinal has succeeded the expected signature is empty and would equal a missing
    // "v" attribute, hence the separate test.
    if (FServerSignature.isEmpty() || signature != FServerSignature)
        return fail(error, LoadResString(rsMongoScramServerSignature));
    return true;
}
