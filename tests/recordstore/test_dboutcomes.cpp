// What a change reports and what it leaves behind, on the file back end, under every condition a
// change meets with a second program on the same file: the result, the store's memory (the record
// and its counter) and the file's bytes afterwards. The other program is a real process
// (dbpeer_helper) wherever it matters that it is one: a lock held elsewhere, a write under a
// file-size limit, a first save racing ours.

#include "DbFileTestKit.h"
#include "RecordingNotifier.h"
#include "tests/JsonTestKit.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef TAVI_DBPEER_HELPER
#error "TAVI_DBPEER_HELPER names the helper program"
#endif

namespace {

// The version is the one loadedStore sets. R carries no counter here, and a change that leaves the
// file alone must keep these bytes exactly, spacing included.
const QByteArray startText = R"({"DBVersion": "0.0.0.0", "Options": {"R": {"v": 1}}})";

// Plays one program that has opened the file. The notifier stays the caller's property, so the
// tests declare it before the store and it is destroyed after it. The version, the collection and
// the file name are set before Load, which also has to cope with a missing file in the racing
// rows.
std::unique_ptr<TDbFile> loadedStore(const QString& fileName, RecordingNotifier* notifier)
{
    auto store = std::make_unique<TDbFile>();
    store->SetNotifier(notifier);
    store->SetDBVersion(QStringLiteral("0.0.0.0"));
    store->Collections()->Add()->SetName(QStringLiteral("Options"));
    store->SetFileName(fileName);
    store->Load();
    return store;
}

// A text other than the three compared gives NewRec, so a new kind of change needs its own branch
// here or its rows would create records instead.
TChangeRecordTtp kindOf(const QString& op)
{
    if (op == QStringLiteral("update"))
        return UpdateRec;
    if (op == QStringLiteral("newOrUpdate"))
        return NewOrUpdateRec;
    return op == QStringLiteral("del") ? DelRec : NewRec;
}

// The helper, started and answering its first line.
bool startHelper(QProcess& helper, const QStringList& args, const QByteArray& firstLine)
{
    // The helper's errors go to the test's own error output, so its standard output holds just the
    // lines the tests parse.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(TAVI_DBPEER_HELPER), args);
    if (!helper.waitForStarted(10000))
        return false;
    // One waitForReadyRead may deliver part of a line, so the loop goes on until a whole line is
    // there. The ten seconds bound each wait, not the loop as a whole.
    while (!helper.canReadLine())
        if (!helper.waitForReadyRead(10000))
            return false;
    // Takes the first line alone; later lines such as "ack Q0" stay in the buffer for the test to
    // read.
    return helper.readLine().trimmed() == firstLine;
}

// Turns an absent value into a word, so that the table can expect presence and absence in one text
// column.
QString textOf(const JsonValue& value)
{
    return value.isNone() ? QStringLiteral("none") : value.toJsonText();
}

// Raised by the rows of outcomes() that meet a held lock and printed by cleanupTestCase(); it
// stays 0 when none of those rows ran.
qint64 longestLockWaitMs = 0;

} // namespace

// Qt Test runs init() before each test function and each data row, so every case starts in a new
// empty directory and nothing on disk passes from one case to the next.
class TestDbOutcomes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void outcomes_data();
    void outcomes();
    void twoProgramsOnAMissingFileKeepEveryAcknowledgedWrite();
    void refusedChangeIsNotWrittenByALaterSave();
    void messagesWaitUntilTheLockIsLetGo();
    void readOnlyFileIsNotReplaced();
    void recordWithoutIdentifierIsRefused();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // A path only: init() does not create the file, because the racing tests need it missing.
    QString m_file;
};

void TestDbOutcomes::init()
{
    // Assigning the new directory destroys the previous one, which removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("settings.TaviencConfig"));
}

// Reports a measurement and checks nothing, so a slow machine does not fail here.
void TestDbOutcomes::cleanupTestCase()
{
    qInfo("longest wait of the calling thread for a lock held by another program: %lld ms",
          static_cast<long long>(longestLockWaitMs));
}

// Crosses four kinds of change with the conditions. A row is named after both, for example
// "success, del", and the last column selects which check of the file outcomes() makes.
void TestDbOutcomes::outcomes_data()
{
    // Each change is made on record R ({"v": 1}, read with its counter 0) with the value {"v": 2}
    // ("big" in the helper); "new" without a counter, the others with one.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("record");  // what the store holds under R afterwards
    QTest::addColumn<QString>("counter"); // and R's counter
    QTest::addColumn<QString>("file");    // "document": what the store holds; "unchanged"

    // Compact, without the spaces of startText, since these texts are compared with what
    // toJsonText gives.
    const QString two = QStringLiteral(R"({"v":2})");
    const QString one = QStringLiteral(R"({"v":1})");
    const QString none = QStringLiteral("none");
    for (const char* op : {"update", "newOrUpdate", "del", "new"}) {
        const QString o = QString::fromLatin1(op);
        const bool del = o == QStringLiteral("del");
        const bool counted = o != QStringLiteral("new");
        const QString done = del ? none : two;
        // A counted change moves R's counter from 0 to 1, an uncounted "new" leaves it at 0, and a
        // deletion removes it together with the record.
        const QString doneCounter = del ? none : counted ? QStringLiteral("1") : QStringLiteral("0");
        auto row = [&](const char* condition, const QString& result, const QString& record,
                       const QString& counter, const char* file) {
            QTest::addRow("%s, %s", condition, op) << QString::fromLatin1(condition) << o << result << record
                                                   << counter << QString::fromLatin1(file);
        };
        row("success", QStringLiteral("Ok"), done, doneCounter, "document");
        // "new" passes no counter, so it has none that could be stale.
        if (counted)
            row("stale counter", QStringLiteral("Refused"), one, QStringLiteral("0"), "unchanged");
        // The other program's value stays, and a holder of the old counter is refused from now on.
        row("changed by the other program", QStringLiteral("Refused"), QStringLiteral(R"({"v":3})"),
            QStringLiteral("1"), "unchanged");
        row("write fails", QStringLiteral("Failed"), one, QStringLiteral("0"), "unchanged");
        row("lock held by the other program", QStringLiteral("Failed"), one, QStringLiteral("0"),
            "unchanged");
        // Nothing was loaded here, so there is no earlier counter 0 for an uncounted "new" to
        // leave in place: it expects none, where its success row expects 0. Updating or deleting
        // the missing R still counts as Ok.
        row("first save racing the other program's", QStringLiteral("Ok"), done,
            del       ? none
            : counted ? QStringLiteral("1")
                      : none,
            "both");
        row("file deleted", QStringLiteral("Ok"), done, doneCounter, "document");
    }
}

void TestDbOutcomes::outcomes()
{
    QFETCH(QString, condition);
    QFETCH(QString, op);
    QFETCH(QString, result);
    QFETCH(QString, record);
    QFETCH(QString, counter);
    QFETCH(QString, file);
    const bool race = condition.startsWith(QStringLiteral("first save"));
    if (!race)
        writeBytes(m_file, startText);

    if (condition == QStringLiteral("write fails")) {
        // Every write of the helper stops at one byte, as on a full disk.
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The change runs in the helper so that the size limit binds that process and not the
        // test. The helper's own store supplies the result, record and counter, hence the early
        // return below.
        helper.start(QStringLiteral(TAVI_DBPEER_HELPER),
                     {QStringLiteral("change"), m_file, op, QStringLiteral("1")});
        QVERIFY(helper.waitForFinished(30000));
        const QString said = QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        // A line such as result=Failed: reason record={"v":1} counter=0 gives the captures Failed,
        // {"v":1} and 0; the reason is skipped.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^result=(\\w+).* record=(.*) counter=(\\w+)$")).match(said);
        QVERIFY2(m.hasMatch(), qPrintable(said));
        QCOMPARE(m.captured(1), result);
        QCOMPARE(m.captured(2), record);
        QCOMPARE(m.captured(3), counter);
        QCOMPARE(readBytes(m_file), startText);
        return;
    }

    RecordingNotifier notifier;
    auto store = loadedStore(m_file, &notifier);
    TDbCollectionItem& options = *store->CollectionByName(QStringLiteral("Options"));
    int cntr = 0;
    // Fills cntr with the counter that belongs to the value read, which the counted changes below
    // hand back as proof of what they saw.
    options.GetRecord(QStringLiteral("R"), cntr, true);
    // R was read with counter 0, so 5 cannot match.
    if (condition == QStringLiteral("stale counter"))
        cntr = 5;
    if (condition == QStringLiteral("changed by the other program")) {
        // A second store in this process is enough here, as the row depends on the changed file
        // and not on who holds a lock. It is gone again before our change starts.
        RecordingNotifier otherNotifier;
        auto other = loadedStore(m_file, &otherNotifier);
        QVERIFY(other->CollectionByName(QStringLiteral("Options"))
                    ->NewOrUpdateRecord(QStringLiteral("R"), J(R"({"v": 3})")));
    }
    // Removed after loading, so R survives only in the store's memory and the save has to create
    // the file anew.
    if (condition == QStringLiteral("file deleted"))
        QVERIFY(QFile::remove(m_file));
    QProcess helper;
    if (condition == QStringLiteral("lock held by the other program"))
        QVERIFY(startHelper(helper, {QStringLiteral("hold"), m_file}, "held"));
    // The helper has loaded the missing file but writes nothing until it is told to go. The prefix
    // Q and the count 1 make it acknowledge Q0.
    if (race)
        QVERIFY(startHelper(
            helper, {QStringLiteral("write"), m_file, QStringLiteral("Q"), QStringLiteral("1")}, "loaded"));
    // Read after the other store's write, so "unchanged" in that row means the file that already
    // holds {"v": 3}.
    const QByteArray before = readBytes(m_file);

    const TChangeRecordTtp kind = kindOf(op);
    if (race) {
        helper.write("go\n"); // both save the missing file at once
        QVERIFY(helper.waitForBytesWritten(10000));
    }
    QElapsedTimer waited;
    // Started after the helper is ready, so the time covers the change alone.
    waited.start();
    const TRecordResult outcome =
        options.Change(QStringLiteral("R"), J(R"({"v": 2})"), kind, kind == NewRec ? nullptr : &cntr);
    if (condition.startsWith(QStringLiteral("lock held")))
        longestLockWaitMs = qMax(longestLockWaitMs, waited.elapsed());
    // End of input is what makes the holding helper let go and exit. Closing it only now keeps the
    // lock held throughout our change.
    helper.closeWriteChannel();
    // waitForFinished returns false for a process that was not started or has already ended, so
    // those cases are left out.
    if (helper.state() != QProcess::NotRunning)
        QVERIFY(helper.waitForFinished(30000));

    // The other program may hold the file's lock past the bounded wait on a loaded machine: then
    // ours fails, as promised, and leaves nothing behind, and only what was acknowledged is there.
    if (race && outcome.IsFailed() && outcome.Reason() == LoadResString(rsDbSaveBusy)) {
        QCOMPARE(textOf(store->Document().at(QStringLiteral("Options.R"))), QStringLiteral("none"));
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("ack Q0"));
        const JsonValue onDisk = JsonValue::parse(readBytes(m_file));
        QVERIFY(onDisk.at(QStringLiteral("Options.Q0")).deepEquals(J(R"({"v": 0})")));
        QVERIFY(onDisk.at(QStringLiteral("Options.R")).isNone());
        return;
    }
    // Cuts the reason off: "Failed: reason" becomes "Failed", while "Ok" has no colon and stays
    // whole.
    QCOMPARE(outcome.ToString().section(u':', 0, 0), result);
    QCOMPARE(textOf(store->Document().at(QStringLiteral("Options.R"))), record);
    // Counters are keyed by collection name and identifier joined without a separator.
    QCOMPARE(textOf(store->Counters().member(QStringLiteral("OptionsR"))), counter);
    // Change reports through its result alone; even a refusal or failure shows no message.
    QVERIFY(notifier.messages.isEmpty());
    if (file == QStringLiteral("unchanged")) {
        QCOMPARE(readBytes(m_file), before);
    } else if (file == QStringLiteral("document")) {
        QCOMPARE(readBytes(m_file), store->DocumentText());
    } else {
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("ack Q0"));
        const JsonValue onDisk = JsonValue::parse(readBytes(m_file));
        QVERIFY2(onDisk.at(QStringLiteral("Options.Q0")).deepEquals(J(R"({"v": 0})")),
                 qPrintable(onDisk.toJsonText()));
        QCOMPARE(textOf(onDisk.at(QStringLiteral("Options.R"))), record);
    }
    if (outcome.IsFailed() && condition.startsWith(QStringLiteral("lock held")))
        QVERIFY2(outcome.Reason().contains(QStringLiteral("another program is saving this file")),
                 qPrintable(outcome.Reason()));
}

// Neither helper has to succeed with all its writes, but what it acknowledged must survive the
// other's saves. Repeating the race gives different interleavings a chance to occur.
void TestDbOutcomes::twoProgramsOnAMissingFileKeepEveryAcknowledgedWrite()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QFile::remove(m_file);
        QProcess a;
        QProcess b;
        // Both must report "loaded" before either may go, so that both start from a missing file.
        QVERIFY(startHelper(a, {QStringLiteral("write"), m_file, QStringLiteral("A"), QStringLiteral("5")},
                            "loaded"));
        QVERIFY(startHelper(b, {QStringLiteral("write"), m_file, QStringLiteral("B"), QStringLiteral("5")},
                            "loaded"));
        // Both at once: a write waits in QProcess's buffer until it is pushed out.
        a.write("go\n");
        b.write("go\n");
        QVERIFY(a.waitForBytesWritten(10000) && b.waitForBytesWritten(10000));
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QStringList acknowledged;
        for (QProcess* helper : {&a, &b}) {
            for (const QByteArray& line : helper->readAllStandardOutput().split('\n')) {
                if (line.startsWith("ack "))
                    acknowledged << QString::fromUtf8(line.mid(4));
            }
        }
        // Without this check a run in which no write was acknowledged would pass the loop below
        // with nothing compared.
        QVERIFY(!acknowledged.isEmpty());
        const JsonValue onDisk = JsonValue::parse(readBytes(m_file)).member(QStringLiteral("Options"));
        for (const QString& id : acknowledged)
            QVERIFY2(onDisk.hasMember(id), qPrintable(id + QStringLiteral(" acknowledged, not in the file")));
    }
}

void TestDbOutcomes::refusedChangeIsNotWrittenByALaterSave()
{
    // The change refused because the other program held the lock must not reach the file with the
    // next save of another record.
    writeBytes(m_file, startText);
    RecordingNotifier notifier;
    auto store = loadedStore(m_file, &notifier);
    TDbCollectionItem& options = *store->CollectionByName(QStringLiteral("Options"));
    {
        QProcess helper;
        QVERIFY(startHelper(helper, {QStringLiteral("hold"), m_file}, "held"));
        QVERIFY(options.Change(QStringLiteral("R"), J(R"({"v": "discarded"})"), UpdateRec).IsFailed());
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(30000));
    }
    // A save writes the store's whole document, so a value left in memory by the failed change
    // would reach the file here.
    QVERIFY(options.Change(QStringLiteral("Other"), J(R"({"v": 5})"), NewRec).IsOk());
    const JsonValue onDisk = JsonValue::parse(readBytes(m_file));
    QVERIFY(onDisk.at(QStringLiteral("Options.R")).deepEquals(J(R"({"v": 1})")));
    QVERIFY(onDisk.at(QStringLiteral("Options.Other")).deepEquals(J(R"({"v": 5})")));
}

void TestDbOutcomes::messagesWaitUntilTheLockIsLetGo()
{
    // A notifier that looks whether the save lock is free while it "shows" its message: another
    // program must never wait for an unanswered box.
    struct LockProbe : RecordingNotifier
    {
        QString file;
        // One entry per warning, so the final comparison checks the number of messages as well as
        // the lock.
        QList<bool> lockFree;
        void ShowWarning(const QString& caption, const QString& text) override
        {
            QProcess probe;
            // The helper answers "held" once it has the lock, which it can get only if the saving
            // store has let go of it.
            lockFree << startHelper(probe, {QStringLiteral("hold"), file}, "held");
            probe.closeWriteChannel();
            probe.waitForFinished(30000);
            RecordingNotifier::ShowWarning(caption, text);
        }
    };
    writeBytes(m_file, startText);
    LockProbe notifier;
    notifier.file = m_file;
    auto window = loadedStore(m_file, &notifier);
    RecordingNotifier otherNotifier;
    auto cli = loadedStore(m_file, &otherNotifier);
    // The window's change is accepted but not yet saved, so the other store's write comes in
    // between and Save meets a conflict on R.
    window->SetReadOnly(true);
    QVERIFY(window->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("R"), J(R"({"v": 2})")));
    QVERIFY(cli->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("R"), J(R"({"v": 3})")));
    window->SetReadOnly(false);
    window->Save();
    QCOMPARE(notifier.texts(), QStringList{message(rsRecordChangedByOther, {QStringLiteral("R")})});
    QCOMPARE(notifier.lockFree, QList<bool>{true});
}

void TestDbOutcomes::readOnlyFileIsNotReplaced()
{
    // Root may rename over any file: the permission bits decide, not only access().
    writeBytes(m_file, startText);
    QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    RecordingNotifier notifier;
    auto store = loadedStore(m_file, &notifier);
    TDbCollectionItem& options = *store->CollectionByName(QStringLiteral("Options"));
    const TRecordResult outcome = options.Change(QStringLiteral("R"), J(R"({"v": 2})"), UpdateRec);
    QVERIFY(outcome.IsFailed());
    QCOMPARE(outcome.Reason(), m_file + QStringLiteral(": ") + LoadResString(rsDbFileReadOnly));
    QCOMPARE(readBytes(m_file), startText);
    // The refused value must not stay in memory either: the store still gives what the file holds.
    QVERIFY(options.GetRecord(QStringLiteral("R")).deepEquals(J(R"({"v": 1})")));
}

void TestDbOutcomes::recordWithoutIdentifierIsRefused()
{
    writeBytes(m_file, startText);
    RecordingNotifier notifier;
    auto store = loadedStore(m_file, &notifier);
    TDbCollectionItem& options = *store->CollectionByName(QStringLiteral("Options"));
    int cntr = 0;
    const TRecordResult outcome = options.Change(QString(), J(R"({"v": 2})"), UpdateRec, &cntr);
    QCOMPARE(outcome, TRecordResult::Failed(LoadResString(rsRecordWithoutId)));
    // The call that returns a bool must refuse the missing identifier too, not just Change.
    QVERIFY(!options.UpdateRecord(QString(), J(R"({"v": 2})")));
    QCOMPARE(readBytes(m_file), startText);
    QCOMPARE(cntr, 0);
}

QTEST_GUILESS_MAIN(TestDbOutcomes)
#include "test_dboutcomes.moc"
