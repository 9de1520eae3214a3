// The settings readers on a real store kept in a file of a temporary folder: the defaults the
// encoder fills in, the folder settings and what they write, and the settings-folder prefix.

#include "engine/settings/SettingsReaders.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Checks how settings are read from a store file: the defaults, the folder values and the path
// prefix. Most tests build a StoreFixture, which owns a temporary folder and an open store;
// putRecord() writes through that store and storedRecord() opens a second one on the same file, so
// what was saved is seen apart from what is in memory. Reading must leave the file alone, while
// StoreDefaultOptionDir() may add a missing folder. Platform rules are passed in as
// PlatformValues, so Windows paths are tested whatever system runs the tests. The name below
// serves as both collection and record name.
const QString Options = QStringLiteral("Options");

// A file that can not be opened reads as empty, so a comparison of before and after also holds
// while no file exists; a missing file and an empty one look the same here.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A store on settings.TaviencConfig in its own temporary folder.
class StoreFixture
{
public:
    // Passing false leaves out the Options collection, for the tests of a store without it.
    // putRecord() needs the collection and is not for such a fixture.
    explicit StoreFixture(bool withOptionsCollection = true)
    {
        m_fileName = m_dir.filePath(QStringLiteral("settings.TaviencConfig"));
        m_store = open(withOptionsCollection);
    }

    TDbFile& store() { return *m_store; }
    QString fileName() const { return m_fileName; }
    QString folder() const { return m_dir.path(); }

    // Another store on the same file, as the next start of the program sees it.
    std::unique_ptr<TDbFile> open(bool withOptionsCollection = true) const
    {
        // Auto load is switched off before the file name is set, so that the explicit Load() below
        // runs when the collection has already been added.
        auto store = std::make_unique<TDbFile>();
        store->SetAutoLoad(false);
        store->SetFileName(m_fileName);
        if (withOptionsCollection)
            store->Collections()->Add(Options, nullptr);
        store->Load();
        return store;
    }

    bool putRecord(const QByteArray& json)
    {
        return m_store->CollectionByName(Options)->NewRecord(Options, JsonValue::parse(json));
    }

    // Reads through a fresh store, so a value held in memory but not yet saved would not show up.
    JsonValue storedRecord() const { return open()->CollectionByName(Options)->GetRecord(Options); }

private:
    // Declared first and so destroyed last: the store is gone before the folder and its file are
    // removed.
    QTemporaryDir m_dir;
    QString m_fileName;
    std::unique_ptr<TDbFile> m_store;
};

} // namespace

class TestSettingsReaders : public QObject
{
    Q_OBJECT

private slots:
    void readOptions_data();
    void readOptions();
    void readOptionsWithoutCollection();
    void firstOpenStoresTheFolders();
    void storedFoldersAreRead_data();
    void storedFoldersAreRead();
    void defaultNotStoredWithoutCollection();
    void expandSettingsPath_data();
    void expandSettingsPath();
};

void TestSettingsReaders::readOptions_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("expected");

    // The closing brace is left off so that a row can end the object itself, with "}" alone or
    // with further members before it.
    const QByteArray defaults =
        R"({"AspectRatio":"16:9","VFormat":0,"BitRate":10000,"Resolution":"HD1080",)"
        R"("FrameRate":"25P","KeepExt":false,"Rotate":0,"Start":"","Duration":"","Filters":"")";
    QTest::newRow("empty database") << QByteArray() << defaults + "}";
    QTest::newRow("MPEG-2 only: its HD1080 bit rate")
        << QByteArray(R"({"VFormat":1})")
        << QByteArray(
               R"({"AspectRatio":"16:9","VFormat":1,"BitRate":18000,"Resolution":"HD1080","FrameRate":"25P",)"
               R"("KeepExt":false,"Rotate":0,"Start":"","Duration":"","Filters":""})");
    // The default rate follows VFormat, 10000 for 0 and 18000 for 1, and not the stored
    // resolution.
    QTest::newRow("PAL without bit rate: still the HD1080 rate")
        << QByteArray(R"({"Resolution":"PAL 720x576"})")
        << QByteArray(
               R"({"AspectRatio":"16:9","VFormat":0,"BitRate":10000,"Resolution":"PAL 720x576",)"
               R"("FrameRate":"25P","KeepExt":false,"Rotate":0,"Start":"","Duration":"","Filters":""})");
    QTest::newRow("folder-only record")
        << QByteArray(R"({"WinVideoDir":"C:\\video\\"})") << defaults + R"(,"WinVideoDir":"C:\\video\\"})";
    // The record holds all ten members that have defaults, so nothing may be added. Rotate shows
    // that null counts as present: it stays null and does not become 0.
    QTest::newRow("present members kept whatever their type")
        << QByteArray(
               R"({"BitRate":"fast","KeepExt":1,"Rotate":null,"Start":" 5 ","NormalizeAudio":true,"EDebug":true,)"
               R"("AspectRatio":"4:3","FrameRate":"25p","Filters":"-an","Duration":"30","VFormat":0,)"
               R"("Resolution":"4K 3840x2160"})")
        << QByteArray(
               R"({"BitRate":"fast","KeepExt":1,"Rotate":null,"Start":" 5 ","NormalizeAudio":true,"EDebug":true,)"
               R"("AspectRatio":"4:3","FrameRate":"25p","Filters":"-an","Duration":"30","VFormat":0,)"
               R"("Resolution":"4K 3840x2160"})");
}

void TestSettingsReaders::readOptions()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, expected);

    StoreFixture fixture;
    if (!record.isEmpty())
        QVERIFY(fixture.putRecord(record));
    const QByteArray documentBefore = fixture.store().Document().toDbText();
    const QByteArray fileBefore = fileBytes(fixture.fileName());

    const JsonValue settings = ReadOptions(fixture.store());
    QVERIFY2(settings.deepEquals(JsonValue::parse(expected)), qPrintable(settings.toJsonText()));
    // NormalizeAudio has no default: it may appear in the result just when the record brought it.
    QVERIFY(!settings.hasMember(QStringLiteral("NormalizeAudio")) || record.contains("NormalizeAudio"));

    // The defaults live in the copy only.
    QCOMPARE(fixture.store().Document().toDbText(), documentBefore);
    QCOMPARE(fileBytes(fixture.fileName()), fileBefore);
    if (!record.isEmpty())
        QVERIFY(fixture.storedRecord().deepEquals(JsonValue::parse(record)));
}

void TestSettingsReaders::readOptionsWithoutCollection()
{
    // With no collection to read, the defaults still come back, and asking for them must not
    // create the file.
    StoreFixture fixture(false);
    const JsonValue settings = ReadOptions(fixture.store());
    QCOMPARE(settings.member(QStringLiteral("BitRate")).asInt(), 10000);
    QCOMPARE(settings.member(QStringLiteral("Resolution")).asString(), QStringLiteral("HD1080"));
    QVERIFY(!QFile::exists(fixture.fileName()));
}

// Walks through a first start in order, each step relying on the record left by the one before: no
// record, then WinVideoDir alone, then OutputDir added beside it, then repeated calls that leave
// the bytes of the file unchanged.
void TestSettingsReaders::firstOpenStoresTheFolders()
{
    const PlatformValues windows = PlatformValues::windows();
    StoreFixture fixture;

    // The reader alone reads: the default comes back and nothing is written.
    QCOMPARE(GetOptionDir(fixture.store(), 0, windows), QStringLiteral("C:\\video\\"));
    QVERIFY(fixture.storedRecord().isNone());

    StoreDefaultOptionDir(fixture.store(), 0, windows);
    QCOMPARE(GetOptionDir(fixture.store(), 0, windows), QStringLiteral("C:\\video\\"));
    QVERIFY(
        fixture.storedRecord().deepEquals(JsonValue::parse(QByteArray(R"({"WinVideoDir":"C:\\video\\"})"))));

    // The record now exists without the output folder: that one gets its default as well.
    StoreDefaultOptionDir(fixture.store(), 1, windows);
    QCOMPARE(GetOptionDir(fixture.store(), 1, windows), QStringLiteral("C:\\video\\output\\"));
    QVERIFY(fixture.storedRecord().deepEquals(
        JsonValue::parse(QByteArray(R"({"WinVideoDir":"C:\\video\\","OutputDir":"C:\\video\\output\\"})"))));

    // Stored values are read back and nothing more is written.
    const QByteArray fileBefore = fileBytes(fixture.fileName());
    StoreDefaultOptionDir(fixture.store(), 0, windows);
    StoreDefaultOptionDir(fixture.store(), 1, windows);
    QCOMPARE(GetOptionDir(fixture.store(), 0, windows), QStringLiteral("C:\\video\\"));
    QCOMPARE(GetOptionDir(fixture.store(), 1, windows), QStringLiteral("C:\\video\\output\\"));
    QCOMPARE(fileBytes(fixture.fileName()), fileBefore);
}

void TestSettingsReaders::storedFoldersAreRead_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected"); // "<cfg>" stands for the settings folder

    // The leading ../ stands for the settings folder itself, not its parent: with the fixture in
    // /tmp/x the result is /tmp/x/out. Kind 1 picks OutputDir, kind 0 WinVideoDir.
    QTest::newRow("relative output folder") << QByteArray(R"({"OutputDir":"../out"})") << 1 << "<cfg>/out";
    QTest::newRow("the settings folder itself") << QByteArray(R"({"WinVideoDir":"../"})") << 0 << "<cfg>/";
    QTest::newRow("absolute folder") << QByteArray(R"({"WinVideoDir":"/srv/video/"})") << 0 << "/srv/video/";
    QTest::newRow("Windows prefix is a name here")
        << QByteArray(R"({"OutputDir":"..\\out"})") << 1 << "..\\out";
    QTest::newRow("empty text is a stored value") << QByteArray(R"({"OutputDir":""})") << 1 << "";
}

void TestSettingsReaders::storedFoldersAreRead()
{
    QFETCH(QByteArray, record);
    QFETCH(int, kind);
    QFETCH(QString, expected);

    StoreFixture fixture;
    QVERIFY(fixture.putRecord(record));
    // The temporary folder is not known until the fixture exists, so the rows carry a placeholder.
    expected.replace(QStringLiteral("<cfg>"), fixture.folder());
    StoreDefaultOptionDir(fixture.store(), kind, PlatformValues::posix());
    QCOMPARE(GetOptionDir(fixture.store(), kind, PlatformValues::posix()), expected);
    // Expansion is for the caller alone; the file keeps the relative text, which goes on following
    // the settings folder if that is moved.
    QVERIFY(fixture.storedRecord().deepEquals(JsonValue::parse(record)));
}

// ReadOptionText() hands back the default it is given, here /v/, when there is no collection, and
// must not create a file to keep it.
void TestSettingsReaders::defaultNotStoredWithoutCollection()
{
    StoreFixture fixture(false);
    QCOMPARE(ReadOptionText(fixture.store(), QStringLiteral("/v/"), Options, QStringLiteral("WinVideoDir"),
                            Options),
             QStringLiteral("/v/"));
    QVERIFY(!QFile::exists(fixture.fileName()));
}

void TestSettingsReaders::expandSettingsPath_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString cfg = QStringLiteral("D:\\cfg\\settings.TaviencConfig");
    QTest::newRow("subfolder") << true << cfg << "..\\out"
                               << "D:\\cfg\\out";
    QTest::newRow("prefix alone") << true << cfg << "..\\"
                                  << "D:\\cfg\\";
    QTest::newRow("only the first prefix") << true << cfg << "..\\..\\a"
                                           << "D:\\cfg\\..\\a";
    QTest::newRow("forward slashes") << true << cfg << "../out"
                                     << "../out";
    QTest::newRow("prefix inside") << true << cfg << "C:\\x\\..\\out"
                                   << "C:\\x\\..\\out";
    QTest::newRow("two dots without separator") << true << cfg << "..out"
                                                << "..out";
    QTest::newRow("absolute") << true << cfg << "C:\\video\\"
                              << "C:\\video\\";
    QTest::newRow("posix") << false << "/home/u/.config/Taviencoder/settings.TaviencConfig"
                           << "../out"
                           << "/home/u/.config/Taviencoder/out";
    QTest::newRow("posix, backslash prefix") << false << "/cfg/settings.TaviencConfig"
                                             << "..\\out"
                                             << "..\\out";
}

void TestSettingsReaders::expandSettingsPath()
{
    QFETCH(bool, windows);
    QFETCH(QString, settingsFile);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    const PlatformValues platform = windows ? PlatformValues::windows() : PlatformValues::posix();
    QCOMPARE(ExpandSettingsPath(settingsFile, path, platform), expected);

    // The overload taking a store must agree with the one taking the file name; the store needs a
    // name here, but no file on disk.
    TDbFile store;
    store.SetFileName(settingsFile);
    QCOMPARE(ExpandSettingsPath(store, path, platform), expected);
}

QTEST_APPLESS_MAIN(TestSettingsReaders)
#include "test_settings_readers.moc"
