#pragma once

#include <QList>
#include <QString>

// A MongoDB connection string as deployments hand them out:
// mongodb://[USER[:PASSWORD]@]HOST[:PORT][,HOST[:PORT]...][/DATABASE][?OPTIONS]. The user and the
// password are percent-decoded; an option this client does not know is refused rather than left
// out, since leaving out tls or replicaSet would connect in a way the person did not ask for.
class TMongoConnectionString final
{
public:
    enum class TMechanism
    {
        None,
        ScramSha1,
        ScramSha256,
    };
    struct THost
    {
        QString Name;
        quint16 Port = 27017;
    };

    static constexpr int DefaultServerSelectionTimeoutMs = 30000;

    // True when `text` is meant as a connection string (it has the scheme) rather than HOST[:PORT].
    static bool IsConnectionString(const QString& text);
    // False with `error` (a text for the person) when `text` is not a connection string this
    // client can use.
    bool Parse(const QString& text, QString* error);
    // `text` with its password replaced by stars, for messages: a password is never shown.
    static QString Redacted(const QString& text);

    QList<THost> Hosts;
    QString User;
    QString Password;
    bool HasPassword = false;
    // Empty when the string names none.
    QString Database;
    // Where the user is defined: authSource, else the database, else "admin".
    QString AuthSource() const;
    TMechanism Mechanism = TMechanism::None;
    bool Tls = false;
    QString TlsCAFile;
    bool TlsAllowInvalidCertificates = false;
    QString ReplicaSet;
    // 0: the client's own bound.
    int ConnectTimeoutMs = 0;
    int ServerSelectionTimeoutMs = DefaultServerSelectionTimeoutMs;

private:
    bool ParseHosts(const QString& text, QString* error);
    static bool IsKnownOption(const QString& name);
    bool ParseOption(const QString& name, const QString& value, QString* error);
    QString FAuthSource;
};
