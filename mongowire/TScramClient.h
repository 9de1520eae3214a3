#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// The client's side of one SCRAM conversation (SCRAM-SHA-1 or SCRAM-SHA-256, without channel
// binding) in the form MongoDB runs it: for SHA-1 the password is first the hex MD5 of
// "USER:mongo:PASSWORD", as the server stores it. The last step checks the server's signature, so
// that a server that does not know the password (one that only pretends to be the server) is
// refused. Each step gives false with `error` when the server's message is wrong.
class TScramClient final
{
public:
    // `nonce` empty: a random one.
    TScramClient(bool sha256, const QString& user, const QString& password, const QByteArray& nonce = {});

    QString Mechanism() const;
    // "n,,n=USER,r=NONCE".
    QByteArray ClientFirst() const;
    // The answer to the server's first message: the proof of the password.
    bool ClientFinal(const QByteArray& serverFirst, QByteArray& clientFinal, QString* error);
    // True when the server's last message carries the signature only a server knowing the password
    // can make.
    bool CheckServerFinal(const QByteArray& serverFinal, QString* error) const;

    // Bounds of the server's iteration count: below it the stored key is weak, above it the
    // key derivation would hold the client for as long as the server likes.
    static constexpr int MinIterations = 4096;
    static constexpr int MaxIterations = 1000000;

private:
    QByteArray Hmac(const QByteArray& key, const QByteArray& message) const;
    QByteArray Hash(const QByteArray& data) const;

    QCryptographicHash::Algorithm FAlgorithm;
    QByteArray FPassword;
    QByteArray FClientFirstBare;
    QByteArray FNonce;
    QByteArray FServerSignature;
};
