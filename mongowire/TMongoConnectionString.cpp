#include "mongowire/TMongoConnectionString.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QRegularExpression>

namespace {

const QString scheme = QStringLiteral("mongodb://");

// Returns false so that a caller can report and leave in one statement; error may be null when the
// text is not wanted.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Percent-decoding that refuses what is not an escape: a stray "%" most likely means a password
// that was pasted unescaped, and guessing would send another password than the one written.
bool percentDecode(const QString& text, QString& decoded)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        bool ok = false;
        const int value = utf8.mid(i + 1, 2).toInt(&ok, 16);
        // The second test refuses an escape cut short at the end: "%4" would otherwise pass as the
        // number 4. "%41" gives "A".
        if (!ok || i + 2 >= utf8.size())
            return false;
        bytes += static_cast<char>(value);
        i += 2;
    }
    // Decoded as UTF-8 only once all bytes are there, because one character may take several
    // escapes: %C3%A9 is a single letter.
    decoded = QString::fromUtf8(bytes);
    return true;
}

bool parseBool(const QString& value, bool& out)
{
    if (value == QLatin1String("true"))
        out = true;
    else if (value == QLatin1String("false"))
        out = false;
    else
        return false;
    return true;
}

bool parseMs(const QString& value, int& out)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    // Zero is refused along with negative and unreadable numbers, and out then keeps its former
    // value.
    if (!ok || number < 1)
        return false;
    out = number;
    return true;
}

} // namespace

bool TMongoConnectionString::IsConnectionString(const QString& text)
{
    return text.startsWith(scheme, Qt::CaseInsensitive);
}

QString TMongoConnectionString::AuthSource() const
{
    // An authSource option wins over the database named in the text, and "admin" serves when
    // neither is given.
    if (!FAuthSource.isEmpty())
        return FAuthSource;
    return Database.isEmpty() ? QStringLiteral("admin") : Database;
}

QString TMongoConnectionString::Redacted(const QString& text)
{
    if (!IsConnectionString(text))
        return text;
    const qsizetype start = scheme.size();
    qsizetype end = text.indexOf(u'/', start);
    if (end < 0)
        end = text.size();
    // The last "@" before the path ends the login, so a password with an unescaped "@" is masked
    // up to its end.
    const qsizetype at = text.lastIndexOf(u'@', end - 1);
    if (at < start)
        return text;
    const qsizetype colon = text.indexOf(u':', start);
    // A colon behind the "@" belongs to a port, so there is no password to mask.
    if (colon < 0 || colon > at)
        return text;
    return text.left(colon + 1) + QStringLiteral("*****") + text.mid(at);
}

bool TMongoConnectionString::Parse(const QString& text, QString* error)
{
    *this = TMongoConnectionString();
    if (!IsConnectionString(text))
        return fail(error, FormatText(LoadResString(rsMongoUriBadHost), {text}));
    QString rest = text.mid(scheme.size());
    QString options;
    // The options go first, since a value such as a file path may hold a "/" that would otherwise
    // be taken for the start of the database.
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        options = rest.mid(question + 1);
        rest.truncate(question);
    }
    QString authority = rest;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        authority = rest.left(slash);
        if (!percentDecode(rest.mid(slash + 1), Database))
            return fail(error, LoadResString(rsMongoUriBadEscape));
        // The name becomes part of collection names: nothing that separates or marks them.
        if (Database.contains(QRegularExpression(QStringLiteral("[ ./\\\\\"$*<>:|?\\x00]"))))
            return fail(error, FormatText(LoadResString(rsMongoUriBadDatabase), {Database}));
    }
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(u':');
        // "u:@host" has an empty password, which is not the same as "u@host" with none; the last
        // check of this method refuses only the second.
        HasPassword = colon >= 0;
        // Without a colon the index is -1, for which left() gives the whole text, the user name.
        if (!percentDecode(userInfo.left(colon), User) ||
            (HasPassword && !percentDecode(userInfo.mid(colon + 1), Password)))
            return fail(error, LoadResString(rsMongoUriBadEscape));
        if (User.isEmpty())
            return fail(error, LoadResString(rsMongoUriNoUser));
    }
    if (!ParseHosts(authority, error))
        return false;
    // Tells a written tls=false from the default, so that the options implying TLS do not override
    // an explicit choice.
    bool tlsGiven = false;
    QStringList unknown;
    for (const QString& pair : options.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        QString name;
        QString value;
        if (equals < 0 || !percentDecode(pair.left(equals), name) ||
            !percentDecode(pair.mid(equals + 1), value))
            return fail(error, FormatText(LoadResString(rsMongoUriBadValue), {pair, QString()}));
        if (!IsKnownOption(name)) {
            // Collected rather than refused at once, so that one message can name them all.
            unknown << name;
            continue;
        }
        if (!ParseOption(name, value, error))
            return false;
        tlsGiven = tlsGiven || name.compare(QLatin1String("tls"), Qt::CaseInsensitive) == 0;
    }
    if (!unknown.isEmpty())
        return fail(error,
                    FormatText(LoadResString(rsMongoUriUnknownOption), {unknown.join(QStringLiteral(", "))}));
    // Naming a certificate file or allowing invalid ones only means something over TLS.
    if (!tlsGiven && (!TlsCAFile.isEmpty() || TlsAllowInvalidCertificates))
        Tls = true;
    // Waits until all options are read, as the mechanism comes after the login in the text.
    if (Mechanism != TMechanism::None && User.isEmpty())
        return fail(error, LoadResString(rsMongoUriNoUser));
    if (!User.isEmpty() && !HasPassword)
        return fail(error, FormatText(LoadResString(rsMongoUriUserWithoutPassword), {User}));
    return true;
}

bool TMongoConnectionString::ParseHosts(const QString& text, QString* error)
{
    // Empty items are kept by the split, so "a,,b" or a text without hosts fails the name check
    // below; success means at least one host.
    for (const QString& item : text.split(u',')) {
        THost host;
        QString port;
        // Brackets keep the colons of an IPv6 address apart from that of the port: "[::1]:27018"
        // has its bracket at 4, so the name is "::1" and the port starts at 6.
        if (item.startsWith(u'[')) {
            const qsizetype close = item.indexOf(u']');
            if (close < 0 || (close + 1 < item.size() && item[close + 1] != u':'))
                return fail(error, FormatText(LoadResString(rsMongoUriBadHost), {item}));
            host.Name = item.mid(1, close - 1);
            if (close + 1 < item.size())
                port = item.mid(close + 2);
            if (close + 1 < item.size() && port.isEmpty())
                return fail(error, FormatText(LoadResString(rsMongoUriBadHost), {item}));
        } else if (const qsizetype colon = item.indexOf(u':'); colon >= 0) {
            // Splits at the first colon, so an IPv6 address without brackets fails: "fe80::1"
            // would have the port ":1".
            host.Name = item.left(colon);
            port = item.mid(colon + 1);
            if (port.isEmpty())
                return fail(error, FormatText(LoadResString(rsMongoUriBadHost), {item}));
        } else {
            host.Name = item;
        }
        // Host names are not percent-decoded, so an escape in one is refused instead of being
        // taken literally.
        if (host.Name.isEmpty() || host.Name.contains(u'%') || host.Name.contains(u'/'))
            return fail(error, FormatText(LoadResString(rsMongoUriBadHost), {item}));
        // Without a port the host keeps the default of THost.
        if (!port.isEmpty()) {
            bool ok = false;
            const int number = port.toInt(&ok, 10);
            if (!ok || number < 1 || number > 65535)
                return fail(error, FormatText(LoadResString(rsMongoUriBadHost), {item}));
            host.Port = static_cast<quint16>(number);
        }
        Hosts << host;
    }
    return true;
}

bool TMongoConnectionString::IsKnownOption(const QString& name)
{
    // Must match the branches of ParseOption: a name listed here without a branch there would be
    // accepted and have no effect.
    static const QStringList known = {
        QStringLiteral("authSource"),
        QStringLiteral("authMechanism"),
        QStringLiteral("tls"),
        QStringLiteral("tlsCAFile"),
        QStringLiteral("tlsAllowInvalidCertificates"),
        QStringLiteral("replicaSet"),
        QStringLiteral("connectTimeoutMS"),
        QStringLiteral("serverSelectionTimeoutMS"),
    };
    return known.contains(name, Qt::CaseInsensitive);
}

// Expects a name that IsKnownOption accepted and a decoded value. An option given twice keeps its
// last value.
bool TMongoConnectionString::ParseOption(const QString& name, const QString& value, QString* error)
{
    const auto is = [&name](const char* known) {
        return name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
    };
    bool ok = true;
    if (is("authSource")) {
        FAuthSource = value;
        // An empty value is an error, because AuthSource() takes an empty field as not given and
        // would quietly fall back.
        ok = !value.isEmpty();
    } else if (is("authMechanism")) {
        // Option names ignore case, but the mechanism must be written exactly like this.
        if (value == QLatin1String("SCRAM-SHA-256"))
            Mechanism = TMechanism::ScramSha256;
        else if (value == QLatin1String("SCRAM-SHA-1"))
            Mechanism = TMechanism::ScramSha1;
        else
            return fail(error, FormatText(LoadResString(rsMongoUriBadMechanism), {value}));
    } else if (is("tls")) {
        ok = parseBool(value, Tls);
    } else if (is("tlsCAFile")) {
        TlsCAFile = value;
        ok = !value.isEmpty();
    } else if (is("tlsAllowInvalidCertificates")) {
        ok = parseBool(value, TlsAllowInvalidCertificates);
    } else if (is("replicaSet")) {
        ReplicaSet = value;
        ok = !value.isEmpty();
    } else if (is("connectTimeoutMS")) {
        ok = parseMs(value, ConnectTimeoutMs);
    } else if (is("serverSelectionTimeoutMS")) {
        ok = parseMs(value, ServerSelectionTimeoutMs);
    }
    if (!ok)
        return fail(error, FormatText(LoadResString(rsMongoUriBadValue), {name, value}));
    return true;
}
