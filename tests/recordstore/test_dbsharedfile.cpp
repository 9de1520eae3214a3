// One database file used by two programs at once (the window and the command line): what one of
// them writes survives the other's saves, a record both change keeps the first change, and a file
// another program left unreadable is never written over. Two stores on the same file stand for the
// two programs: each keeps its own document and counters, exactly as a separate process would.

#include "DbFileTestKit.h"
#include "RecordingNotifier.h"
#include "tests/JsonTestKit.h"

#include "platform/ResStrings.h"
#include "platform/TFileLock.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A program's store: the settings store's two collections, loaded from `fileName`.
std::unique_ptr<TDbFile> loadedStore(const QString& fileName, RecordingNotifier* notifier,
                                     const QString& version = QStringLiteral("0.0.0.0"))
{
    // The notifier is only borrowed, so callers declare it before the store and it outlives it.
    // Both collections and the version must be known before Load() reads the file.
    auto store = std::make_unique<TDbFile>();
    store->SetNotifier(notifier);
    store->SetDBVersion(version);
    store->Collections()->Add()->SetName(QStringLiteral("Options"));
    store->Collections()->Add()->SetName(QStringLiteral("Queue"));
    store->SetFileName(fileName);
    store->Load();
    return store;
}

const QByteArray startText = R"({"Options": {"R": {"v": 1}}, "Queue": {"Q": {"v": 1}}})";

} // namespace

// Each test loads its stores first and changes the file afterwards, so every store starts from a
// state that the file has since left behind. That gap is what a save has to reconcile.
class TestDbSharedFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bothProgramsWrite_data();
    void bothProgramsWrite();
    void changeKeptInMemoryIsShownWhenRefused();
    void countedChangeAfterTheOtherProgram();
    void unreadableFileIsNotWrittenOver_data();
    void unreadableFileIsNotWrittenOver();
    void saveWaitsForTheOtherProgramsSave();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// Runs before each data row as well, so each row gets an empty directory. The tests write the
// starting file themselves.
void TestDbSharedFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("settings.TaviencConfig"));
}

void TestDbSharedFile::bothProgramsWrite_data()
{
    // Each step: program A or B, Collection/ID, then "=N" to write {"v": N} or "-" to delete,
    // and "!" when that change must be refused (its caller learns of it from the result alone).
    QTest::addColumn<QByteArray>("start"); // empty: no file yet
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("expected");

    // B loaded before A wrote X and has never seen it. Its save must add Y to what the file holds
    // now instead of writing back its own older document.
    QTest::newRow("different collections")
        << startText << QStringList{QStringLiteral("A Options/X=2"), QStringLiteral("B Queue/Y=3")}
        << QByteArray(
               R"({"Options": {"R": {"v": 1}, "X": {"v": 2}}, "Queue": {"Q": {"v": 1}, "Y": {"v": 3}}})");
    // The last step has A change X a second time: its own earlier write is no conflict, and B's Y
    // must survive.
    QTest::newRow("one collection, each its own record")
        << startText
        << QStringList{QStringLiteral("A Options/X=2"), QStringLiteral("B Options/Y=3"),
                       QStringLiteral("A Options/X=4")}
        << QByteArray(
               R"({"Options": {"R": {"v": 1}, "X": {"v": 4}, "Y": {"v": 3}}, "Queue": {"Q": {"v": 1}}})");
    // A still holds Q from its load when B deletes it. A's saves must take over the deletion and
    // not bring Q back as if it were new.
    QTest::newRow("deleted record stays deleted")
        << startText
        << QStringList{QStringLiteral("B Queue/Q-"), QStringLiteral("A Options/X=2"),
                       QStringLiteral("A Options/R=5")}
        << QByteArray(R"({"Options": {"R": {"v": 5}, "X": {"v": 2}}, "Queue": {}})");
    // Both loaded v = 1. When B wants 3 the file already holds 2, which is neither B's starting
    // value nor its new one, so B is refused and 2 stays.
    QTest::newRow("both change one record")
        << startText << QStringList{QStringLiteral("A Options/R=2"), QStringLiteral("B Options/R=3!")}
        << QByteArray(R"({"Options": {"R": {"v": 2}}, "Queue": {"Q": {"v": 1}}})");
    QTest::newRow("delete of a record the other changed")
        << startText << QStringList{QStringLiteral("A Options/R=2"), QStringLiteral("B Options/R-!")}
        << QByteArray(R"({"Options": {"R": {"v": 2}}, "Queue": {"Q": {"v": 1}}})");
    // The refusal leaves B with the file's value 2. Its next change starts from there, so 4 is
    // written without conflict.
    QTest::newRow("change after a refusal")
        << startText
        << QStringList{QStringLiteral("A Options/R=2"), QStringLiteral("B Options/R=3!"),
                       QStringLiteral("B Options/R=4")}
        << QByteArray(R"({"Options": {"R": {"v": 4}}, "Queue": {"Q": {"v": 1}}})");
    // B still starts from 1 but wants the 2 that the file already has. Equal outcomes do not
    // conflict, and neither does deleting a record that is already gone.
    QTest::newRow("the same change twice")
        << startText
        << QStringList{QStringLiteral("A Options/R=2"), QStringLiteral("B Options/R=2"),
                       QStringLiteral("A Queue/Q-"), QStringLiteral("B Queue/Q-")}
        << QByteArray(R"({"Options": {"R": {"v": 2}}, "Queue": {}})");
    // Without a file there is no common starting state. A creates it, and B must merge into a file
    // that did not exist at its load. Here the store writes DBVersion itself.
    QTest::newRow("both start without a file")
        << QByteArray() << QStringList{QStringLiteral("A Options/X=1"), QStringLiteral("B Queue/Y=2")}
        << QByteArray(R"({"DBVersion": "0.0.0.0", "Options": {"X": {"v": 1}}, "Queue": {"Y": {"v": 2}}})");
}

void TestDbSharedFile::bothProgramsWrite()
{
    QFETCH(QByteArray, start);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, expected);
    if (!start.isEmpty())
        writeBytes(m_file, start);
    // Declared before the stores so that they are destroyed after them. One for each program.
    RecordingNotifier notifiers[2];
    // Both load before the first step, so each starts from the same text and learns of the other's
    // changes only through its own later calls.
    std::unique_ptr<TDbFile> stores[2] = {loadedStore(m_file, &notifiers[0]),
                                          loadedStore(m_file, &notifiers[1])};

    TDbFile* last = nullptr;
    for (const QString& step : steps) {
        // "B Options/R=3!" yields B, Options, R, 3, nothing for the dash, and "!". A mistyped step
        // fails the test instead of being skipped.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^([AB]) (\\w+)/(\\w+)(?:=(\\d+)|(-))(!?)$")).match(step);
        QVERIFY2(m.hasMatch(), qPrintable(step));
        // The comparison serves as the index: false is 0 for A, true is 1 for B.
        last = stores[m.captured(1) == QStringLiteral("B")].get();
        TDbCollectionItem* collection = last->CollectionByName(m.captured(2));
        const QString id = m.captured(3);
        // An empty fifth group means there was no dash, so the step writes a record. Otherwise it
        // deletes one.
        const bool changed =
            m.captured(5).isEmpty()
                ? collection->NewOrUpdateRecord(id, J(QStringLiteral("{\"v\": %1}").arg(m.captured(4))))
                : collection->DelRecord(id);
        // Without "!" the sixth group is empty and the change must succeed; with it the change
        // must be refused.
        QVERIFY2(changed == m.captured(6).isEmpty(), qPrintable(step));
        // A refusal because of the other program is not a failed save: LastChangeFailed() stays
        // false, and the file is compared below in that case too.
        QVERIFY(!collection->LastChangeFailed());
        // What was written is what the saving program now holds, in the one text form of the file.
        QCOMPARE(readBytes(m_file), last->Document().toDbText());
    }

    // The program of the last step has merged everything before it, so its document alone stands
    // for the final state. The other one may still be behind.
    QVERIFY2(last->Document().deepEquals(J(QString::fromUtf8(expected))),
             last->Document().toDbText().constData());
    QVERIFY(notifiers[0].messages.isEmpty());
    QVERIFY(notifiers[1].messages.isEmpty());
}

void TestDbSharedFile::changeKeptInMemoryIsShownWhenRefused()
{
    writeBytes(m_file, startText);
    RecordingNotifier notifier;
    auto window = loadedStore(m_file, &notifier);
    auto cli = loadedStore(m_file, &notifier);
    // While read-only, the change to 2 succeeds in memory and stays out of the file. That is why
    // the other program can then go from 1 to 3 without being refused.
    window->SetReadOnly(true);
    QVERIFY(window->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("R"), J(R"({"v": 2})")));
    QVERIFY(cli->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("R"), J(R"({"v": 3})")));

    // No caller waits for the result of this save: the store tells of the change it dropped.
    window->SetReadOnly(false);
    // The window started from 1 and holds 2, but the file has 3. The save keeps 3, drops the 2 and
    // reports exactly one record by its identifier.
    window->Save();
    QCOMPARE(notifier.texts(), QStringList{message(rsRecordChangedByOther, {QStringLiteral("R")})});
    QVERIFY(notifier.messages.at(0).warning);
    QCOMPARE(notifier.messages.at(0).caption, LoadResString(rsWarning));
    QVERIFY(J(QString::fromUtf8(readBytes(m_file))).deepEquals(cli->Document()));
    // The dropped change leaves memory as well, so a later save cannot bring the 2 back.
    QVERIFY(window->Document().deepEquals(cli->Document()));
}

void TestDbSharedFile::countedChangeAfterTheOtherProgram()
{
    writeBytes(m_file, startText);
    RecordingNotifier notifier;
    auto window = loadedStore(m_file, &notifier);
    auto cli = loadedStore(m_file, &notifier);
    TDbCollectionItem& options = *window->CollectionByName(QStringLiteral("Options"));
    int cntrR = 0;
    int cntrX = 0;
    // R has no counter yet, so cntrR becomes 0. Creating X on the next line raises cntrX to 1 and
    // writes X to the file.
    QVERIFY(!options.GetRecord(QStringLiteral("R"), cntrR, true).isNone());
    QVERIFY(options.NewRecord(QStringLiteral("X"), J(R"({"v": 1})"), cntrX));

    // This write comes first and also takes the window's X into the second store, so the change of
    // X that follows starts from the X in the file.
    QVERIFY(cli->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("R"), J(R"({"v": 2})")));
    QVERIFY(cli->CollectionByName(QStringLiteral("Options"))
                ->NewOrUpdateRecord(QStringLiteral("X"), J(R"({"v": 2})")));

    // Refused like a change by another window of the same program: the caller shows the message.
    QVERIFY(!options.UpdateRecord(QStringLiteral("X"), J(R"({"v": 3})"), cntrX));
    // The passed counter matched the window's own, so only the comparison with the file could
    // refuse the update. Even then it counts as a refusal, not a failure, and the store stays
    // silent.
    QVERIFY(!options.LastChangeFailed());
    QVERIFY(notifier.messages.isEmpty());
    QVERIFY(window->Document()
                .member(QStringLiteral("Options"))
                .member(QStringLiteral("X"))
                .deepEquals(J(R"({"v": 2})")));
    // R was taken from the file on the way: whoever holds its old counter read a value that is gone.
    QVERIFY(window->Document()
                .member(QStringLiteral("Options"))
                .member(QStringLiteral("R"))
                .deepEquals(J(R"({"v": 2})")));
    // The window never changed R itself, yet taking over the other program's value made the 0 read
    // earlier stale.
    QVERIFY(!options.UpdateRecord(QStringLiteral("R"), J(R"({"v": 3})"), cntrR));

    // Rereading fetches the value taken from the file together with its current counter, after
    // which the same update goes through.
    QVERIFY(!options.GetRecord(QStringLiteral("X"), cntrX, true).isNone());
    QVERIFY(options.UpdateRecord(QStringLiteral("X"), J(R"({"v": 3})"), cntrX));
    QVERIFY(J(QString::fromUtf8(readBytes(m_file)))
                .deepEquals(J(R"({"Options": {"R": {"v": 2}, "X": {"v": 3}}, "Queue": {"Q": {"v": 1}}})")));
    QVERIFY(notifier.messages.isEmpty());
}

void TestDbSharedFile::unreadableFileIsNotWrittenOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // %1: the file's name

    // Qt Test calls the data function before init() has made this row's directory, so the path is
    // not known yet. "%1" passes through message() unchanged and the test fills it in.
    const QString fileName = QStringLiteral("%1");
    QTest::newRow("not JSON") << QByteArray(R"({"DBVersion": "2.0.0.0", "Options": )")
                              << message(
                                     rsDbDamaged,
                                     {fileName, QStringLiteral("a value expected at the end of the text")});
    QTest::newRow("no object") << QByteArray(R"([{"DBVersion": "2.0.0.0"}])")
                               << message(rsDbDamaged,
                                          {fileName, QStringLiteral("the file holds no JSON object")});
    QTest::newRow("newer version") << QByteArray(R"({"DBVersion": "3.0.0.0"})")
                                   << message(rsDbNewer, {fileName, QStringLiteral("3.0.0.0"),
                                                          QStringLiteral("2.0.0.0")});
    QTest::newRow("older version") << QByteArray(R"({"DBVersion": "1.0.0.0"})")
                                   << message(rsUnableToConvertDb, {fileName, QStringLiteral("1.0.0.0"),
                                                                    QStringLiteral("2.0.0.0")});
}

void TestDbSharedFile::unreadableFileIsNotWrittenOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The file is readable at load time, so the store opens normally and meets the bad bytes only
    // when it saves.
    writeBytes(m_file, R"({"DBVersion": "2.0.0.0", "Options": {}})");
    RecordingNotifier notifier;
    auto store = loadedStore(m_file, &notifier, QStringLiteral("2.0.0.0"));
    QVERIFY(store->DbIsOpen());

    writeBytes(m_file, bytes); // by a third program
    TDbCollectionItem& options = *store->CollectionByName(QStringLiteral("Options"));
    QVERIFY(!options.NewOrUpdateRecord(QStringLiteral("X"), J("{}")));
    // Unlike a conflict over a record, this is a failed save: the flag is set, saving is switched
    // off, and one message that is not a warning is shown.
    QVERIFY(options.LastChangeFailed());
    QCOMPARE(readBytes(m_file), bytes);
    QVERIFY(store->SaveDisabled());
    QCOMPARE(notifier.texts(), QStringList{expected.arg(m_file)});
    QVERIFY(!notifier.messages.at(0).warning);
}

void TestDbSharedFile::saveWaitsForTheOtherProgramsSave()
{
    writeBytes(m_file, startText);
    RecordingNotifier notifier;
    auto store = loadedStore(m_file, &notifier);
    TDbCollectionItem& options = *store->CollectionByName(QStringLiteral("Options"));
    {
        // The other program is in the middle of its save (and stays there).
        const TFileLock other(m_file, 0);
        // The lock must really be held, or the refusal below would prove nothing. It lasts until
        // the end of this block.
        QVERIFY(!other.Busy());
        QVERIFY(!options.NewOrUpdateRecord(QStringLiteral("X"), J(R"({"v": 2})")));
        QVERIFY(options.LastChangeFailed());
        // The reason is kept with the collection for the caller to read, and the file stays byte
        // for byte as it was.
        QVERIFY2(options.LastChangeError().contains(QStringLiteral("another program is saving this file")),
                 qPrintable(options.LastChangeError()));
        QCOMPARE(readBytes(m_file), startText);
    }
    // The same call succeeds once the lock is gone, so a busy file does not switch off saving as
    // an unreadable one does.
    QVERIFY(options.NewOrUpdateRecord(QStringLiteral("X"), J(R"({"v": 2})")));
    QCOMPARE(readBytes(m_file), store->Document().toDbText());
    // Saving leaves only the database file in the listing, with no lock or temporary file beside
    // it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QFileInfo(m_file).fileName()});
}

QTEST_GUILESS_MAIN(TestDbSharedFile)
#include "test_dbsharedfile.moc"
