// The store's MongoDB back end end to end against the peer (a stand-in for a MongoDB server, which
// cannot run here), with the legacy messages and with OP_MSG: counted changes and lost updates,
// the last-error rules, selectors, queries over several batches, a refused connection and the
// reconnection rule of a failed read.

#include "RecordingNotifier.h"
#include "tests/JsonTestKit.h"
#include "tests/mongowire/MongoPeerKit.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "recordstore/TMongoRecordBackEnd.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

using MongoPeerKit::MongoPeer;

namespace {

const QString R = QStringLiteral("R");

QString valueOf(const JsonValue& record)
{
    return record.isNone() ? QStringLiteral("none") : record.member(QStringLiteral("v")).asString();
}

JsonValue rec(const char* v)
{
    JsonValue record = JsonValue::makeObject();
    record.setMember(QStringLiteral("v"), JsonValue::makeString(QString::fromUtf8(v)));
    return record;
}

} // namespace

class TestMongoBackEnd : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_notifier.messages.clear(); }
    void modes_data();
    void countedChanges_data() { modes_data(); }
    void countedChanges();
    void uncountedChangesAndSelectors_data() { modes_data(); }
    void uncountedChangesAndSelectors();
    void queryOverSeveralBatches_data() { modes_data(); }
    void queryOverSeveralBatches();
    void failedReadReconnectsAfterFiveSeconds_data() { modes_data(); }
    void failedReadReconnectsAfterFiveSeconds();
    void secondCreationOfOneRecordIsRefused_data() { modes_data(); }
    void secondCreationOfOneRecordIsRefused();
    void connectionRefused();
    void outcomes_data();
    void outcomes();
    void failedReadIsNoMissingRecord_data();
    void failedReadIsNoMissingRecord();

private:
    std::unique_ptr<TDbFile> openStore(quint16 port, bool offThread = false);

    RecordingNotifier m_notifier;
};

std::unique_ptr<TDbFile> TestMongoBackEnd::openStore(quint16 port, bool offThread)
{
    auto store = std::make_unique<TDbFile>();
    store->SetServerCallsOffThread(offThread);
    store->SetNotifier(&m_notifier);
    store->Collections()->Add()->SetName(QStringLiteral("Options"));
    store->SetUseMongoDb(true);
    store->Sethost(QStringLiteral("127.0.0.1"));
    store->Setport(port);
    store->SetMongoDbName(QStringLiteral("TaviEncoder"));
    store->Load();
    return store;
}

void TestMongoBackEnd::modes_data()
{
    QTest::addColumn<int>("maxWire");
    // The window's store: the exchanges on a thread of their own, the caller's events handled meanwhile.
    QTest::addColumn<bool>("offThread");
    QTest::newRow("legacy") << 6 << false;
    QTest::newRow("OP_MSG") << 17 << false;
    QTest::newRow("legacy, calls off the thread") << 6 << true;
    QTest::newRow("OP_MSG, calls off the thread") << 17 << true;
}

void TestMongoBackEnd::countedChanges()
{
    QFETCH(int, maxWire);
    QFETCH(bool, offThread);
    MongoPeer peer(maxWire);
    auto store = openStore(peer.Port(), offThread);
    QVERIFY(store->DbIsOpen());
    QVERIFY(m_notifier.messages.isEmpty());
    TDbCollectionItem* options = store->CollectionByName(QStringLiteral("Options"));

    int cntr = 0;
    QVERIFY(options->NewRecord(R, rec("a"), cntr));
    QCOMPARE(cntr, 1);
    // Two readers with the same counter: the first writer wins, the second is refused.
    int first = -1;
    int second = -1;
    QCOMPARE(valueOf(options->GetRecord(R, first, true)), QStringLiteral("a"));
    QCOMPARE(valueOf(options->GetRecord(R, second, true)), QStringLiteral("a"));
    QCOMPARE(first, 1);
    QVERIFY(options->UpdateRecord(R, rec("b"), first));
    QCOMPARE(first, 2);
    QVERIFY(!options->UpdateRecord(R, rec("c"), second));
    QCOMPARE(second, 1);
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("b"));

    // New-or-update: an update with the current counter; a stale one on an existing record is refused.
    QVERIFY(options->NewOrUpdateRecord(R, rec("d"), first));
    QCOMPARE(first, 3);
    QVERIFY(!options->NewOrUpdateRecord(R, rec("e"), second));
    QCOMPARE(second, 1);
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("d"));
    // A missing record is created with counter 0, whatever counter was given.
    int fresh = 7;
    QVERIFY(options->NewOrUpdateRecord(QStringLiteral("S"), rec("f"), fresh));
    QCOMPARE(fresh, 1);
    int read = -1;
    QCOMPARE(valueOf(options->GetRecord(QStringLiteral("S"), read, true)), QStringLiteral("f"));
    QCOMPARE(read, 1);

    // Deleting needs the current counter and a document to delete.
    QVERIFY(!options->DelRecord(R, 2));
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("d"));
    QVERIFY(options->DelRecord(R, 3));
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    QVERIFY(!options->DelRecord(R, 4));
}

void TestMongoBackEnd::uncountedChangesAndSelectors()
{
    QFETCH(int, maxWire);
    QFETCH(bool, offThread);
    MongoPeer peer(maxWire);
    auto store = openStore(peer.Port(), offThread);
    TDbCollectionItem* options = store->CollectionByName(QStringLiteral("Options"));

    // Updating a missing record finds nothing; new-or-update inserts it, and reports false since no
    // existing document was updated.
    QVERIFY(!options->UpdateRecord(R, rec("a")));
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    QVERIFY(!options->NewOrUpdateRecord(R, rec("a")));
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("a"));
    QVERIFY(options->NewOrUpdateRecord(R, rec("b")));
    QVERIFY(options->UpdateRecord(R, rec("b"))); // an equal value still updates the record
    int cntr = -1;
    QCOMPARE(valueOf(options->GetRecord(R, cntr, true)), QStringLiteral("b"));
    QCOMPARE(cntr, 0); // written without a counter: none stored

    const JsonValue sel = J(R"({"_ID":"U","kind":"preset"})");
    QVERIFY(options->NewRecord(sel, rec("u")));
    QCOMPARE(valueOf(options->GetRecord(J(R"({"kind":"preset"})"))), QStringLiteral("u"));
    QVERIFY(options->UpdateRecord(sel, rec("v")));
    QCOMPARE(valueOf(options->GetRecord(QStringLiteral("U"))), QStringLiteral("v"));
    JsonValue projected = options->GetRecord(J(R"({"kind":"preset"})"), J(R"({"_ID":1})"), cntr, false);
    QVERIFY(projected.isNone()); // the field selector left no "Value"
    QVERIFY(options->DelRecord(sel));
    QVERIFY(!options->DelRecord(sel));
    QVERIFY(options->DelRecord(R));
}

void TestMongoBackEnd::queryOverSeveralBatches()
{
    QFETCH(int, maxWire);
    QFETCH(bool, offThread);
    MongoPeer peer(maxWire, 2);
    auto store = openStore(peer.Port(), offThread);
    TDbCollectionItem* options = store->CollectionByName(QStringLiteral("Options"));
    for (int i = 0; i < 5; ++i) {
        int cntr = 0;
        QVERIFY(options->NewRecord(QStringLiteral("Q%1").arg(i), rec("q"), cntr));
    }
    options->Query(JsonValue(), JsonValue());
    QStringList ids;
    JsonValue doc;
    while (options->Next(doc)) {
        QCOMPARE(doc.member(QStringLiteral("Cntr")).asInt(), 1);
        QCOMPARE(valueOf(doc.member(QStringLiteral("Value"))), QStringLiteral("q"));
        ids << doc.member(QStringLiteral("_ID")).asString();
    }
    QCOMPARE(ids.join(u' '), QStringLiteral("Q0 Q1 Q2 Q3 Q4"));
    QVERIFY(!options->Next(doc));
}

void TestMongoBackEnd::failedReadReconnectsAfterFiveSeconds()
{
    QFETCH(int, maxWire);
    QFETCH(bool, offThread);
    MongoPeer peer(maxWire);
    auto store = openStore(peer.Port(), offThread);
    TDbCollectionItem* options = store->CollectionByName(QStringLiteral("Options"));
    QVERIFY(options->NewRecord(R, rec("a")));
    auto* backEnd = dynamic_cast<TMongoRecordBackEnd*>(store->RecordBackEnd());
    QVERIFY(backEnd);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    qint64 elapsedMs = 0;
    backEnd->SetClock([&] { return start.addMSecs(elapsedMs); });

    QVERIFY(peer.HangUpNext()); // the server goes away in the middle of a read
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    // Within five seconds of the first failure nothing reopens the connection.
    for (qint64 at : {1000, 4000, 5000}) {
        elapsedMs = at;
        QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    }
    // After them the failing read reopens it; the next read succeeds.
    elapsedMs = 5001;
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("a"));

    // The successful read cleared the time of the failure: the next failure starts a new period.
    elapsedMs = 60000;
    QVERIFY(peer.HangUpNext());
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    elapsedMs = 64000;
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    elapsedMs = 65001;
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("none"));
    QCOMPARE(valueOf(options->GetRecord(R)), QStringLiteral("a"));
}

// Two programs creating one record, the second after the first: the server's unique key refuses
// the second (by identifier and by a selector that names it), and one document stays, the first's.
void TestMongoBackEnd::secondCreationOfOneRecordIsRefused()
{
    QFETCH(int, maxWire);
    QFETCH(bool, offThread);
    MongoPeer peer(maxWire);
    auto first = openStore(peer.Port(), offThread);
    auto second = openStore(peer.Port(), offThread);
    TDbCollectionItem* mine = first->CollectionByName(QStringLiteral("Options"));
    TDbCollectionItem* theirs = second->CollectionByName(QStringLiteral("Options"));
    int cntr = 0;
    QCOMPARE(mine->Change(R, rec("a"), NewRec, &cntr).ToString(), QStringLiteral("Ok"));
    cntr = 0;
    QCOMPARE(theirs->Change(R, rec("b"), NewRec, &cntr).ToString(), QStringLiteral("Refused"));
    const JsonValue sel = J(R"({"_ID":"U","kind":"preset"})");
    QCOMPARE(mine->Change(sel, rec("u"), NewRec).ToString(), QStringLiteral("Ok"));
    QCOMPARE(theirs->Change(sel, rec("v"), NewRec).ToString(), QStringLiteral("Refused"));
    QCOMPARE(peer.Count(QStringLiteral("TaviEncoder.Options")), 2);
    QCOMPARE(valueOf(theirs->GetRecord(R)), QStringLiteral("a"));
    QCOMPARE(valueOf(theirs->GetRecord(QStringLiteral("U"))), QStringLiteral("u"));
}

void TestMongoBackEnd::connectionRefused()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto store = openStore(port);
    QVERIFY(!store->DbIsOpen());
    QCOMPARE(m_notifier.messages.size(), 1);
    QCOMPARE(m_notifier.messages[0].caption, QStringLiteral("Error"));
    QCOMPARE(m_notifier.messages[0].text, QStringLiteral("Connection Failed Connection refused"));
    TDbCollectionItem* options = store->CollectionByName(QStringLiteral("Options"));
    QVERIFY(!options->NewRecord(R, rec("a")));
    QVERIFY(options->GetRecord(R).isNone());
    options->Query(JsonValue(), JsonValue()); // not connected: nothing to pass on
    JsonValue doc;
    QVERIFY(!options->Next(doc));
}

void TestMongoBackEnd::outcomes_data()
{
    // Record R holds {"v": "a"} with counter 1; each change writes {"v": "b"}. What the server
    // holds afterwards is read by a second store. A server keeps no copy in the store's memory, so
    // the merge, the lock and the file do not arise here.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("stored");
    for (const char* op : {"update", "newOrUpdate", "del", "new"}) {
        const QString o = QString::fromLatin1(op);
        const QString done = o == QStringLiteral("del") ? QStringLiteral("none") : QStringLiteral("b");
        QTest::addRow("success, %s", op) << QStringLiteral("success") << o << QStringLiteral("Ok") << done;
        if (o != QStringLiteral("new"))
            QTest::addRow("stale counter, %s", op)
                << QStringLiteral("stale counter") << o << QStringLiteral("Refused") << QStringLiteral("a");
        QTest::addRow("server hangs up, %s", op)
            << QStringLiteral("hangup") << o << QStringLiteral("Failed")
            << (o == QStringLiteral("new") ? QStringLiteral("none") : QStringLiteral("a"));
    }
}

void TestMongoBackEnd::outcomes()
{
    QFETCH(QString, condition);
    QFETCH(QString, op);
    QFETCH(QString, result);
    QFETCH(QString, stored);
    MongoPeer peer(17); // commands: a hang-up on one keeps the write from the server
    auto store = openStore(peer.Port());
    TDbCollectionItem* options = store->CollectionByName(QStringLiteral("Options"));
    int cntr = 0;
    QVERIFY(options->NewRecord(R, rec("a"), cntr));
    if (condition == QStringLiteral("stale counter"))
        cntr = 0;
    if (condition == QStringLiteral("hangup"))
        QVERIFY(peer.HangUpNext());
    const TChangeRecordTtp kind = op == QStringLiteral("update")        ? UpdateRec
                                  : op == QStringLiteral("newOrUpdate") ? NewOrUpdateRec
                                  : op == QStringLiteral("del")         ? DelRec
                                                                        : NewRec;
    // A new record goes under its own identifier; the others change R.
    const QString id = kind == NewRec ? QStringLiteral("S") : R;
    const TRecordResult outcome = options->Change(id, rec("b"), kind, kind == NewRec ? nullptr : &cntr);
    QCOMPARE(outcome.ToString().section(u':', 0, 0), result);
    auto reader = openStore(peer.Port());
    QCOMPARE(valueOf(reader->CollectionByName(QStringLiteral("Options"))->GetRecord(id)), stored);
}

void TestMongoBackEnd::failedReadIsNoMissingRecord_data()
{
    QTest::addColumn<QByteArray>("stored"); // the document of R, as a Python expression
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QString>("result");
    QTest::newRow("no record") << QByteArray() << false << QStringLiteral("NotFound");
    QTest::newRow("server hangs up") << QByteArray("{'_ID': 'R', 'Value': {'v': 'a'}}") << true
                                     << QStringLiteral("Failed");
    QTest::newRow("a date-time") << QByteArray("{'_ID': 'R', 'Value': {'v': datetime.datetime(2024, 5, 1)}}")
                                 << false << QStringLiteral("Failed: SuperObject cant contain DateTime!");
}

void TestMongoBackEnd::failedReadIsNoMissingRecord()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, hangUp);
    QFETCH(QString, result);
    MongoPeer peer(17);
    auto store = openStore(peer.Port());
    if (!stored.isEmpty())
        QVERIFY(MongoPeerKit::PutDocument(peer, QStringLiteral("TaviEncoder.Options"), stored));
    if (hangUp)
        QVERIFY(peer.HangUpNext());
    JsonValue record;
    const TRecordResult outcome = store->CollectionByName(QStringLiteral("Options"))->Read(R, record);
    QVERIFY2(outcome.ToString().startsWith(result), qPrintable(outcome.ToString()));
    QVERIFY(record.isNone());
    // The record-returning read keeps giving none for all of them.
    QVERIFY(store->CollectionByName(QStringLiteral("Options"))->GetRecord(R).isNone());
}

QTEST_GUILESS_MAIN(TestMongoBackEnd)
#include "test_mongobackend.moc"
