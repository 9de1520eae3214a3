// Record operations of a collection in the file branch: counted and uncounted changes, lost-update
// detection, the file written after every change, copies handed out, and the selector forms.

#include "RecordingNotifier.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

JsonValue parsed(const QByteArray& text)
{
    return JsonValue::parse(text);
}

JsonValue valueRecord(const QString& v)
{
    JsonValue record = JsonValue::makeObject();
    record.setMember(QStringLiteral("v"), JsonValue::makeString(v));
    return record;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so tests that care
// about a missing file ask QFile::exists instead.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The counter of this record is stored under the collection's name followed by the identifier,
// which gives "OptionsR" in countedChanges.
const QString R = QStringLiteral("R");

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls init() before each
// test and each data row, so no row sees the file, records or counters of another.
class TestDbRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void countedChanges_data();
    void countedChanges();
    void lostUpdate();
    void everyChangeReachesTheFile();
    void countersStartEmptyAtEveryLoad();
    void recordsHandedOutAreCopies();
    void emptyIdentifierFindsNothing();
    void setRecordNo1WritesNothing();
    void collectionMemberThatIsNoObject();
    void selectorFormsFindAndChangeNothing_data();
    void selectorFormsFindAndChangeNothing();

private:
    // A store with the collection "Options", loaded from a file that does not exist yet.
    std::unique_ptr<TDbFile> openStore();
    // What a second store instance reads from the file: record R of "Options", or none.
    JsonValue recordInFile();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    RecordingNotifier m_notifier;
    // Declared after m_notifier, whose address it was given, so the store is destroyed before the
    // notifier.
    std::unique_ptr<TDbFile> m_store;
    // Points into m_store and is fetched again whenever init() replaces the store. It stays usable
    // across a second Load() of the same store.
    TDbCollectionItem* m_options = nullptr;
};

// Notifier, version, collection and file name are all set before Load(). The same steps serve
// recordInFile(), where the file may exist by then, and both stores report to the one m_notifier.
std::unique_ptr<TDbFile> TestDbRecords::openStore()
{
    auto store = std::make_unique<TDbFile>();
    store->SetNotifier(&m_notifier);
    store->SetDBVersion(QStringLiteral("0.0.0.0"));
    store->Collections()->Add()->SetName(QStringLiteral("Options"));
    store->SetFileName(m_file);
    store->Load();
    return store;
}

// A fresh store is built for each call, so the answer can come only from the file and not from the
// memory of m_store. A change that was made but not saved therefore shows up as a difference.
JsonValue TestDbRecords::recordInFile()
{
    auto second = openStore();
    return second->CollectionByName(QStringLiteral("Options"))->GetRecord(R);
}

// Messages are cleared before the store is opened, so anything the load itself reports still
// counts against a test that expects silence. Assigning m_dir removes the directory of the
// previous test, and with it the old file.
void TestDbRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("settings.TaviencConfig"));
    m_notifier.messages.clear();
    m_store = openStore();
    m_options = m_store->CollectionByName(QStringLiteral("Options"));
}

void TestDbRecords::countedChanges_data()
{
    QTest::addColumn<QString>("op");       // new, update, newOrUpdate, del
    QTest::addColumn<bool>("existing");    // R holds "old" before
    QTest::addColumn<int>("stored");       // R's counter before; -1: none
    QTest::addColumn<bool>("withCounter"); // the form with a counter
    QTest::addColumn<int>("cntrIn");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("cntrOut");
    QTest::addColumn<QString>("after");   // R's value after; empty: no record
    QTest::addColumn<int>("storedAfter"); // -1: no counter

    // A record without a stored counter counts as 0, so passing 0 matches even when the record is
    // missing. The change then raises both the caller's and the stored counter to 1.
    QTest::newRow("update with 0 creates a missing record")
        << "update" << false << -1 << true << 0 << true << 1 << "new" << 1;
    QTest::newRow("update with the stored counter")
        << "update" << true << 3 << true << 3 << true << 4 << "new" << 4;
    // 2 is passed while 3 is stored: the update is refused, and record, stored counter and the
    // caller's variable all stay as they were.
    QTest::newRow("update with a stale counter")
        << "update" << true << 3 << true << 2 << false << 2 << "old" << 3;
    // An uncounted update neither checks nor raises the counter: 3 stays 3, so a holder of counter
    // 3 would not notice this change.
    QTest::newRow("update without counter") << "update" << true << 3 << false << 0 << true << 0 << "new" << 3;
    // Creating does not compare counters. The stored 3 is ignored and the passed 7 becomes 8 on
    // both sides.
    QTest::newRow("new with counter sets it") << "new" << true << 3 << true << 7 << true << 8 << "new" << 8;
    QTest::newRow("new replaces an existing record")
        << "new" << true << -1 << false << 0 << true << 0 << "new" << -1;
    QTest::newRow("delete with a stale counter")
        << "del" << true << 4 << true << 5 << false << 5 << "old" << 4;
    // Deleting removes the stored counter along with the record, while the caller's variable keeps
    // its 4 and is not raised.
    QTest::newRow("delete with the stored counter")
        << "del" << true << 4 << true << 4 << true << 4 << "" << -1;
    // Deleting what is not there counts as success.
    QTest::newRow("delete of a missing record")
        << "del" << false << -1 << false << 0 << true << 0 << "" << -1;
    QTest::newRow("new-or-update, stale on an existing record")
        << "newOrUpdate" << true << 3 << true << 1 << false << 1 << "old" << 3;
    // With no record there is nothing to be stale against. The leftover counter 5 and the passed 2
    // are both dropped, and counting starts again at 1, not at 3 or 6.
    QTest::newRow("new-or-update, stale without a record")
        << "newOrUpdate" << false << 5 << true << 2 << true << 1 << "new" << 1;
    QTest::newRow("new-or-update with the stored counter")
        << "newOrUpdate" << true << 2 << true << 2 << true << 3 << "new" << 3;
    QTest::newRow("new-or-update without counter")
        << "newOrUpdate" << false << -1 << false << 0 << true << 0 << "new" << -1;
}

// Builds the state a row describes, runs one operation, then checks the result, both counters and
// the record. An op that matches none of the first three names runs as a delete, so a new name in
// the table needs its own branch.
void TestDbRecords::countedChanges()
{
    QFETCH(QString, op);
    QFETCH(bool, existing);
    QFETCH(int, stored);
    QFETCH(bool, withCounter);
    QFETCH(int, cntrIn);
    QFETCH(bool, result);
    QFETCH(int, cntrOut);
    QFETCH(QString, after);
    QFETCH(int, storedAfter);

    const QString key = QStringLiteral("OptionsR");
    // The uncounted form is used because it creates no counter, which leaves rows with stored = -1
    // truly without one.
    if (existing)
        QVERIFY(m_options->NewRecord(R, valueRecord(QStringLiteral("old"))));
    // The counter is planted directly, so a row can start from any number, even for a record that
    // does not exist.
    if (stored >= 0)
        m_store->Counters().setMember(key, JsonValue::makeInt(stored));

    const JsonValue record = valueRecord(QStringLiteral("new"));
    // The counted forms change this variable in place. The uncounted ones never receive it, which
    // is why their rows expect cntrOut to equal cntrIn.
    int cntr = cntrIn;
    bool done = false;
    if (op == QLatin1String("new"))
        done = withCounter ? m_options->NewRecord(R, record, cntr) : m_options->NewRecord(R, record);
    else if (op == QLatin1String("update"))
        done = withCounter ? m_options->UpdateRecord(R, record, cntr) : m_options->UpdateRecord(R, record);
    else if (op == QLatin1String("newOrUpdate"))
        done = withCounter ? m_options->NewOrUpdateRecord(R, record, cntr)
                           : m_options->NewOrUpdateRecord(R, record);
    else
        done = withCounter ? m_options->DelRecord(R, cntr) : m_options->DelRecord(R);

    QCOMPARE(done, result);
    QCOMPARE(cntr, cntrOut);
    const JsonValue counter = m_store->Counters().member(key);
    // A missing counter is mapped to -1 to keep it apart from a stored 0.
    QCOMPARE(counter.isNone() ? -1 : int(counter.asInt()), storedAfter);
    // Memory and file must agree after a refusal too: the file then still holds the "old" that the
    // setup wrote.
    for (const JsonValue& found : {m_options->GetRecord(R), recordInFile()}) {
        if (after.isEmpty())
            QVERIFY(found.isNone());
        else
            QVERIFY(found.deepEquals(valueRecord(after)));
    }
    // A refusal is told through the result alone. The check also covers the second store opened by
    // recordInFile().
    QVERIFY(m_notifier.messages.isEmpty());
}

void TestDbRecords::lostUpdate()
{
    QVERIFY(m_options->NewRecord(R, valueRecord(QStringLiteral("start"))));
    // Starting at -1 shows that GetRecord really wrote the 0 expected below for a record that has
    // no stored counter.
    int first = -1;
    int second = -1;
    QVERIFY(m_options->GetRecord(R, first, true).deepEquals(valueRecord(QStringLiteral("start"))));
    QVERIFY(!m_options->GetRecord(R, second, true).isNone());
    QCOMPARE(first, 0);
    QCOMPARE(second, 0);

    QVERIFY(m_options->UpdateRecord(R, valueRecord(QStringLiteral("first")), first));
    QCOMPARE(first, 1);
    // Both read counter 0, but the first update raised the stored one to 1, so this 0 no longer
    // matches and stays unchanged.
    QVERIFY(!m_options->UpdateRecord(R, valueRecord(QStringLiteral("second")), second));
    QCOMPARE(second, 0);
    QVERIFY(m_options->GetRecord(R).deepEquals(valueRecord(QStringLiteral("first"))));
    QVERIFY(recordInFile().deepEquals(valueRecord(QStringLiteral("first"))));

    // The refused writer rereads and then succeeds; the first writer's copy is now stale.
    QVERIFY(!m_options->GetRecord(R, second, true).isNone());
    QCOMPARE(second, 1);
    // The reread gave 1, which matches and makes the stored counter 2. The first writer still
    // holds 1 and is refused on the next line.
    QVERIFY(m_options->UpdateRecord(R, valueRecord(QStringLiteral("second")), second));
    QVERIFY(!m_options->UpdateRecord(R, valueRecord(QStringLiteral("lost")), first));
    QVERIFY(recordInFile().deepEquals(valueRecord(QStringLiteral("second"))));
}

// The counter runs 0, 1, 2 through the two counted changes and stays 2 through the two uncounted
// ones. The counted delete at the end succeeds only because neither of those moved it.
void TestDbRecords::everyChangeReachesTheFile()
{
    int cntr = 0;
    QVERIFY(m_options->NewRecord(R, valueRecord(QStringLiteral("1")), cntr));
    QVERIFY(recordInFile().deepEquals(valueRecord(QStringLiteral("1"))));
    QVERIFY(m_options->UpdateRecord(R, valueRecord(QStringLiteral("2")), cntr));
    QVERIFY(recordInFile().deepEquals(valueRecord(QStringLiteral("2"))));
    QVERIFY(m_options->NewOrUpdateRecord(R, valueRecord(QStringLiteral("3"))));
    QVERIFY(recordInFile().deepEquals(valueRecord(QStringLiteral("3"))));
    QVERIFY(m_options->ChangeRecord(R, valueRecord(QStringLiteral("4")), UpdateRec, false, 0));
    QVERIFY(recordInFile().deepEquals(valueRecord(QStringLiteral("4"))));
    QVERIFY(m_options->DelRecord(R, cntr));
    QVERIFY(recordInFile().isNone());

    // Counters are never part of the file.
    QVERIFY(parsed(readBytes(m_file)).deepEquals(parsed(R"({"DBVersion": "0.0.0.0", "Options": {}})")));
}

void TestDbRecords::countersStartEmptyAtEveryLoad()
{
    int cntr = 0;
    QVERIFY(m_options->UpdateRecord(R, valueRecord(QStringLiteral("a")), cntr));
    QVERIFY(m_options->UpdateRecord(R, valueRecord(QStringLiteral("b")), cntr));
    QCOMPARE(cntr, 2);
    m_store->Load();
    QVERIFY(m_store->DbIsOpen());
    QCOMPARE(m_store->Counters().size(), 0);
    // The same variable held 2 before the reload and now gets 0, so a counter is comparable only
    // within one load of the store.
    QVERIFY(!m_options->GetRecord(R, cntr, true).isNone());
    QCOMPARE(cntr, 0);
}

void TestDbRecords::recordsHandedOutAreCopies()
{
    // The node passed in becomes the stored one, so a caller who goes on changing it would reach
    // into the store without a save or a raised counter. Reading is different: GetRecord gives out
    // a copy.
    JsonValue given = valueRecord(QStringLiteral("given"));
    QVERIFY(m_options->NewRecord(R, given));

    JsonValue copy = m_options->GetRecord(R);
    copy.setMember(QStringLiteral("v"), JsonValue::makeString(QStringLiteral("changed copy")));
    QVERIFY(m_options->GetRecord(R).deepEquals(valueRecord(QStringLiteral("given"))));

    // The store keeps the record it was handed: it is the collection's member itself.
    QVERIFY(m_options->AsJson().member(R).isSameNode(given));
}

void TestDbRecords::emptyIdentifierFindsNothing()
{
    const QByteArray before = m_store->Document().toDbText();
    int cntr = 7;
    QVERIFY(m_options->GetRecord(QString(), cntr, true).isNone());
    QCOMPARE(cntr, 7);
    QVERIFY(m_options->GetRecord(R, cntr, true).isNone()); // missing: the counter stays too
    QCOMPARE(cntr, 7);
    // Looking up must leave no trace, neither an empty "Options" member in the document nor a
    // counter entry.
    QCOMPARE(m_store->Document().toDbText(), before);
    QCOMPARE(m_store->Counters().size(), 0);
}

void TestDbRecords::setRecordNo1WritesNothing()
{
    // The collection has no JSON object until its first record. SetRecordNo1 has to create it in
    // memory, and the missing file afterwards shows that nothing was saved.
    QVERIFY(m_options->AsJson().isNone());
    m_options->SetRecordNo1(R, valueRecord(QStringLiteral("quiet")));
    QVERIFY(m_options->GetRecord(R).deepEquals(valueRecord(QStringLiteral("quiet"))));
    QVERIFY(!QFile::exists(m_file));
    QCOMPARE(m_store->Counters().size(), 0);
}

void TestDbRecords::collectionMemberThatIsNoObject()
{
    // A file may hold anything under a collection's name; a change must not claim to have put a
    // record where none can go.
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"DBVersion": "0.0.0.0", "Options": [1, 2]})");
    file.close();
    const QByteArray before = readBytes(m_file);
    // The store from init() loads again, now that a file is there. Its version matches, so the
    // load succeeds although "Options" is an array.
    m_store->Load();
    QVERIFY(m_store->DbIsOpen());
    QVERIFY(!m_options->NewRecord(R, valueRecord(QStringLiteral("x"))));
    QVERIFY(m_options->GetRecord(R).isNone());
    QCOMPARE(readBytes(m_file), before);
}

void TestDbRecords::selectorFormsFindAndChangeNothing_data()
{
    QTest::addColumn<QString>("op");
    // Each name is both the row's title and the key for the branch in the test. A name without a
    // branch there would run ChangeRecord.
    for (const char* op :
         {"NewRecord", "NewRecord counted", "UpdateRecord", "UpdateRecord counted", "NewOrUpdateRecord",
          "NewOrUpdateRecord counted", "DelRecord", "DelRecord counted", "ChangeRecord"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void TestDbRecords::selectorFormsFindAndChangeNothing()
{
    QFETCH(QString, op);
    QVERIFY(m_options->NewRecord(R, valueRecord(QStringLiteral("old"))));
    const QByteArray before = readBytes(m_file);
    // The selector names a record that does exist, so finding nothing is due to the selector form
    // and not to a missing record.
    const JsonValue sel = parsed(R"({"_ID": "R"})");
    const JsonValue record = valueRecord(QStringLiteral("new"));

    // R has no stored counter, so 0 would be accepted by the identifier forms. The counted
    // selector forms therefore cannot be refused for a stale counter.
    int cntr = 0;
    // Starts as true so that the false checked below must come from the call.
    bool done = true;
    if (op == QLatin1String("NewRecord"))
        done = m_options->NewRecord(sel, record);
    else if (op == QLatin1String("NewRecord counted"))
        done = m_options->NewRecord(sel, record, cntr);
    else if (op == QLatin1String("UpdateRecord"))
        done = m_options->UpdateRecord(sel, record);
    else if (op == QLatin1String("UpdateRecord counted"))
        done = m_options->UpdateRecord(sel, record, cntr);
    else if (op == QLatin1String("NewOrUpdateRecord"))
        done = m_options->NewOrUpdateRecord(sel, record);
    else if (op == QLatin1String("NewOrUpdateRecord counted"))
        done = m_options->NewOrUpdateRecord(sel, record, cntr);
    else if (op == QLatin1String("DelRecord"))
        done = m_options->DelRecord(sel);
    else if (op == QLatin1String("DelRecord counted"))
        done = m_options->DelRecord(sel, cntr);
    else
        done = m_options->ChangeRecord(sel, record, NewRec, false, 0);

    QVERIFY(!done);
    QCOMPARE(cntr, 0);
    QVERIFY(m_options->GetRecord(R).deepEquals(valueRecord(QStringLiteral("old"))));
    QCOMPARE(readBytes(m_file), before);

    // A value other than 0 reveals a lookup that resets the counter although it found nothing.
    cntr = 9;
    QVERIFY(m_options->GetRecord(sel).isNone());
    QVERIFY(m_options->GetRecord(sel, JsonValue(), cntr, true).isNone());
    QCOMPARE(cntr, 9);
    // Query sets the selection that Next walks. With a selector it is empty, so the first Next
    // already returns false and leaves doc untouched.
    m_options->Query(sel, JsonValue());
    JsonValue doc;
    QVERIFY(!m_options->Next(doc));
    QVERIFY(doc.isNone());
}

QTEST_GUILESS_MAIN(TestDbRecords)
#include "test_dbrecords.moc"
