// The client as deployments run MongoDB: connection strings, SCRAM authentication, TLS with a
// certificate the test makes, and replica sets, against deploy_peer.py (a stand-in server, checked
// with pymongo as its client by the test deploy_peer_pymongo).

#include "tests/JsonTestKit.h"
#include "tests/mongowire/DeployPeerKit.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TMongoConnectionString.h"
#include "mongowire/TMongoWireSO.h"

#include <QTemporaryDir>
#include <QTest>

using DeployPeerKit::DeployPeer;

namespace {

// Given to the peer as its account and written into the connection strings. The rows of scram_data
// and the strings built in scram and tls spell it out as tavi, so a change here has to be made
// there too.
const QString user = QStringLiteral("tavi");
// Every character a connection string has to escape, and one outside ASCII.
const QString password = QStringLiteral("p@ss:w/ö%rd");
// Must decode to exactly `password`: %40 is @, %3A is a colon, %2F a slash, %C3%B6 the two UTF-8
// bytes of ö and %25 the percent sign itself. The peer gets the plain form and the client this
// one, so a login succeeds only if the client decodes it correctly.
const QString encodedPassword = QStringLiteral("p%40ss%3Aw%2F%C3%B6%25rd");

// The password goes in unescaped, because it is a process argument and not part of a connection
// string. The list is returned by value, so a test can append its own options to it.
QStringList userOptions()
{
    return {QStringLiteral("--user"), user, QStringLiteral("--password"), password};
}

// A text that does not parse is only logged, and the connection is returned as Parse left it. The
// tests that use this expect their text to parse; refusals are tested in connectionString, which
// calls Parse itself.
TMongoConnectionString parsed(const QString& text)
{
    TMongoConnectionString connection;
    QString error;
    if (!connection.Parse(text, &error))
        qWarning() << "not parsed:" << error;
    return connection;
}

// What Open raised, or empty when it connected.
QString openError(TMongoWireSO& wire, const QString& text)
{
    // Open reports failure by throwing, so the exception's text becomes the return value, which
    // lets a test compare success and failure the same way.
    try {
        wire.Open(parsed(text));
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    }
    return {};
}

// Writes and reads one document over the connection: authenticated, the peer lets both through.
void roundTrip(TMongoWireSO& wire, const QString& ns)
{
    // An insert counts as accepted when the answer has no `err` member or a null one. A failed
    // check in this helper returns only from the helper: the test is marked as failed, but its
    // caller runs on.
    const JsonValue answer = wire.Insert(ns, J(R"({"_ID": "a", "Value": 1})"), true);
    QVERIFY2(answer.member(QStringLiteral("err")).isNone() || answer.member(QStringLiteral("err")).isNull(),
             qPrintable(answer.toJsonText()));
    // Read back through the same connection, so the value 1 shows that the peer stored the
    // document and did not merely acknowledge it.
    const JsonValue doc = wire.Get(ns, J(R"({"_ID": "a"})"));
    QCOMPARE(doc.member(QStringLiteral("Value")).asInt(), 1);
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for it from the slot of the same
// name ending in _data. The parsing and redaction tests need no server; the others start their own
// peers, so no stored documents or roles carry over from one test or row to the next.
class TestMongoDeployment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectionString_data();
    void connectionString();
    void redacted_data();
    void redacted();
    void scram_data();
    void scram();
    void tls_data();
    void tls();
    void replicaSetPrimaryChangesBetweenRuns();
    void replicaSetFollowsNewPrimary();
    void replicaSetNameDiffers();

private:
    // Filled once by initTestCase and only read afterwards by the tls rows. The folder is deleted
    // together with the test object, after the last test.
    QTemporaryDir FCertificates;
};

void TestMongoDeployment::initTestCase()
{
    // One authority, a certificate for the address the peers listen on and one for another name.
    QVERIFY(DeployPeerKit::MakeCertificates(FCertificates.path(), QStringLiteral("right"),
                                            QStringLiteral("IP:127.0.0.1")));
    QVERIFY(DeployPeerKit::MakeCertificates(FCertificates.path(), QStringLiteral("other"),
                                            QStringLiteral("DNS:other.example")));
}

void TestMongoDeployment::connectionString_data()
{
    // In rows with an error the remaining columns are fillers, since connectionString returns
    // before it reads them. The hosts column holds name:port pairs joined by spaces.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // a part of the refusal; empty when it parses
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("authSource");
    QTest::addColumn<bool>("tls");

    // Shows the defaults: port 27017, no TLS, and admin as the authentication database when
    // neither a database nor authSource is given.
    QTest::newRow("one host") << "mongodb://db.example"
                              << ""
                              << "db.example:27017"
                              << ""
                              << ""
                              << ""
                              << "admin" << false;
    // The brackets around the IPv6 address are dropped from the host name but still separate it
    // from its port: [::1]:2 becomes name ::1 and port 2. Without authSource, the database in the
    // path is also the one to authenticate against.
    QTest::newRow("hosts, database, options")
        << "mongodb://a:1,[::1]:2,b/settings?replicaSet=rs0&connectTimeoutMS=300&serverSelectionTimeoutMS=900"
        << ""
        << "a:1 ::1:2 b:27017"
        << ""
        << ""
        << "settings"
        << "settings" << false;
    // The user is decoded as well as the password, t%40vi giving t@vi. Nothing stands between the
    // slash and the question mark, so the database is empty and authSource alone decides where to
    // authenticate.
    QTest::newRow("percent-encoded user and password")
        << QStringLiteral("mongodb://t%40vi:") + encodedPassword +
               QStringLiteral("@h/?authSource=users&authMechanism=SCRAM-SHA-1")
        << ""
        << "h:27017"
        << "t@vi" << password << ""
        << "users" << false;
    // A colon with nothing after it is an empty password, which is accepted; a user with no colon
    // at all is refused in a later row.
    QTest::newRow("empty password") << "mongodb://tavi:@h"
                                    << ""
                                    << "h:27017"
                                    << "tavi"
                                    << ""
                                    << ""
                                    << "admin" << false;
    QTest::newRow("option names in any case") << "mongodb://h/?TLS=true&tlscafile=/ca.pem"
                                              << ""
                                              << "h:27017"
                                              << ""
                                              << ""
                                              << ""
                                              << "admin" << true;
    // No tls option is given here, yet Tls must come out true.
    QTest::newRow("a certificate file means TLS") << "mongodb://h/?tlsCAFile=/ca.pem"
                                                  << ""
                                                  << "h:27017"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "admin" << true;
    // Both unknown names must appear in one message, in the order of the text; tls stands between
    // them and is not listed because it is known.
    QTest::newRow("unknown options, all named") << "mongodb://h/?ssl=true&tls=true&w=majority"
                                                << "unknown option ssl, w"
                                                << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "" << false;
    QTest::newRow("bad boolean") << "mongodb://h/?tls=yes"
                                 << "the option tls does not take the value \"yes\""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "" << false;
    QTest::newRow("bad timeout") << "mongodb://h/?connectTimeoutMS=-5"
                                 << "connectTimeoutMS"
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "" << false;
    QTest::newRow("other mechanism") << "mongodb://u:p@h/?authMechanism=PLAIN"
                                     << "mechanism PLAIN"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "" << false;
    QTest::newRow("mechanism without user") << "mongodb://h/?authMechanism=SCRAM-SHA-256"
                                            << "without a user"
                                            << ""
                                            << ""
                                            << ""
                                            << ""
                                            << "" << false;
    // No colon follows the user, so there is no password at all, unlike the empty one accepted
    // above.
    QTest::newRow("user without password") << "mongodb://tavi@h"
                                           << "without a password"
                                           << ""
                                           << ""
                                           << ""
                                           << ""
                                           << "" << false;
    // The percent sign is the last character before the @, so no two hex digits follow it.
    // connectionString also looks for this 50% in the messages, to see that the password is not
    // repeated.
    QTest::newRow("stray percent") << "mongodb://u:50%@h"
                                   << "percent sign"
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "" << false;
    // 70000 is above 65535, the highest port number, and would not fit the 16 bits of a port.
    QTest::newRow("port out of range") << "mongodb://h:70000"
                                       << "h:70000"
                                       << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "" << false;
    // The text between the @ and the slash is empty, so the host list has one entry without a
    // name.
    QTest::newRow("no host") << "mongodb://u:p@/db"
                             << "is not a host"
                             << ""
                             << ""
                             << ""
                             << ""
                             << "" << false;
    // In a MongoDB namespace the first full stop ends the database name, so a.b would be read as
    // database a and collection b.
    QTest::newRow("database with a full stop") << "mongodb://h/a.b"
                                               << "\"a.b\" is not a database name"
                                               << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "" << false;
}

void TestMongoDeployment::connectionString()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    TMongoConnectionString connection;
    QString why;
    const bool ok = connection.Parse(text, &why);
    // A row with an error text expects a refusal and needs only a part of the message to match, so
    // the rest of the wording can change without breaking the row.
    if (!error.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY2(why.contains(error), qPrintable(why));
        // A refusal never repeats the password.
        QVERIFY(!why.contains(QStringLiteral("50%")));
        return;
    }
    QVERIFY2(ok, qPrintable(why));
    QStringList hosts;
    // Hosts are joined in the order Parse stored them, so the comparison also fails when the order
    // of the connection string is lost.
    for (const TMongoConnectionString::THost& host : connection.Hosts)
        hosts << host.Name + u':' + QString::number(host.Port);
    QTEST(hosts.join(u' '), "hosts");
    QTEST(connection.User, "user");
    QTEST(connection.Password, "password");
    QTEST(connection.Database, "database");
    // AuthSource() is a method, not a field: it yields the option, the database or admin, as the
    // rows above expect.
    QTEST(connection.AuthSource(), "authSource");
    QTEST(connection.Tls, "tls");
}

void TestMongoDeployment::redacted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The encoded password is far longer than the five stars that replace it, so the shown text
    // does not give away its length. The host, database and options stay readable.
    QTest::newRow("password") << QStringLiteral("mongodb://tavi:") + encodedPassword +
                                     QStringLiteral("@h:1/db?tls=true")
                              << "mongodb://tavi:*****@h:1/db?tls=true";
    // The password ends at the last @, not the first: from tavi:a@b@h the hidden part is a@b and
    // the host is h. Stopping at the first would leave b@h on show.
    QTest::newRow("@ in an unescaped password") << "mongodb://tavi:a@b@h"
                                                << "mongodb://tavi:*****@h";
    QTest::newRow("no password") << "mongodb://tavi@h/db"
                                 << "mongodb://tavi@h/db";
    QTest::newRow("no user") << "mongodb://h:1/db"
                             << "mongodb://h:1/db";
    // Text without a scheme is returned unchanged, although it has a colon like the one before a
    // password.
    QTest::newRow("an address") << "h:1/db"
                                << "h:1/db";
}

void TestMongoDeployment::redacted()
{
    QFETCH(QString, text);
    QTEST(TMongoConnectionString::Redacted(text), "shown");
}

void TestMongoDeployment::scram_data()
{
    QTest::addColumn<QString>("mechanism"); // authMechanism; empty: as the server offers
    QTest::addColumn<QString>("offered");   // the peer's mechanisms
    QTest::addColumn<QString>("given");     // the password in the connection string (encoded)
    QTest::addColumn<bool>("forge");        // the peer signs with a key it does not have
    QTest::addColumn<QString>("error");

    const QString both = QStringLiteral("SCRAM-SHA-256,SCRAM-SHA-1");
    QTest::newRow("SCRAM-SHA-256") << "SCRAM-SHA-256" << both << encodedPassword << false << "";
    QTest::newRow("SCRAM-SHA-1") << "SCRAM-SHA-1" << both << encodedPassword << false << "";
    // With no mechanism in the connection string the client has to choose from what the peer
    // offers; the next row leaves it only SCRAM-SHA-1.
    QTest::newRow("offered SHA-256 first") << "" << both << encodedPassword << false << "";
    QTest::newRow("offered only SHA-1") << ""
                                        << "SCRAM-SHA-1" << encodedPassword << false << "";
    QTest::newRow("wrong password, SHA-256") << "SCRAM-SHA-256" << both << "wrong" << false
                                             << "authentication of tavi failed: Authentication failed.";
    QTest::newRow("wrong password, SHA-1") << "SCRAM-SHA-1" << both << "wrong" << false
                                           << "authentication of tavi failed: Authentication failed.";
    // In SCRAM the server proves itself too, by a signature derived from the password. The
    // password is right here, so the login may fail only because the client checks that signature.
    QTest::newRow("forged server signature, SHA-256")
        << "SCRAM-SHA-256" << both << encodedPassword << true
        << "authentication of tavi failed: the server did not prove that it knows the password";
    QTest::newRow("forged server signature, SHA-1")
        << "SCRAM-SHA-1" << both << encodedPassword << true << "did not prove that it knows the password";
    // The client insists on a mechanism the peer was not started with, so the refusal comes
    // although the password is right.
    QTest::newRow("mechanism the server lacks") << "SCRAM-SHA-256"
                                                << "SCRAM-SHA-1" << encodedPassword << false << "not enabled";
}

void TestMongoDeployment::scram()
{
    QFETCH(QString, mechanism);
    QFETCH(QString, offered);
    QFETCH(QString, given);
    QFETCH(bool, forge);
    QFETCH(QString, error);
    QStringList options = userOptions() << QStringLiteral("--mechanisms") << offered;
    if (forge)
        options << QStringLiteral("--forge-signature");
    DeployPeer peer(options);
    QVERIFY(peer.Port() != 0);
    // Both values go into one arg call, which replaces the markers in a single pass. With two
    // calls in a row, the %2 inside the encoded password (%2F) would be taken for the marker of
    // the address.
    QString text = QStringLiteral("mongodb://tavi:%1@%2/settings").arg(given, peer.Address());
    if (!mechanism.isEmpty())
        text += QStringLiteral("?authMechanism=") + mechanism;
    TMongoWireSO wire;
    const QString why = openError(wire, text);
    if (!error.isEmpty()) {
        QVERIFY2(why.contains(error), qPrintable(why));
        // The decoded password must not turn up in an error either, which matters in the rows that
        // log in with the right one and still fail.
        QVERIFY(!why.contains(password));
        QVERIFY(!wire.IsOpen());
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Opening alone does not show that the login took effect; the peer has to accept a write and a
    // read on the connection as well.
    roundTrip(wire, QStringLiteral("settings.items"));
    QCOMPARE(peer.Count(QStringLiteral("settings.items")), 1);
}

void TestMongoDeployment::tls_data()
{
    // The placeholders are filled in by tls: %1 with the certificate folder, and %2 in the error
    // with the peer's port, which is known only once the peer runs.
    QTest::addColumn<QString>("certificate"); // the peer's: "right" for 127.0.0.1, "other" for another name
    QTest::addColumn<QString>("options");     // %1: the folder of the certificates
    QTest::addColumn<QString>("error");

    QTest::newRow("right host") << "right"
                                << "tlsCAFile=%1/ca.pem"
                                << "";
    // The authority is given, so the name in the certificate is what remains to refuse: it is for
    // other.example and the client connects to 127.0.0.1.
    QTest::newRow("wrong host") << "other"
                                << "tlsCAFile=%1/ca.pem"
                                << "the TLS connection to 127.0.0.1:%2 was refused";
    // The certificate fits the address, but the connection string does not name the authority that
    // issued it.
    QTest::newRow("untrusted") << "right"
                               << "tls=true"
                               << "the TLS connection to 127.0.0.1:%2 was refused";
    // Both faults at once, a certificate for another name and an authority that is not given, and
    // the connection must still open.
    QTest::newRow("invalid certificates allowed") << "other"
                                                  << "tls=true&tlsAllowInvalidCertificates=true"
                                                  << "";
    // The expected error is about the file itself and not about a refused connection, so a wrong
    // path can be told from a bad certificate.
    QTest::newRow("certificate file without certificates") << "right"
                                                           << "tlsCAFile=%1/none.pem"
                                                           << "holds no certificate";
    // Only the address is expected in the message, as the row does not fix how a plain client
    // fails against a TLS server.
    QTest::newRow("plain client, TLS server") << "right"
                                              << "tls=false&connectTimeoutMS=2000"
                                              << "127.0.0.1";
}

void TestMongoDeployment::tls()
{
    QFETCH(QString, certificate);
    QFETCH(QString, options);
    QFETCH(QString, error);
    const QDir folder(FCertificates.path());
    DeployPeer peer(
        userOptions() << QStringLiteral("--cert") << folder.filePath(certificate + QStringLiteral(".pem"))
                      << QStringLiteral("--key") << folder.filePath(certificate + QStringLiteral(".key")));
    QVERIFY(peer.Port() != 0);
    // The folder is put in by replace after arg has run on the first part. Were the options part
    // of the text arg works on, their %1 would be filled with the password.
    const QString text =
        QStringLiteral("mongodb://tavi:%1@%2/settings?").arg(encodedPassword, peer.Address()) +
        QString(options).replace(QStringLiteral("%1"), folder.path());
    TMongoWireSO wire;
    const QString why = openError(wire, text);
    if (!error.isEmpty()) {
        const QString expected = QString(error).replace(QStringLiteral("%2"), QString::number(peer.Port()));
        QVERIFY2(why.contains(expected), qPrintable(why));
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The peer was also started with a user and password, so this covers SCRAM inside the TLS
    // connection.
    roundTrip(wire, QStringLiteral("settings.items"));
}

void TestMongoDeployment::replicaSetPrimaryChangesBetweenRuns()
{
    // The two peers share a set name but do not copy documents to each other, so the counts below
    // tell which of them received a write.
    const QStringList set = {QStringLiteral("--set-name"), QStringLiteral("rs0")};
    DeployPeer a(set);
    DeployPeer b(set);
    QVERIFY(a.Port() != 0 && b.Port() != 0);
    // Makes b a secondary that names a as its primary; a keeps the role it started with.
    QVERIFY(b.Tell("secondary " + a.Address().toUtf8()));
    // The secondary comes first: it names the primary, which is asked next.
    const QString text =
        QStringLiteral("mongodb://%1,%2/settings?replicaSet=rs0").arg(b.Address(), a.Address());
    const QString ns = QStringLiteral("settings.items");
    {
        // The block destroys this client before the roles change, so the second one starts from
        // the connection string alone and cannot remember the old primary.
        TMongoWireSO wire;
        const QString why = openError(wire, text);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        roundTrip(wire, ns);
    }
    QCOMPARE(a.Count(ns), 1);
    QCOMPARE(b.Count(ns), 0);
    // The old primary steps down before the new one is appointed, so the set never shows two
    // primaries.
    QVERIFY(a.Tell("secondary " + b.Address().toUtf8()));
    QVERIFY(b.Tell("primary"));
    {
        TMongoWireSO wire;
        const QString why = openError(wire, text);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        roundTrip(wire, ns);
    }
    // The first peer still has only the document of the first run, so the second run wrote to b
    // alone. The same _ID is no duplicate there, because b was empty.
    QCOMPARE(a.Count(ns), 1);
    QCOMPARE(b.Count(ns), 1);
}

void TestMongoDeployment::replicaSetFollowsNewPrimary()
{
    const QStringList set = {QStringLiteral("--set-name"), QStringLiteral("rs0")};
    DeployPeer a(set);
    DeployPeer b(set);
    QVERIFY(b.Tell("secondary " + a.Address().toUtf8()));
    TMongoWireSO wire;
    // The primary comes first this time, so the client is connected to a when the roles change.
    const QString why = openError(
        wire, QStringLiteral("mongodb://%1,%2/settings?replicaSet=rs0").arg(a.Address(), b.Address()));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The primary steps down while the connection is open: its next command is refused as not
    // primary, and the client sends it to the new one.
    QVERIFY(a.Tell("secondary " + b.Address().toUtf8()));
    QVERIFY(b.Tell("primary"));
    // Uses the connection opened before the change and does not call Open again: following the
    // primary is left to the client.
    roundTrip(wire, QStringLiteral("settings.items"));
    // Zero here shows that the old primary refused the insert and did not store it before the
    // client turned to b.
    QCOMPARE(a.Count(QStringLiteral("settings.items")), 0);
    QCOMPARE(b.Count(QStringLiteral("settings.items")), 1);
}

// The server can be reached but reports another set name. The client must refuse it with a message
// giving the address and both names, so that a mistyped replicaSet option can be recognised.
void TestMongoDeployment::replicaSetNameDiffers()
{
    DeployPeer other({QStringLiteral("--set-name"), QStringLiteral("other")});
    TMongoWireSO wire;
    const QString why = openError(
        wire,
        QStringLiteral("mongodb://%1/?replicaSet=rs0&serverSelectionTimeoutMS=2000").arg(other.Address()));
    QVERIFY2(why.contains(QStringLiteral("the server %1 belongs to replica set \"other\", not \"rs0\"")
                              .arg(other.Address())),
             qPrintable(why));
    // A refused server must not leave the client open, just as after a failed login.
    QVERIFY(!wire.IsOpen());
}

// Guiless gives the tests a QCoreApplication, so they run without a display. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMongoDeployment)
#include "test_mongo_deployment.moc"
