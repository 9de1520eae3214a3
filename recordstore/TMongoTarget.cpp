/*
 * Turns the text that names a MongoDB server into settings and puts them on a store. Read sorts
 * the text into a file to open, a connection string or a plain address; a file's contents go
 * through Read again. Apply belongs after a Read that returned true, because ReadAddress fills
 * some members before its last check. HidePasswords stands apart from this and works directly on
 * the program's argument bytes.
 */
#include "recordstore/TMongoTarget.h"

#include "platform/ResStrings.h"
#include "platform/SecretFile.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbFile.h"

#include <QRegularExpression>

#include <cstring>

namespace {

// A connection string is one line; anything longer is not one.
constexpr qsizetype maxFileSize = 16384;

} // namespace

QString TMongoTarget::FromEnvironment()
{
    // A variable that is set but empty counts as not set.
    const QString value = qEnvironmentVariable("TAVI_MONGODB_URI");
    return value.isEmpty() ? QString() : value;
}

bool TMongoTarget::IsTarget(const QString& argument)
{
    return argument.startsWith(u'@') || TMongoConnectionString::IsConnectionString(argument);
}

bool TMongoTarget::Read(const QString& value, bool onCommandLine, QString* error)
{
    // "@" opens a file only for a command-line value. Contents read from a file come back with
    // onCommandLine false, so one file cannot lead to another.
    if (onCommandLine && value.startsWith(u'@'))
        return ReadFile(value.mid(1), error);
    // Set before parsing, so that the error texts below can quote the value with its password
    // hidden.
    FShown = TMongoConnectionString::Redacted(value);
    if (!TMongoConnectionString::IsConnectionString(value)) {
        if (ReadAddress(value))
            return true;
        *error = FormatText(LoadResString(rsCliMongoDbAddress), {FShown});
        return false;
    }
    QString why;
    if (!FConnection.Parse(value, &why)) {
        *error = FormatText(LoadResString(rsCliMongoDbUri), {FShown, why});
        return false;
    }
    FPasswordOnCommandLine = onCommandLine && FConnection.HasPassword;
    return true;
}

bool TMongoTarget::ReadFile(const QString& path, QString* error)
{
    QByteArray contents;
    QString why;
    switch (ReadSecretFile(path, maxFileSize, contents, why)) {
    case TSecretFileRead::Shared:
        *error = FormatText(LoadResString(rsCliMongoFileShared), {path});
        return false;
    case TSecretFileRead::Failed:
        *error = FormatText(LoadResString(rsCliMongoFileUnread), {path, why});
        return false;
    case TSecretFileRead::Read:
        break;
    }
    // Trimming drops the line end that a text file usually has. Passing false keeps a password
    // from a file from being reported as shown on the command line.
    return Read(QString::fromUtf8(contents).trimmed(), false, error);
}

// HOST[:PORT][/DATABASE] (an IPv6 host in brackets); false when the text is not such an address.
// The database name becomes part of collection names, so it holds none of the characters that
// separate or mark them.
bool TMongoTarget::ReadAddress(const QString& address)
{
    QString rest = address;
    // For "db1:27018/shop" the slash is at 9: the database is "shop", and "db1:27018" is left to
    // be split at its colon. "db1/" is refused, as its database name is empty.
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        const QString database = rest.mid(slash + 1);
        if (database.isEmpty() || database.contains(QRegularExpression(QStringLiteral("[ ./\\\"$*<>:|?]"))))
            return false;
        FDatabase = database;
        rest.truncate(slash);
    }
    QString host = rest;
    QString port;
    if (rest.startsWith(u'[')) {
        // For "[::1]:27018" the bracket closes at 4, so the host is "::1" and the port starts at
        // 6. After the bracket comes either the end or a colon with a port.
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || (close + 1 < rest.size() && rest[close + 1] != u':'))
            return false;
        host = rest.mid(1, close - 1);
        port = rest.mid(close + 2);
        if (close + 1 < rest.size() && port.isEmpty())
            return false;
    } else if (const qsizetype colon = rest.indexOf(u':'); colon >= 0) {
        // Split at the first colon, so an IPv6 host without brackets fails: "fe80::1" gives the
        // port ":1", which is not a number.
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (port.isEmpty())
            return false;
    }
    if (host.isEmpty())
        return false;
    FHost = host;
    // Without a port FPort stays 0, which tells Apply to leave the store's port alone.
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok, 10);
        if (!ok || number < 1 || number > 65535)
            return false;
        FPort = number;
    }
    return true;
}

void TMongoTarget::Apply(TDbFile& store) const
{
    // Hosts are filled only by a parsed connection string, so they tell the two forms apart. A
    // database that was not named leaves the store's own name in place.
    if (!FConnection.Hosts.isEmpty()) {
        store.SetMongoConnection(FConnection);
        if (!FConnection.Database.isEmpty())
            store.SetMongoDbName(FConnection.Database);
        return;
    }
    store.Sethost(FHost);
    if (FPort != 0)
        store.Setport(FPort);
    if (!FDatabase.isEmpty())
        store.SetMongoDbName(FDatabase);
}

void TMongoTarget::HidePasswords(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const qsizetype scheme = argument.indexOf(QLatin1String("mongodb://"), 0, Qt::CaseInsensitive);
        if (scheme < 0)
            continue;
        const QString redacted = TMongoConnectionString::Redacted(argument.mid(scheme));
        if (redacted == argument.mid(scheme))
            continue;
        // The stars cover the argument's bytes from the password on; it keeps its length.
        const qsizetype colon = argument.indexOf(u':', scheme + 10);
        const qsizetype start = QStringView(argument).left(colon + 1).toLocal8Bit().size();
        // The last "@" before the first slash ends the password; one after that slash, in the
        // database or the options, is passed over. Without a slash the search starts at the end of
        // the argument.
        const qsizetype at = argument.lastIndexOf(
            u'@', argument.indexOf(u'/', scheme + 10) < 0 ? -1 : argument.indexOf(u'/', scheme + 10) - 1);
        const qsizetype end = QStringView(argument).left(at).toLocal8Bit().size();
        for (qsizetype b = start; b < end && b < static_cast<qsizetype>(std::strlen(argv[i])); ++b)
            argv[i][b] = '*';
    }
}
