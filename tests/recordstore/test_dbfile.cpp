// The database file: its text form, the encodings it is read in, the version check with refusal and
// upgrade, files that cannot be taken as a database, atomic saving, and read-only stores.

#include "DbFileTestKit.h"
#include "RecordingNotifier.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/EDbFException.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace {

// Shorthand for the JSON literals below. The text arrives as bytes, so a raw string literal can be
// passed straight in and its backslash escapes are resolved by the JSON parser.
JsonValue parsed(const QByteArray& text)
{
    return JsonValue::parse(text);
}

// Whether `text` is message 65233 for `fileName`, whatever reason it gives.
bool isDamagedMessage(const QString& text, const QString& fileName)
{
    // U+0001 stands in for the reason, so splitting the finished message on it leaves the fixed
    // wording before and after the reason. This works while the message contains the reason once;
    // without it there would be no second piece to read.
    const QStringList around = message(rsDbDamaged, {fileName, QStringLiteral("\x01")}).split(u'\x01');
    // The length must exceed that of both pieces together. This rules out an empty reason, and
    // also a short text in which the beginning and the end match the same characters.
    return text.startsWith(around.at(0)) && text.endsWith(around.at(1)) &&
           text.size() > around.join(QString()).size();
}

// A store as the program configures its settings store: version "0.0.0.0", one collection "Options".
std::unique_ptr<TDbFile> makeStore(const QString& fileName, RecordingNotifier* notifier,
                                   const QString& version = QStringLiteral("0.0.0.0"))
{
    // The version, the collection and the file name are set before the store is returned, so a
    // test can call Load at once or change a setting such as SetReadOnly first. The notifier is
    // passed as a plain pointer to the fixture's member, which outlives the stores the tests
    // create.
    auto store = std::make_unique<TDbFile>();
    store->SetNotifier(notifier);
    store->SetDBVersion(version);
    store->Collections()->Add()->SetName(QStringLiteral("Options"));
    store->SetFileName(fileName);
    return store;
}

TDbCollectionItem* options(TDbFile& store)
{
    // The callers dereference the result without a check. That holds for stores from makeStore,
    // which adds this collection.
    return store.CollectionByName(QStringLiteral("Options"));
}

QByteArray databaseText(const QByteArray& versionMember, const QByteArray& recordValue = "1")
{
    // The version is inserted as raw JSON, so a string brings its own quotes and a number or null
    // can be given too. For "\"1.2\"" the result is {"DBVersion": "1.2", "Options": {"R": {"v":
    // 1}}}. A null QByteArray leaves the member out altogether, which differs from an empty
    // version, written as "\"\"".
    QByteArray text = "{";
    if (!versionMember.isNull())
        text += "\"DBVersion\": " + versionMember + ", ";
    return text + "\"Options\": {\"R\": {\"v\": " + recordValue + "}}}";
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row. init runs before each of those runs, so rows share
// neither files nor recorded messages.
class TestDbFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises this slot by its name and does not count it as a test.
    void init();

    void workedExampleText();
    void nonAsciiRoundTrips();
    void readsEncodings_data();
    void readsEncodings();
    void missingFile();
    void loadedLoadsOnlyWithAutoLoad_data();
    void loadedLoadsOnlyWithAutoLoad();

    void compareVersions_data();
    void compareVersions();
    void versions_data();
    void versions();
    void newerFileRefusesSavingUntilFileNameAssigned();
    void olderFile_data();
    void olderFile();

    void unreadableFileIsKept_data();
    void unreadableFileIsKept();
    void failedSaveKeepsPreviousFile();
    void sizeLimitKeepsPreviousFile_data();
    void sizeLimitKeepsPreviousFile();
    void fullFileSystemKeepsPreviousFile();
    void recordTheReaderRefusesIsNotWritten_data();
    void recordTheReaderRefusesIsNotWritten();
    void lockedFolder_data();
    void lockedFolder();
    void staleTemporaryCopiesRemoved();
    void replacedFileKeepsPermissionsAndLinks();
    void saveIntoMissingFolderRaises();
    void readOnlyWritesNothing();
    void saveToWritesACopyAside();
    void saveToWritesNothingItMayNot_data();
    void saveToWritesNothingItMayNot();
    void mongoDbStoreLeavesTheFileAlone();

    void recordNotFoundMessage();

private:
    // Held by pointer so that init can replace it; destroying the old QTemporaryDir removes its
    // folder and the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the database inside m_dir. init sets the path but creates no file, so a test that
    // needs existing content writes it first.
    QString m_file;
    // Shared by the stores of one test, so a message from a second store shows up here as well.
    RecordingNotifier m_notifier;
};

void TestDbFile::init()
{
    // A new folder for every run. A failed check here makes Qt Test skip the test function, so no
    // test works with an unusable folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("settings.TaviencConfig"));
    m_notifier.messages.clear();
}

void TestDbFile::workedExampleText()
{
    // Checks the saved file byte for byte: member order, indentation, escapes and line ends.
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    const JsonValue record =
        parsed(R"({"AspectRatio": "16:9", "BitRate": 5000, "Duration": "", "EDebug": false,
        "Filters": "", "FrameRate": "25P", "KeepExt": false, "NormalizeAudio": false,
        "OutputDir": "C:\\video\\output\\", "Resolution": "HD1080 1920x1080", "Rotate": 0, "Start": "",
        "VFormat": 0, "WinVideoDir": "C:\\video\\"})");
    int cntr = 0;
    // The read comes first because the write below is given the counter it was called with. The
    // record does not exist yet, so the read returns none and NewOrUpdateRecord has to create it.
    QVERIFY(options(*store)->GetRecord(QStringLiteral("Options"), cntr, true).isNone());
    QVERIFY(options(*store)->NewOrUpdateRecord(QStringLiteral("Options"), record, cntr));

    // One space of indentation per nesting level, and a backslash stored as two characters. The
    // record's members were given in alphabetical order already, so this list does not tell
    // insertion order from sorting.
    const QList<QByteArray> lines = {
        R"({)",
        R"( "DBVersion": "0.0.0.0",)",
        R"( "Options": {)",
        R"(  "Options": {)",
        R"(   "AspectRatio": "16:9",)",
        R"(   "BitRate": 5000,)",
        R"(   "Duration": "",)",
        R"(   "EDebug": false,)",
        R"(   "Filters": "",)",
        R"(   "FrameRate": "25P",)",
        R"(   "KeepExt": false,)",
        R"(   "NormalizeAudio": false,)",
        R"(   "OutputDir": "C:\\video\\output\\",)",
        R"(   "Resolution": "HD1080 1920x1080",)",
        R"(   "Rotate": 0,)",
        R"(   "Start": "",)",
        R"(   "VFormat": 0,)",
        R"(   "WinVideoDir": "C:\\video\\")",
        R"(  })",
        R"( })",
        R"(})",
    };
    // CR LF goes between the lines but not after the last one: the separator is added before a
    // line, and left out while the text is still empty. The file therefore ends with the closing
    // brace.
    QByteArray expected;
    for (const QByteArray& line : lines)
        expected += (expected.isEmpty() ? QByteArray() : QByteArray("\r\n")) + line;
    QCOMPARE(readBytes(m_file), expected);
    QVERIFY(m_notifier.messages.isEmpty());
}

void TestDbFile::nonAsciiRoundTrips()
{
    const QString text = QStringLiteral("Привет, мир ё");
    {
        // The inner scope destroys the first store before the file is examined, so what the second
        // store returns further down can come from nowhere but the file.
        auto store = makeStore(m_file, &m_notifier);
        store->Load();
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("Имя"), JsonValue::makeString(text));
        // 0xD83D is the first half of a surrogate pair, followed here by a plain x instead of its
        // second half. Such a string is not valid UTF-16, yet it must survive a save and a load.
        record.setMember(QStringLiteral("Lone"), JsonValue::makeString(QString(QChar(0xD83D)) + u'x'));
        QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), record));
    }
    const QByteArray bytes = readBytes(m_file);
    // The cast matters where char is signed: a byte such as 0xD0 would be -48 there, less than
    // 128, and would pass unnoticed.
    for (const char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 128, "the file is not plain ASCII");
    // In a raw string the backslashes are literal, so this looks for the escapes themselves: four
    // lower-case hexadecimal digits per code unit, in member names as well as in values.
    QVERIFY(bytes.contains(
        R"("\u0418\u043c\u044f": "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440 \u0451")"));

    auto second = makeStore(m_file, &m_notifier);
    second->Load();
    QVERIFY(second->DbIsOpen());
    QCOMPARE(options(*second)->GetRecord(QStringLiteral("R")).member(QStringLiteral("Имя")).asString(), text);
    // A surrogate without its partner is written as its code unit and read back as it was.
    QVERIFY(bytes.contains(R"("Lone": "\ud83dx")"));
    QCOMPARE(options(*second)->GetRecord(QStringLiteral("R")).member(QStringLiteral("Lone")).asString(),
             QString(QChar(0xD83D)) + u'x');
    QVERIFY(m_notifier.messages.isEmpty());
}

void TestDbFile::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");

    // The sample mixes two-byte Cyrillic letters, a three-byte symbol and an emoji outside the
    // basic plane, which takes four bytes in UTF-8 and a surrogate pair in UTF-16.
    const QString cyrillic = QStringLiteral("Привет ☺ 😀");
    const QString text =
        QStringLiteral("{\"DBVersion\": \"0.0.0.0\", \"Options\": {\"R\": {\"v\": \"%1\"}}}");
    // QStringEncoder writes no byte order mark unless asked to, so the row puts FF FE in front
    // itself.
    auto encoder = QStringEncoder(QStringEncoder::Utf16LE);
    QTest::newRow("UTF-16LE after FF FE")
        << QByteArray("\xFF\xFE") + QByteArray(encoder(text.arg(cyrillic))) << cyrillic;
    QTest::newRow("UTF-8 after its mark")
        << QByteArray("\xEF\xBB\xBF") + text.arg(cyrillic).toUtf8() << cyrillic;
    QTest::newRow("UTF-8") << text.arg(cyrillic).toUtf8() << cyrillic;
    // As Latin-1 these become the single bytes E9, DC and FF. E9 followed by a space is not valid
    // UTF-8, and FF never occurs in it, so the reader has to take the file as 8-bit text.
    const QString latin = QStringLiteral("caf\u00e9 \u00dc \u00ff");
    QTest::newRow("8-bit characters") << text.arg(latin).toLatin1() << latin;
    // The file is pure ASCII here, so the encoding plays no part: the characters come from the
    // JSON escapes, and the last two must join into one emoji.
    QTest::newRow("escapes") << text.arg(QStringLiteral("\\u0416\\ud83d\\ude00")).toLatin1()
                             << QStringLiteral("Ж😀");
}

void TestDbFile::readsEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    writeBytes(m_file, bytes);
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    // An encoding the reader knows is accepted silently. The checks for messages and for an open
    // store come first, so a refused file is not mistaken for a wrong value.
    QVERIFY(m_notifier.messages.isEmpty());
    QVERIFY(store->DbIsOpen());
    QCOMPARE(options(*store)->GetRecord(QStringLiteral("R")).member(QStringLiteral("v")).asString(), value);
}

void TestDbFile::missingFile()
{
    auto store = makeStore(m_file, &m_notifier);
    // A missing file is no error: the store stays closed, holds a document with nothing but its
    // version, creates no file and shows no message.
    store->Load();
    QVERIFY(!store->DbIsOpen());
    QVERIFY(store->Document().deepEquals(parsed(R"({"DBVersion": "0.0.0.0"})")));
    QVERIFY(!QFile::exists(m_file));
    QVERIFY(m_notifier.messages.isEmpty());

    // A store that is not open still accepts a change, and that first change creates the file with
    // the version and the record.
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed("{}")));
    QVERIFY(
        parsed(readBytes(m_file)).deepEquals(parsed(R"({"DBVersion": "0.0.0.0", "Options": {"R": {}}})")));

    // New discards the record just added, leaving the version alone in the document, and opens the
    // store without a Load.
    store->New();
    QVERIFY(store->DbIsOpen());
    QVERIFY(store->Document().deepEquals(parsed(R"({"DBVersion": "0.0.0.0"})")));
}

void TestDbFile::loadedLoadsOnlyWithAutoLoad_data()
{
    QTest::addColumn<bool>("autoLoad");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestDbFile::loadedLoadsOnlyWithAutoLoad()
{
    QFETCH(bool, autoLoad);
    writeBytes(m_file, databaseText("\"0.0.0.0\""));
    auto store = makeStore(m_file, &m_notifier);
    store->SetAutoLoad(autoLoad);
    // Loaded stands in for Load here. With AutoLoad off, the store stays closed and the record
    // present in the file is not visible through it.
    store->Loaded();
    QCOMPARE(store->DbIsOpen(), autoLoad);
    QCOMPARE(options(*store)->GetRecord(QStringLiteral("R")).isNone(), !autoLoad);
}

void TestDbFile::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected"); // 2: the comparison fails
    QTest::newRow("equal") << "0.0.0.0"
                           << "0.0.0.0" << 0;
    QTest::newRow("last part higher") << "0.0.0.1"
                                      << "0.0.0.0" << 1;
    QTest::newRow("first part lower") << "0.9.9.9"
                                      << "1.0.0.0" << -1;
    // Compared as text, "10" would sort before "9"; as numbers, 10 is higher.
    QTest::newRow("parts compare as numbers") << "10.0.0.0"
                                              << "9.0.0.0" << 1;
    QTest::newRow("leading zeros") << "01.0.0.0"
                                   << "1.0.0.0" << 0;
    // Comparison stops after four parts, so the 7 does not make the version newer.
    QTest::newRow("fifth part ignored") << "0.0.0.0.7"
                                        << "0.0.0.0" << 0;
    // The first parts, 1 and 0, settle the result, so the missing third and fourth parts of "1.2"
    // are never needed. The next row shows the opposite: "0.0" ties on two parts and fails when
    // the third is wanted.
    QTest::newRow("decided before missing parts") << "1.2"
                                                  << "0.0.0.0" << 1;
    QTest::newRow("missing part reached") << "0.0"
                                          << "0.0.0.0" << 2;
    QTest::newRow("empty") << ""
                           << "0.0.0.0" << 2;
    QTest::newRow("not a number") << "0.0.x.0"
                                  << "0.0.0.0" << 2;
    // A part missing on the right fails as well, here at the fourth part after three ties.
    QTest::newRow("failure on the right") << "0.0.0.0"
                                          << "0.0.0" << 2;
}

void TestDbFile::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    if (expected == 2) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TDbFile::CompareVersions(a, b));
    } else {
        QCOMPARE(TDbFile::CompareVersions(a, b), expected);
        // Swapping the arguments must flip the sign, so each row that yields a result also tests
        // the opposite order; 0 stays 0.
        QCOMPARE(TDbFile::CompareVersions(b, a), -expected);
    }
}

void TestDbFile::versions_data()
{
    QTest::addColumn<QByteArray>("versionMember"); // the member's JSON text; null: no member
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("messageId"); // 0: no message
    QTest::addColumn<QString>("loaded");

    // A null QByteArray makes databaseText omit the member. A missing, empty or null version is
    // accepted like the store's own.
    QTest::newRow("no version") << QByteArray() << true << 0 << QString();
    QTest::newRow("0.0.0.0") << QByteArray("\"0.0.0.0\"") << true << 0 << QString();
    QTest::newRow("empty version") << QByteArray("\"\"") << true << 0 << QString();
    QTest::newRow("null version") << QByteArray("null") << true << 0 << QString();
    QTest::newRow("five parts") << QByteArray("\"0.0.0.0.5\"") << true << 0 << QString();
    QTest::newRow("1.0.0.0 is newer") << QByteArray("\"1.0.0.0\"") << false << int(rsDbNewer) << "1.0.0.0";
    // The version is reported as it stands in the file, without being padded to four parts.
    QTest::newRow("1.2 is newer") << QByteArray("\"1.2\"") << false << int(rsDbNewer) << "1.2";
    // The first two parts tie and the third is missing, so the versions cannot be ordered. The
    // file is then reported as damaged, not as newer.
    QTest::newRow("0.0 fails the comparison")
        << QByteArray("\"0.0\"") << false << int(rsDbDamaged) << QString();
    // The JSON number 1 becomes the text "1", whose first part already beats 0, so the missing
    // parts do not matter.
    QTest::newRow("a number is read as its text") << QByteArray("1") << false << int(rsDbNewer) << "1";
}

void TestDbFile::versions()
{
    QFETCH(QByteArray, versionMember);
    QFETCH(bool, opened);
    QFETCH(int, messageId);
    QFETCH(QString, loaded);

    writeBytes(m_file, databaseText(versionMember));
    auto store = makeStore(m_file, &m_notifier);
    store->Load();

    QCOMPARE(store->DbIsOpen(), opened);
    // Refusing a file also turns saving off; otherwise the next change would overwrite data this
    // store never took in.
    QCOMPARE(store->SaveDisabled(), !opened);
    if (opened) {
        QVERIFY(m_notifier.messages.isEmpty());
        QVERIFY(!options(*store)->GetRecord(QStringLiteral("R")).isNone());
        return;
    }
    // Nothing of the refused file stays in memory, not even its version.
    QVERIFY(store->Document().deepEquals(parsed(R"({"DBVersion": "0.0.0.0"})")));
    QCOMPARE(m_notifier.messages.size(), 1);
    QCOMPARE(m_notifier.messages.at(0).caption, LoadResString(rsError));
    const QString text = m_notifier.messages.at(0).text;
    // The wording for a newer file is compared in full, with the path, the file's version and the
    // store's version. The reason in a damage message is not fixed, so there just the text around
    // it is checked.
    if (messageId == rsDbNewer)
        QCOMPARE(text, message(rsDbNewer, {m_file, loaded, QStringLiteral("0.0.0.0")}));
    else
        QVERIFY2(isDamagedMessage(text, m_file), qPrintable(text));
}

void TestDbFile::newerFileRefusesSavingUntilFileNameAssigned()
{
    const QByteArray newer = databaseText("\"1.0.0.0\"");
    writeBytes(m_file, newer);
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    // Drops the message that Load gave about the newer file, so the count below covers the two
    // changes alone.
    m_notifier.messages.clear();

    const JsonValue record = parsed(R"({"v": 2})");
    // While saving is disabled, a change still reports success and takes effect in memory. The
    // user learns from a message, one per change, that it was not written. Deleting Q, which does
    // not exist, follows the same course.
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), record));
    QVERIFY(options(*store)->DelRecord(QStringLiteral("Q")));
    const QString refused = message(rsCantSaveDb, {m_file});
    QCOMPARE(m_notifier.texts(), QStringList({refused, refused}));
    // The newer file must be untouched to the byte, although the record in memory has changed.
    QCOMPARE(readBytes(m_file), newer);
    QVERIFY(options(*store)->GetRecord(QStringLiteral("R")).deepEquals(record));

    m_notifier.messages.clear();
    // Assigning a file name, even the same one, lifts the refusal. The next change then replaces
    // the newer file with the document in memory, including the store's lower version 0.0.0.0.
    store->SetFileName(m_file);
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), record));
    QVERIFY(m_notifier.messages.isEmpty());
    QVERIFY(parsed(readBytes(m_file))
                .deepEquals(parsed(R"({"DBVersion": "0.0.0.0", "Options": {"R": {"v": 2}}})")));
}

void TestDbFile::olderFile_data()
{
    QTest::addColumn<QString>("handler"); // none, converts, declines, throws
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("backedUp");

    QTest::newRow("converted") << "converts"
                               << "0.0.0.1" << true << true;
    QTest::newRow("handler declines") << "declines"
                                      << "0.0.0.1" << false << true;
    QTest::newRow("handler raises") << "throws"
                                    << "0.0.0.1" << false << true;
    QTest::newRow("no handler") << "none"
                                << "0.0.0.1" << false << false;
    // The file's version becomes part of the backup's name. Followed as a path,
    // settings.TaviencConfig.v-1.0.0.0.x/../../elsewhere.bak climbs out of the temporary folder
    // and ends beside it. Such a file must be refused as damaged before any backup is made.
    QTest::newRow("version naming another folder") << "converts"
                                                   << "-1.0.0.0.x/../../elsewhere" << false << false;
}

void TestDbFile::olderFile()
{
    QFETCH(QString, handler);
    QFETCH(QString, fileVersion);
    QFETCH(bool, opened);
    QFETCH(bool, backedUp);

    JsonValue original = parsed(R"({"Options": {"R": {"old": true, "text": "\u0416"}}})");
    original.setMember(QStringLiteral("DBVersion"), JsonValue::makeString(fileVersion));
    // The file is written in the store's own text form, and its bytes are read back so that the
    // backup and a refused original can be compared exactly.
    writeBytes(m_file, original.toDbText());
    const QByteArray before = readBytes(m_file);
    const QString backup = m_file + QStringLiteral(".v") + fileVersion + QStringLiteral(".bak");

    auto store = makeStore(m_file, &m_notifier, QStringLiteral("0.0.0.2"));
    QString nameDuringConversion;
    if (handler != QLatin1String("none")) {
        // Load calls this handler, so the locals captured by reference are still alive when it
        // runs. A failed QVERIFY inside returns from the lambda alone, though the test is still
        // marked as failed.
        store->onDataBaseUpdate = [&](TDbFile* sender, bool& success) {
            // success arrives as false, so a handler that does nothing declines the conversion.
            QVERIFY(!success);
            nameDuringConversion = sender->FileName();
            if (handler == QLatin1String("throws"))
                throw std::runtime_error("conversion failed");
            if (handler == QLatin1String("converts")) {
                // The handler converts the document in place: setMember on the value returned by
                // at reaches the document itself. It then records the new version and reports
                // success.
                sender->Document()
                    .at(QStringLiteral("Options.R"))
                    .setMember(QStringLiteral("new"), JsonValue::makeInt(1));
                sender->SetLoadedDBVersion(QStringLiteral("0.0.0.2"));
                success = true;
            }
        };
    }
    store->Load();

    QCOMPARE(store->DbIsOpen(), opened);
    // During the conversion the store's file name was that of the backup; after Load it must be
    // the original again, whether the conversion worked, was declined or threw.
    QCOMPARE(store->FileName(), m_file);
    QCOMPARE(store->SaveDisabled(), !opened);
    QCOMPARE(QFile::exists(backup), backedUp);
    if (backedUp) {
        QCOMPARE(readBytes(backup), before);
        QCOMPARE(nameDuringConversion, backup);
    }
    // Two files are the database and its backup. Any further file would be a leftover from the
    // upgrade.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), backedUp ? 2 : 1);

    QStringList expected;
    // The notice naming the backup comes before the outcome. A successful upgrade adds nothing to
    // it, while a failed one adds the message that the file could not be converted. Without a
    // handler there is no backup, so the failure message stands alone.
    if (backedUp)
        expected << message(rsWillUpdateDb, {m_file, backup});
    if (opened) {
        QCOMPARE(m_notifier.texts(), expected);
        // Copies of a JsonValue share their contents, so the expected document is built on a deep
        // copy.
        JsonValue converted = original.deepCopy();
        converted.at(QStringLiteral("Options.R")).setMember(QStringLiteral("new"), JsonValue::makeInt(1));
        converted.setMember(QStringLiteral("DBVersion"), JsonValue::makeString(QStringLiteral("0.0.0.2")));
        // Load has already written the converted document to the file; the test makes no Save
        // call.
        QVERIFY(parsed(readBytes(m_file)).deepEquals(converted));
        QVERIFY(options(*store)
                    ->GetRecord(QStringLiteral("R"))
                    .deepEquals(converted.at(QStringLiteral("Options.R"))));
        return;
    }
    // After a failed conversion the file keeps its old bytes, and memory holds an empty document
    // at the store's own version, without the handler's edits.
    QCOMPARE(readBytes(m_file), before);
    QVERIFY(store->Document().deepEquals(parsed(R"({"DBVersion": "0.0.0.2"})")));
    if (fileVersion.contains(u'/')) {
        QCOMPARE(m_notifier.messages.size(), 1);
        QVERIFY(isDamagedMessage(m_notifier.messages.at(0).text, m_file));
    } else {
        expected << message(rsUnableToConvertDb, {m_file, fileVersion, QStringLiteral("0.0.0.2")});
        QCOMPARE(m_notifier.texts(), expected);
    }
}

void TestDbFile::unreadableFileIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not JSON") << QByteArray("{\"DBVersion\": \"0.0.0.0\", \"Options\": {\"R\": ");
    // An empty file is treated as damaged, unlike a missing one, which loads as an empty store
    // without a message.
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("top-level array") << QByteArray("[{\"DBVersion\": \"0.0.0.0\"}]");
    QTest::newRow("top-level string") << QByteArray("\"0.0.0.0\"");
    // The zero byte is appended as a character, so it becomes part of the data. A reader that
    // stopped at it would see a complete object and miss the text behind it.
    QTest::newRow("text after the object") << QByteArray("{\"DBVersion\": \"0.0.0.0\"}") + '\0' + "{\"x\"";
    // Without FF FE nothing marks the file as UTF-16, and its text has a zero byte after each
    // ASCII character, which is not JSON.
    auto utf16 = QStringEncoder(QStringEncoder::Utf16LE);
    QTest::newRow("UTF-16 without its mark")
        << QByteArray(utf16(QStringLiteral("{\"DBVersion\": \"0.0.0.0\"}")));
    // This one is well-formed JSON; it is refused because its version cannot be compared.
    QTest::newRow("version fails the comparison") << databaseText("\"0.0\"");
}

void TestDbFile::unreadableFileIsKept()
{
    QFETCH(QByteArray, bytes);
    writeBytes(m_file, bytes);
    auto store = makeStore(m_file, &m_notifier);
    store->Load();

    QVERIFY(!store->DbIsOpen());
    QVERIFY(store->SaveDisabled());
    QVERIFY(store->Document().deepEquals(parsed(R"({"DBVersion": "0.0.0.0"})")));
    QCOMPARE(m_notifier.messages.size(), 1);
    QCOMPARE(m_notifier.messages.at(0).caption, LoadResString(rsError));
    QVERIFY2(isDamagedMessage(m_notifier.messages.at(0).text, m_file),
             qPrintable(m_notifier.messages.at(0).text));

    m_notifier.messages.clear();
    // These are the overloads that take a counter. They too report success and change memory
    // alone, with one refusal message per call.
    int cntr = 0;
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed("{}"), cntr));
    QVERIFY(options(*store)->DelRecord(QStringLiteral("R"), cntr));
    QCOMPARE(m_notifier.texts(), QStringList(2, message(rsCantSaveDb, {m_file})));
    QCOMPARE(readBytes(m_file), bytes);
    // A refused file gets no backup and no temporary copy beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
}

void TestDbFile::failedSaveKeepsPreviousFile()
{
#ifdef Q_OS_UNIX
    // A file size limit makes the write fail part-way, as a full disk would.
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": "small"})")));
    // The good content the failed save must preserve; its size also sets the limit below.
    const QByteArray before = readBytes(m_file);

    // The limit and the signal handling apply to the whole process. The results are therefore kept
    // in variables and checked after both are restored, since a failing QVERIFY would return and
    // leave the limit in force for later tests.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. While it is ignored, a write past the limit fails with
    // an error the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 100 bytes above the present size leave room for the old content but not for the 20000
    // characters added next.
    limited.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);

    JsonValue big = JsonValue::makeObject();
    big.setMember(QStringLiteral("v"), JsonValue::makeString(QString(20000, u'x')));
    const bool changed = options(*store)->NewRecord(QStringLiteral("Big"), big);
    const bool takenBack = options(*store)->GetRecord(QStringLiteral("Big")).isNone();
    bool raised = false;
    try {
        // The failed NewRecord removed the record from memory, so it is put back before Save;
        // otherwise Save would write the small document, which fits.
        options(*store)->SetRecordNo1(QStringLiteral("Big"), big);
        store->Save();
    } catch (const std::exception&) {
        raised = true;
    }

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!changed);
    QVERIFY(takenBack); // the failed change left memory as it was
    QVERIFY(raised);
    QCOMPARE(readBytes(m_file), before);
    // Hidden files are listed as well, so a temporary copy left behind would show whatever its
    // name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.TaviencConfig")});
    // A failed write is reported by the return value or the exception, not through the notifier.
    QVERIFY(m_notifier.messages.isEmpty());
#else
    QSKIP("needs a file size limit");
#endif
}

void TestDbFile::sizeLimitKeepsPreviousFile_data()
{
    QTest::addColumn<int>("textLength");
    // Both lengths exceed the 100 bytes of room. They differ in when the failure shows: a short
    // text may sit in a buffer until it is flushed, while a long one already fails during the
    // write.
    QTest::newRow("held in the write buffer until the end") << 2000;
    QTest::newRow("written through at once") << 100000;
}

void TestDbFile::sizeLimitKeepsPreviousFile()
{
#ifdef TAVI_DBSAVE_HELPER
    // A child saves under a file-size limit, as a full disk stops a write part-way.
    QFETCH(int, textLength);
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": "small"})")));
    const QByteArray before = readBytes(m_file);

    QProcess child;
    // The limit is set inside the child, so this process needs no restoring. The arguments are the
    // file, the limit and the length of the text.
    child.start(QStringLiteral(TAVI_DBSAVE_HELPER),
                {m_file, QString::number(before.size() + 100), QString::number(textLength)});
    QVERIFY(child.waitForFinished(30000));
    // The helper exits with a non-zero code when it could not set up the experiment, for instance
    // when the store did not open. Zero means that its output describes a real attempt.
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("changed=0 raised=1"));
    QCOMPARE(readBytes(m_file), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.TaviencConfig")});
#else
    QSKIP("needs a file size limit");
#endif
}

void TestDbFile::recordTheReaderRefusesIsNotWritten_data()
{
    QTest::addColumn<int>("depth"); // of the record; the document and its collection hold it 2 down
    QTest::addColumn<bool>("written");
    // The document and the collection add two levels, so a record of depth MaxDepth - 2 makes a
    // document of exactly MaxDepth. One level more gives MaxDepth + 1, which the reader would
    // refuse on the next load.
    QTest::newRow("as deep as the reader reads") << JsonValue::MaxDepth - 2 << true;
    QTest::newRow("one level deeper") << JsonValue::MaxDepth - 1 << false;
    QTest::newRow("far deeper") << 4 * JsonValue::MaxDepth << false;
}

void TestDbFile::recordTheReaderRefusesIsNotWritten()
{
    QFETCH(int, depth);
    QFETCH(bool, written);
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": "small"})")));
    const QByteArray before = readBytes(m_file);
    JsonValue record = JsonValue::makeObject();
    // level shares its contents with record, so adding to level deepens record. Each pass then
    // moves level to the new innermost value.
    JsonValue level = record;
    // The object itself is the first level, so the loop adds depth - 1 arrays. A depth of 3 gives
    // {"v": [[]]}: the first array becomes a member of the object, the next an element of that
    // array.
    for (int i = 1; i < depth; ++i) {
        JsonValue inner = JsonValue::makeArray();
        level.isArray() ? level.append(inner) : level.setMember(QStringLiteral("v"), inner);
        level = inner;
    }
    // A record that is too deep must be refused at the time of the change. Once written, it would
    // make the whole file unreadable, with the other settings in it.
    QCOMPARE(options(*store)->NewRecord(QStringLiteral("Deep"), record), written);
    if (!written)
        QCOMPARE(readBytes(m_file), before);
    // Whatever was written, the settings still open.
    auto later = makeStore(m_file, &m_notifier);
    later->Load();
    QVERIFY(later->DbIsOpen());
    QCOMPARE(options(*later)->GetRecord(QStringLiteral("Deep")).isNone(), !written);
}

void TestDbFile::fullFileSystemKeepsPreviousFile()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString mountPoint = m_dir->filePath(QStringLiteral("tiny"));
    QVERIFY(QDir().mkpath(mountPoint));
    const QByteArray mountPath = QFile::encodeName(mountPoint);
    // A 64 KB file system in memory can be filled quickly without touching the real disk. Even
    // root may be denied the mount, as in some containers, and the test is then skipped.
    if (mount("tmpfs", mountPath.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("mounting is not permitted here");
    // Unmounts on each way out, including a failed check. It is declared before the store and the
    // filler, so it is destroyed after them, and MNT_DETACH detaches the mount even if something
    // still uses it. The temporary folder can then be removed.
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPath};

    const QString file = mountPoint + QStringLiteral("/settings.TaviencConfig");
    auto store = makeStore(file, &m_notifier);
    store->Load();
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": "small"})")));
    const QByteArray before = readBytes(file);

    QFile filler(mountPoint + QStringLiteral("/filler"));
    // Unbuffered, so each write reaches the file system and its result shows whether there was
    // room. With a buffer, write would report success for data not yet stored.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Small blocks use up the space almost to the end. The loop stops when a write stores nothing
    // or fails.
    const QByteArray block(512, 'f');
    while (filler.write(block) > 0) {
    }
    filler.close();

    JsonValue record = JsonValue::makeObject();
    record.setMember(QStringLiteral("v"), JsonValue::makeString(QString(2000, u'x')));
    QVERIFY(!options(*store)->NewRecord(QStringLiteral("Big"), record));
    QVERIFY(options(*store)->GetRecord(QStringLiteral("Big")).isNone()); // taken back
    // Put back into memory so that Save has the large document to write and must raise.
    options(*store)->SetRecordNo1(QStringLiteral("Big"), record);
    QVERIFY_THROWS_EXCEPTION(std::exception, store->Save());
    QCOMPARE(readBytes(file), before);
    // The list is sorted by name. Besides the filler, just the database may be there, with no
    // partial copy.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("filler"), QStringLiteral("settings.TaviencConfig")}));
    QVERIFY(m_notifier.messages.isEmpty());

    // With room again, the document is saved.
    QVERIFY(filler.remove());
    store->Save();
    QVERIFY(JsonValue::parse(readBytes(file)).deepEquals(store->Document()));
#else
    QSKIP("needs a small Linux file system");
#endif
}

void TestDbFile::lockedFolder_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::newRow("the file is writable: saved in place") << true;
    QTest::newRow("the file is read-only too: refused") << false;
}

void TestDbFile::lockedFolder()
{
#ifdef TAVI_DBSAVE_HELPER
    // A folder the user may not write to: no copy can be made beside the file.
    QFETCH(bool, fileWritable);
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/settings.TaviencConfig");
    // The database is created while the folder still allows it; the permissions are taken away
    // afterwards.
    auto store = makeStore(file, &m_notifier);
    store->Load();
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": "small"})")));
    const QByteArray before = readBytes(file);

    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto listable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const auto writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // A QTemporaryDir is private to its owner. The child may run as another user, who has to pass
    // through this folder to reach the file.
    QVERIFY(QFile::setPermissions(m_dir->path(), listable | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(file, fileWritable ? readable | writable : readable));
    // Without write permission on the folder no file can be created, renamed or deleted in it. An
    // existing file can still be rewritten if its own permissions allow that.
    QVERIFY(QFile::setPermissions(folder, listable));
    // Returns the write permission on each way out, because the temporary folder cannot remove a
    // file from a folder its owner may not write to.
    struct Unlock
    {
        QString folder;
        ~Unlock() { QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner); }
    } unlock{folder};

    // A limit of 0 means none, so permissions are the one obstacle here. The 100 is the length of
    // the text to store.
    QStringList arguments{file, QStringLiteral("0"), QStringLiteral("100")};
    if (geteuid() == 0)
        arguments << QStringLiteral("--as-nobody"); // permissions do not stop root
    QProcess child;
    child.start(QStringLiteral(TAVI_DBSAVE_HELPER), arguments);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // With a writable file the store falls back to writing in place, and the change succeeds. With
    // a read-only one the change is refused and Save raises.
    QCOMPARE(child.readAllStandardOutput().trimmed(),
             fileWritable ? QByteArray("changed=1 raised=0") : QByteArray("changed=0 raised=1"));
    const QByteArray after = readBytes(file);
    if (fileWritable)
        QCOMPARE(JsonValue::parse(after).at(QStringLiteral("Options.Big.v")).asString(), QString(100, u'x'));
    else
        QCOMPARE(after, before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.TaviencConfig")});
#else
    QSKIP("needs file permissions");
#endif
}

void TestDbFile::staleTemporaryCopiesRemoved()
{
    // What a save killed half-way leaves beside the database, and files that only look alike.
    const QString stale = m_file + QStringLiteral(".tavi-save-Ab12Cd");
    const QString running = m_file + QStringLiteral(".tavi-save-Xy34Zw"); // another save, still writing
    // None of these may be removed: a different suffix, an ending of three characters instead of
    // six, a copy belonging to another database, and a copy that was written just now.
    const QStringList keep{m_file + QStringLiteral(".backup"), m_file + QStringLiteral(".tavi-save-Ab1"),
                           m_dir->filePath(QStringLiteral("other.TaviencConfig.tavi-save-Ab12Cd")), running};
    // Two hours back, old enough to count as abandoned. The running copy keeps its present time
    // and so differs from the stale one in age, not in the form of its name.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-7200);
    for (const QString& path : keep + QStringList{stale}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The flush must come before the time is set; data still in the buffer would be written on
        // closing and would bring the modification time back to now.
        QVERIFY(file.write("{\r\n \"DBVersion\": \"0.0.0.0\"") > 0 && file.flush());
        if (path != running)
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    // One load and one save are enough to clear the stale copy, and the save itself must still
    // succeed.
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": 1})")));
    QVERIFY(!QFile::exists(stale));
    for (const QString& path : keep)
        QVERIFY2(QFile::exists(path), qPrintable(path));
    QVERIFY(JsonValue::parse(readBytes(m_file)).deepEquals(store->Document()));
}

void TestDbFile::replacedFileKeepsPermissionsAndLinks()
{
#ifdef Q_OS_UNIX
    // A new file gets the user's default permissions (not those of a private temporary file).
    const mode_t mask = umask(022);
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": 1})")));
    umask(mask);
    const auto everyoneReads = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Qt also reports the rights of the current user as separate flags. They depend on who runs
    // the test, so they are masked out.
    QCOMPARE(QFile::permissions(m_file) & ~(QFile::ReadUser | QFile::WriteUser), everyoneReads);

    // A replaced file keeps its own; through a link, the file it names is replaced, not the link.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(QFile::setPermissions(m_file, ownerOnly));
    const QString link = m_dir->filePath(QStringLiteral("link.TaviencConfig"));
    QVERIFY(QFile::link(m_file, link));
    // The store is pointed at the link without another Load, so the document in memory, with R, is
    // what the next change saves along with R2.
    store->SetFileName(link);
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R2"), parsed(R"({"v": 2})")));
    // Replacing the path as given would have left an ordinary file where the link was.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFile::permissions(m_file) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    QVERIFY(JsonValue::parse(readBytes(m_file)).deepEquals(store->Document()));
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestDbFile::saveIntoMissingFolderRaises()
{
    const QString file = m_dir->filePath(QStringLiteral("missing/settings.TaviencConfig"));
    auto store = makeStore(file, &m_notifier);
    store->Load();
    // The store does not create the missing folder. The change returns false, an explicit Save
    // raises, and neither shows a message.
    QVERIFY(!options(*store)->NewRecord(QStringLiteral("R"), parsed("{}")));
    QVERIFY_THROWS_EXCEPTION(std::exception, store->Save());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing"))));
    QVERIFY(m_notifier.messages.isEmpty());
}

void TestDbFile::readOnlyWritesNothing()
{
    auto store = makeStore(m_file, &m_notifier);
    // Set before Load, so the store is read-only from the start.
    store->SetReadOnly(true);
    store->Load();
    const JsonValue record = parsed(R"({"v": 1})");
    // A read-only store accepts changes in memory and reports success. Unlike a store whose file
    // was refused, it shows no message, and Save does nothing instead of raising.
    QVERIFY(options(*store)->NewRecord(QStringLiteral("R"), record));
    QVERIFY(options(*store)->GetRecord(QStringLiteral("R")).deepEquals(record));
    store->Save();
    QVERIFY(!QFile::exists(m_file));
    QVERIFY(m_notifier.messages.isEmpty());
}

// The copy holds the document; the store's own file stays as it was and goes on taking in what
// another program writes to it.
void TestDbFile::saveToWritesACopyAside()
{
    writeBytes(m_file, databaseText("\"0.0.0.0\""));
    auto store = makeStore(m_file, &m_notifier);
    store->Load();
    const QByteArray before = readBytes(m_file);
    const QString copy = m_dir->filePath(QStringLiteral("copy.TaviencConfig"));
    store->SaveTo(copy);
    // Writing the copy must not make it the store's own file, or later changes would go to the
    // copy.
    QCOMPARE(store->FileName(), m_file);
    QCOMPARE(readBytes(copy), store->DocumentText());
    QCOMPARE(readBytes(m_file), before);

    // Plays the part of another program that adds Other after this store has loaded.
    writeBytes(m_file, R"({"DBVersion": "0.0.0.0", "Options": {"R": {"v": 1}, "Other": {"w": 2}}})");
    // The store must take in the file's present content before it writes. Saving its memory alone
    // would lose Other, which it has not seen yet.
    QVERIFY(options(*store)->NewRecord(QStringLiteral("Mine"), parsed(R"({"m": 3})")));
    const JsonValue onDisk = parsed(readBytes(m_file));
    QVERIFY(onDisk.at(QStringLiteral("Options.Other")).deepEquals(parsed(R"({"w": 2})")));
    QVERIFY(onDisk.at(QStringLiteral("Options.Mine")).deepEquals(parsed(R"({"m": 3})")));
    // The copy is a snapshot: neither the other program's record nor a later save reaches it.
    QVERIFY(parsed(readBytes(copy)).at(QStringLiteral("Options.Other")).isNone());
    QVERIFY(m_notifier.messages.isEmpty());
}

void TestDbFile::saveToWritesNothingItMayNot_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("copy"); // under the temporary folder
    QTest::addColumn<bool>("raises");
    // A read-only store writes no copy either, and says so neither by an exception nor by a file.
    QTest::newRow("read-only store") << true << "copy.TaviencConfig" << false;
    QTest::newRow("folder missing") << false << "missing/copy.TaviencConfig" << true;
}

void TestDbFile::saveToWritesNothingItMayNot()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, copy);
    QFETCH(bool, raises);
    writeBytes(m_file, databaseText("\"0.0.0.0\""));
    const QByteArray before = readBytes(m_file);
    auto store = makeStore(m_file, &m_notifier);
    store->SetReadOnly(readOnly);
    store->Load();
    const QString path = m_dir->filePath(copy);
    bool raised = false;
    try {
        store->SaveTo(path);
    } catch (const std::exception&) {
        raised = true;
    }
    QCOMPARE(raised, raises);
    // Folders are listed too, so a missing folder created by mistake would fail the check just
    // like a stray copy.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(m_file).fileName()});
    QCOMPARE(readBytes(m_file), before);
}

void TestDbFile::mongoDbStoreLeavesTheFileAlone()
{
    // With UseMongoDb on, the file named by FileName is no part of the store: no server answers on
    // port 1, so nothing opens, no change is made, and the file stays as it was.
    const QByteArray bytes = databaseText("\"0.0.0.0\"");
    writeBytes(m_file, bytes);
    auto store = makeStore(m_file, &m_notifier);
    // Set before Load, which decides by it where to read from.
    store->SetUseMongoDb(true);
    store->Sethost(QStringLiteral("127.0.0.1"));
    store->Setport(1);
    store->Load();
    QVERIFY(!store->DbIsOpen());
    QVERIFY(options(*store)->GetRecord(QStringLiteral("R")).isNone());
    // Without a server the change fails; it is not kept in memory or diverted to the file.
    QVERIFY(!options(*store)->NewRecord(QStringLiteral("R"), parsed(R"({"v": 2})")));
    // Neither call raises or touches the file. New does not open the store here, as it does for a
    // store kept in a file.
    store->Save();
    store->New();
    QVERIFY(!store->DbIsOpen());
    QCOMPARE(readBytes(m_file), bytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

    // Once the switch is off, the same store object loads the file normally and finds the record
    // that was there from the start.
    store->SetUseMongoDb(false);
    store->Load();
    QVERIFY(store->DbIsOpen());
    QVERIFY(!options(*store)->GetRecord(QStringLiteral("R")).isNone());
}

void TestDbFile::recordNotFoundMessage()
{
    auto store = makeStore(m_file, &m_notifier);
    // No Load is needed, since the exception takes just the collection and its name. With a
    // collection, the second argument is the ID of the record and the message is built around it.
    const EDbFException withCollection(options(*store), QStringLiteral("Rec1"));
    QCOMPARE(withCollection.Message(),
             QStringLiteral("Records \"Rec1\" is not found in collection \"Options\""));
    QCOMPARE(withCollection.Coll, options(*store));
    QCOMPARE(withCollection.ID, QStringLiteral("Rec1"));

    // Without a collection the same argument is the message itself, so ID stays empty.
    const EDbFException alone(nullptr, QStringLiteral("Something is missing"));
    QCOMPARE(alone.Message(), QStringLiteral("Something is missing"));
    QVERIFY(alone.Coll == nullptr);
    QVERIFY(alone.ID.isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbFile)
#include "test_dbfile.moc"
