// The options window: what it shows on opening, what Save and Cancel leave in the settings file,
// the bit rate the resolution list proposes, the page tree and the folder buttons.

#include "app/TFormMain.h"
#include "app/TFormOptions.h"
#include "controls/TFloatSpinEdit.h"
#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/settings/ContractSettingsPath.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "tests/RecordingPrompts.h"
#include "json/JsonValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The 24 keys of a complete record, in alphabetical order. saveWritesEveryKey compares the list as
// a whole with memberNames(), so a new key has to go in at its sorted place.
const QStringList settingsKeys = {
    QStringLiteral("AspectRatio"), QStringLiteral("AudioBitRate"),   QStringLiteral("AudioChannels"),
    QStringLiteral("AudioCodec"),  QStringLiteral("AudioTracks"),    QStringLiteral("BitRate"),
    QStringLiteral("Container"),   QStringLiteral("Duration"),       QStringLiteral("EDebug"),
    QStringLiteral("Filters"),     QStringLiteral("FrameRate"),      QStringLiteral("HardwareJobs"),
    QStringLiteral("KeepExt"),     QStringLiteral("NormalizeAudio"), QStringLiteral("OutputDir"),
    QStringLiteral("Quality"),     QStringLiteral("RateMode"),       QStringLiteral("Resolution"),
    QStringLiteral("Rotate"),      QStringLiteral("Start"),          QStringLiteral("Subtitles"),
    QStringLiteral("VFormat"),     QStringLiteral("VideoCodec"),     QStringLiteral("WinVideoDir")};

// A file that cannot be opened gives the same empty result as an empty file, so a caller that must
// tell them apart has to check for itself.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A settings record as JSON text, with the types each key must have.
JsonValue json(const char* text)
{
    return JsonValue::parse(QByteArray(text));
}

// Same members, and for each the same JSON type and value (an integer 5000 is not a double 5000).
void compareRecords(const JsonValue& actual, const JsonValue& expected)
{
    // The check macros return from this helper alone: after a failure the calling test is marked
    // failed but runs on with its next line.
    QVERIFY2(actual.isObject(), "no settings record");
    QCOMPARE(actual.memberNames(), expected.memberNames());
    // The name lists are known to be equal here, so walking the expected names covers the actual
    // record too.
    for (const QString& key : expected.memberNames()) {
        const JsonValue a = actual.member(key);
        const JsonValue e = expected.member(key);
        QVERIFY2(a.type() == e.type() && a.deepEquals(e),
                 qPrintable(key + QStringLiteral(": ") + a.toJsonText() + QStringLiteral(" instead of ") +
                            e.toJsonText()));
    }
}

// Finds a control at any depth below the form by its object name and type. It ends the whole test
// program when there is none, so callers use the result without a null check; renaming a control
// in the form therefore shows up here at once.
template <class Widget> Widget* part(QWidget* form, const char* name)
{
    auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the options window has no %s", name);
    return widget;
}

// One run of the program: a main frame on its own database file.
struct Program
{
    // The order of these members matters at the end of a test: they are destroyed from last to
    // first, so the main frame goes while the prompts and the folder with its database still
    // exist.
    QTemporaryDir dir;
    QString dbPath;
    RecordingPrompts prompts;
    std::unique_ptr<TFormMain> main;

    // The default database has a version but no Options record, so a window opened on it has
    // nothing stored to show and falls back on its own defaults.
    explicit Program(const QByteArray& database = "{\"DBVersion\": \"0.0.0.0\"}")
    {
        dbPath = dir.filePath(QStringLiteral("settings.TaviencConfig"));
        QFile file(dbPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(database) != database.size())
            qFatal("cannot write the database file");
        // Closing flushes the text to disk before the main frame opens the same path.
        file.close();
        main = std::make_unique<TFormMain>(QStringList{dbPath});
        // Tests ask controls for isVisible(), which is true only when the windows around them are
        // shown as well.
        main->show();
    }

    // What the Options command does: the store shows the collection's window, a new one each time.
    TFormOptions* openOptions()
    {
        // The window is not returned by FormShow, so it is looked up in the frame's MDI area. In
        // creation order the newest window is the last one, which stays right when a test has
        // several option windows open at once.
        main->DbF1()->CollectionByName(QStringLiteral("Options"))->FormShow(QString());
        const QList<QMdiSubWindow*> subs = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<TFormOptions*>(subs.last()->widget());
    }

    // The record as the settings file holds it.
    JsonValue storedRecord() const
    {
        // Parsed afresh from the file rather than asked from the store, so a test sees what really
        // reached the disk. The path names the collection first and then the record; both are
        // called "Options".
        return JsonValue::parse(readBytes(dbPath)).at(QStringLiteral("Options.Options"));
    }

    // The settings folder, with its trailing separator.
    QString folder() const { return dir.path() + u'/'; }
};

QByteArray databaseWith(const char* record)
{
    return QByteArray("{\"DBVersion\": \"0.0.0.0\", \"Options\": {\"Options\": ") + record + "}}";
}

// What a Save without edits must write when nothing was stored before. The text gives 22 keys; the
// two folders are added below because their defaults depend on the platform the test runs on.
JsonValue defaultRecord()
{
    JsonValue record = json(R"({"AspectRatio": "16:9", "BitRate": 5000, "Duration": "", "EDebug": false,
        "Filters": "", "FrameRate": "25P", "KeepExt": false, "NormalizeAudio": false, "Quality": 23,
        "RateMode": 0, "Resolution": "HD1080 1920x1080", "Rotate": 0, "Start": "", "VFormat": 0,
        "VideoCodec": "h264", "Container": "mp4", "AudioCodec": "aac", "AudioBitRate": 128,
        "AudioChannels": "stereo", "AudioTracks": "first", "Subtitles": "none", "HardwareJobs": 2})");
    record.setMember(QStringLiteral("WinVideoDir"),
                     JsonValue::makeString(PlatformValues::current().defaultSourceDir));
    record.setMember(QStringLiteral("OutputDir"),
                     JsonValue::makeString(PlatformValues::current().defaultOutputDir));
    return record;
}

// A record in which every key differs from the window's defaults; the bit rate is not the preset
// of its resolution.
const char* const editedRecordText = R"({"AspectRatio": "4:3", "BitRate": 7777, "Duration": "2:00",
    "EDebug": true, "Filters": "-vf hflip", "FrameRate": "50I", "KeepExt": true, "NormalizeAudio": true,
    "OutputDir": "../out", "Quality": 30, "RateMode": 1, "Resolution": "PAL 720x576", "Rotate": 5,
    "Start": "0:10.5", "VFormat": 0, "WinVideoDir": "/media/clips", "VideoCodec": "hevc10",
    "Container": "mkv", "AudioCodec": "opus", "AudioBitRate": 96, "AudioChannels": "source",
    "AudioTracks": "rus,eng", "Subtitles": "copy", "HardwareJobs": 3})";

// A closed window may be deleted only when the event loop runs again, so this turns the loop until
// the pointer clears itself or the macro's time runs out. The reference matters: it watches the
// caller's own pointer.
void waitUntilFreed(const QPointer<TFormOptions>& form)
{
    QTRY_VERIFY(form.isNull());
}

} // namespace

// Each test builds its own Program, with its own folder and database, so the tests do not depend
// on one another's saves or on their order. What they share is the working folder that
// initTestCase sets.
class TestOptions : public QObject
{
    Q_OBJECT

    QString startDir;
    QTemporaryDir workDir;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        startDir = QDir::currentPath();
        QVERIFY(workDir.isValid());
        QDir::setCurrent(workDir.path()); // the store's first load reads its relative name from here
    }

    // Leaves the temporary folder before workDir, a member of this object, removes it.
    void cleanupTestCase() { QDir::setCurrent(startDir); }

    // The registry and the store name each form by one constant: a form is found through it, and
    // the store finds the window it made as its own.
    void registeredFormsAreFoundThroughTheirNames()
    {
        Program program;
        TDbCollectionItem* options = program.main->DbF1()->CollectionByName(SettingsNames::OptionsCollection);
        QCOMPARE(options->FormClassName(), SettingsNames::OptionsForm);
        // Makes the window directly through the main frame, without the store. The cast goes from
        // the window interface to the concrete form, so it needs dynamic_cast and gives null if
        // the name led to another class.
        IFormWindow* window = program.main->CreateWindow(SettingsNames::OptionsForm);
        QVERIFY(dynamic_cast<TFormOptions*>(window));
        QCOMPARE(window->ClassName(), SettingsNames::OptionsForm);
        QVERIFY(program.main->OpenWindows().contains(window));
    }

    // With no record in the database, each value checked here is the window's own default. They
    // have to agree with defaultRecord(), which states the same defaults in the form in which a
    // Save writes them.
    void firstOpeningShowsDefaults()
    {
        Program program;
        const QByteArray before = readBytes(program.dbPath);
        TFormOptions* form = program.openOptions();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QString(QStringLiteral("Options")));

        QCOMPARE(part<QLineEdit>(form, "EditVideoDir")->text(), PlatformValues::current().defaultSourceDir);
        QCOMPARE(part<QLineEdit>(form, "EditOutputDir")->text(), PlatformValues::current().defaultOutputDir);
        QCOMPARE(part<QComboBox>(form, "ComboBoxResolution")->currentText(),
                 QString(QStringLiteral("HD1080 1920x1080")));
        QCOMPARE(part<TFloatSpinEdit>(form, "EditVideoBitRate")->text(), QString(QStringLiteral("5000")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxAspect")->currentText(), QString(QStringLiteral("16:9")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxFrameRate")->currentText(), QString(QStringLiteral("25P")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxVideoFormat")->currentText(),
                 QString(QStringLiteral("H.264 AVC")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxRotate")->currentText(), QString(QStringLiteral("Disable")));
        // The name goes along as the failure message, since the line number alone would not tell
        // which control of the loop was wrong.
        for (const char* name : {"EditStart", "EditDuration", "EditFilters"})
            QVERIFY2(part<QLineEdit>(form, name)->text().isEmpty(), name);
        for (const char* name : {"CheckBoxKeepExtention", "CheckBoxElog", "CheckBoxNormalizeAudio"})
            QVERIFY2(!part<QCheckBox>(form, name)->isChecked(), name);

        // Opening reads only.
        QCOMPARE(readBytes(program.dbPath), before);
        QVERIFY(program.prompts.texts().isEmpty());
    }

    // Order counts as much as wording here: the rate mode, the rotation and the old video format
    // are stored as positions in their lists, so moving an entry would change the meaning of saved
    // records.
    void listsOfferThePresets()
    {
        Program program;
        TFormOptions* form = program.openOptions();
        auto items = [form](const char* name) {
            auto* combo = part<QComboBox>(form, name);
            QStringList texts;
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            // An editable list gets one more entry, so the comparisons below also fail if a list
            // starts to accept typed text.
            if (combo->isEditable())
                texts << QStringLiteral("(free text)");
            return texts;
        };
        QCOMPARE(items("ComboBoxResolution"),
                 QStringList({QStringLiteral("NTSC 720x480"), QStringLiteral("PAL 720x576"),
                              QStringLiteral("HD720 1280x720"), QStringLiteral("HD1080 1920x1080"),
                              QStringLiteral("4K 3840x2160"), LoadResString(rsSourceSize)}));
        // Position 1, the constant quality, is what a stored "RateMode" of 1 selects.
        QCOMPARE(items("ComboBoxRateMode"),
                 QStringList({QStringLiteral("Constant bit rate"), QStringLiteral("Constant quality")}));
        QCOMPARE(items("ComboBoxFrameRate"),
                 QStringList({QStringLiteral("24P"), QStringLiteral("25P"), QStringLiteral("30P"),
                              QStringLiteral("50P"), QStringLiteral("60P"), QStringLiteral("50I"),
                              QStringLiteral("60I")}));
        QCOMPARE(items("ComboBoxAspect"), QStringList({QStringLiteral("16:9"), QStringLiteral("4:3")}));
        // The positions are the values of "VFormat": 0 for H.264 and 1 for MPEG-2.
        QCOMPARE(items("ComboBoxVideoFormat"),
                 QStringList({QStringLiteral("H.264 AVC"), QStringLiteral("MPEG-2")}));
        QStringList captions;
        // The captions are taken from the encoder table itself, so a new encoder needs no change
        // here, but the list must keep the table's order.
        for (const TVideoEncoderRow& row : VideoEncoderTable())
            captions << row.Caption;
        QCOMPARE(items("ComboBoxVideoCodec"), captions);
        QCOMPARE(items("ComboBoxContainer"),
                 QStringList({QStringLiteral("MP4"), QStringLiteral("MPEG-TS"), QStringLiteral("Matroska"),
                              QStringLiteral("WebM")}));
        QCOMPARE(items("ComboBoxAudioCodec"),
                 QStringList({QStringLiteral("AAC"), QStringLiteral("Opus"), QStringLiteral("AC-3"),
                              QStringLiteral("FLAC"), QStringLiteral("Copy"), QStringLiteral("None")}));
        // The position is the stored "Rotate" value, so 5 in the edited record stands for the last
        // entry, "180".
        QCOMPARE(
            items("ComboBoxRotate"),
            QStringList({QStringLiteral("Disable"), QStringLiteral("90 CounterCLockwise and Vertical Flip"),
                         QStringLiteral("90 Clockwise"), QStringLiteral("90 CounterClockwise"),
                         QStringLiteral("90 Clockwise and Vertical Flip"), QStringLiteral("180")}));
    }

    // The stored values show as they are (the bit rate is not replaced by the resolution's preset)
    // and Save without edits writes them back unchanged.
    void storedValuesSurviveOpenAndSave()
    {
        // The record pairs PAL with 7777, while choosing PAL by hand proposes 2400. If filling the
        // resolution list on opening were treated as a choice, the check of the bit rate would
        // find 2400.
        Program program(databaseWith(editedRecordText));
        TFormOptions* form = program.openOptions();
        QCOMPARE(part<TFloatSpinEdit>(form, "EditVideoBitRate")->text(), QString(QStringLiteral("7777")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxResolution")->currentText(),
                 QString(QStringLiteral("PAL 720x576")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxFrameRate")->currentText(), QString(QStringLiteral("50I")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxRotate")->currentIndex(), 5);
        QCOMPARE(part<QLineEdit>(form, "EditOutputDir")->text(), QString(QStringLiteral("../out")));
        QVERIFY(part<QCheckBox>(form, "CheckBoxNormalizeAudio")->isChecked());

        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        // The file is read right after the click, without a wait, so Save has to write before its
        // handler returns. The relative "../out" must come back as it was, not expanded to a full
        // path.
        compareRecords(program.storedRecord(), json(editedRecordText));
        QVERIFY(program.prompts.texts().isEmpty());
    }

    // The source size is stored by its name whatever language shows it, and proposes no bit rate;
    // the constant quality puts its field where the bit rate was. The next run encodes so.
    void sourceSizeAndConstantQuality()
    {
        Program program;
        QPointer<TFormOptions> form = program.openOptions();
        form->show();
        auto* resolution = part<QComboBox>(form, "ComboBoxResolution");
        auto* bitRate = part<TFloatSpinEdit>(form, "EditVideoBitRate");
        auto* quality = part<TFloatSpinEdit>(form, "EditQuality");
        part<QTreeWidget>(form, "TreeViewOptions")->setCurrentItem(nullptr);
        // Both fields lie on this page, and a stacked widget hides the pages that are not current.
        // Without this switch isVisible() would be false for both fields in either rate mode.
        part<QStackedWidget>(form, "PageControlOpt")->setCurrentIndex(1);
        resolution->setCurrentIndex(resolution->findText(LoadResString(rsSourceSize)));
        // Still the default of 5000: this entry has no preset, unlike PAL, which would have put
        // 2400 here.
        QCOMPARE(bitRate->text(), QStringLiteral("5000"));
        QVERIFY(bitRate->isVisible() && !quality->isVisible());
        part<QComboBox>(form, "ComboBoxRateMode")->setCurrentIndex(1);
        // The two fields swap at once with the rate mode, without a save or a reopening.
        QVERIFY(!bitRate->isVisible() && quality->isVisible());
        QCOMPARE(quality->text(), QStringLiteral("23"));
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        const JsonValue saved = program.storedRecord();
        // The list shows a translated text, while the record holds the fixed word "Source", so a
        // file saved under one language can be read under another.
        QCOMPARE(saved.member(QStringLiteral("Resolution")).asString(), QStringLiteral("Source"));
        QCOMPARE(saved.member(QStringLiteral("RateMode")).asInt(), 1);
        QCOMPARE(saved.member(QStringLiteral("Quality")).asInt(), 23);
        bool isMp4 = false;
        // Follows the saved record on to the command line. The quality must appear as crf=23, with
        // no size switch, because the source size is kept, and no bit rate, although the record
        // still has that key.
        const QString command = BuildCommandTemplate(ReadOptions(*program.main->DbF1()), isMp4);
        QVERIFY2(command.contains(QStringLiteral(":crf=23:")) && !command.contains(QStringLiteral(" -s ")) &&
                     !command.contains(QStringLiteral("bitrate")),
                 qPrintable(command));

        // A second window shows that the stored word finds its way back to the translated entry.
        // openOptions returns the newest window, so it does not matter whether the first one is
        // already freed.
        TFormOptions* again = program.openOptions();
        QCOMPARE(part<QComboBox>(again, "ComboBoxResolution")->currentText(), LoadResString(rsSourceSize));
        QCOMPARE(part<QComboBox>(again, "ComboBoxRateMode")->currentIndex(), 1);
    }

    // Loading goes through the field's own limits.
    void storedBitRateAboveTheLimitShowsTheLimit()
    {
        // The field stops at 50000, so the stored 70000 shows as that. The record has no other
        // key, and the rest of the window shows defaults.
        Program program(databaseWith(R"({"BitRate": 70000})"));
        TFormOptions* form = program.openOptions();
        QCOMPARE(part<TFloatSpinEdit>(form, "EditVideoBitRate")->text(), QString(QStringLiteral("50000")));
    }

    // Rows give the database, the resolution to pick and the rate then expected. No row may pick
    // HD1080: it is already selected by default, and setting a combo box to its current index
    // sends no change signal.
    void resolutionProposesBitRate_data()
    {
        QTest::addColumn<QByteArray>("database");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("bitRate");
        const QByteArray empty = "{\"DBVersion\": \"0.0.0.0\"}";
        QTest::newRow("H.264 PAL") << empty << QString(QStringLiteral("PAL 720x576"))
                                   << QString(QStringLiteral("2400"));
        // 40000 still fits below the field's limit of 50000, so this row shows the preset itself.
        QTest::newRow("H.264 4K") << empty << QString(QStringLiteral("4K 3840x2160"))
                                  << QString(QStringLiteral("40000"));
        QTest::newRow("H.264 NTSC") << empty << QString(QStringLiteral("NTSC 720x480"))
                                    << QString(QStringLiteral("1500"));
        // A stored format outside the list selects none, which counts as MPEG-2; its 4K rate lies
        // above the field's limit.
        const QByteArray mpeg2 = databaseWith(R"({"VFormat": 1, "BitRate": 3000})");
        // The same resolution proposes 2400 under H.264 and 6000 here, so the proposal depends on
        // the format as well as on the size. The stored 3000 is replaced too.
        QTest::newRow("MPEG-2 PAL") << mpeg2 << QString(QStringLiteral("PAL 720x576"))
                                    << QString(QStringLiteral("6000"));
        QTest::newRow("MPEG-2 4K, limited")
            << mpeg2 << QString(QStringLiteral("4K 3840x2160")) << QString(QStringLiteral("50000"));
    }

    void resolutionProposesBitRate()
    {
        QFETCH(QByteArray, database);
        QFETCH(QString, resolution);
        QFETCH(QString, bitRate);
        Program program(database);
        TFormOptions* form = program.openOptions();
        auto* bitRateEdit = part<TFloatSpinEdit>(form, "EditVideoBitRate");
        QTest::keyClicks(bitRateEdit, QStringLiteral("9")); // a rate typed by the user is replaced as well
        auto* combo = part<QComboBox>(form, "ComboBoxResolution");
        // Setting the index in code sends the same change signal as a choice by hand, and the
        // proposal has to be in the field by the time the call returns.
        combo->setCurrentIndex(combo->findText(resolution));
        QCOMPARE(bitRateEdit->text(), bitRate);
    }

    // Starts without a stored record, so Save has to create it with the full set of keys and not
    // just with those that were edited. The names are checked first, then the types and values, so
    // a failure tells a missing key from a wrong one.
    void saveWritesEveryKey()
    {
        Program program;
        QPointer<TFormOptions> form = program.openOptions();
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        const JsonValue saved = program.storedRecord();
        QCOMPARE(saved.memberNames(), settingsKeys);
        compareRecords(saved, defaultRecord());
        // A successful Save closes the window by itself; nothing else in this test would free it.
        waitUntilFreed(form);
        QVERIFY(program.prompts.texts().isEmpty());
    }

    // What this window writes converts with the line the program gave before the encoder choice,
    // and a program that knows only the older keys makes that same line from it.
    void aSavedRecordGivesTheLandedLine()
    {
        // Builds the arguments for one source in two ways from the same saved record: through
        // TEncodeRunSetup, and through the template functions that work from the options alone.
        // The two results must be equal.
        Program program;
        QPointer<TFormOptions> form = program.openOptions();
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        const TEncodeRunSetup setup = TEncodeRunSetup::Read(*program.main->DbF1());
        // The default settings must count as Classic; the comparison below is made for such a
        // setup.
        QVERIFY(setup.Classic);
        JsonValue landed = ReadOptions(*program.main->DbF1());
        bool isMp4 = false;
        const QString source = QStringLiteral("/video/clip.m2t");
        // One output path goes into both ways, so a difference in the result can come only from
        // how the arguments are built.
        const QString output = setup.OutputFor(source);
        QCOMPARE(setup.EncodingArgs(source, 0, output),
                 BuildFileCommand(BuildCommandTemplate(landed, isMp4), source, 0, output));
        // Has to come after the comparison: the template call there sets the flag, which starts as
        // false.
        QVERIFY(isMp4);
    }

    // Fills the controls until they describe editedRecordText and compares the saved record with
    // it. The database starts with a single key, so the expected values can only come from the
    // controls or from defaults.
    void saveWritesWhatTheControlsShow()
    {
        Program program(databaseWith(R"({"Filters": "-an"})"));
        QPointer<TFormOptions> form = program.openOptions();
        part<QLineEdit>(form, "EditVideoDir")->setText(QStringLiteral("/media/clips"));
        part<QLineEdit>(form, "EditOutputDir")->setText(QStringLiteral("../out"));
        part<QComboBox>(form, "ComboBoxResolution")->setCurrentIndex(1); // PAL proposes 2400
        // Must follow the choice of the resolution, which writes 2400 into this field. Selecting
        // the text first makes the typed digits replace that number instead of being added to it.
        auto* bitRate = part<TFloatSpinEdit>(form, "EditVideoBitRate");
        bitRate->selectAll();
        QTest::keyClicks(bitRate, QStringLiteral("7777"));
        part<QComboBox>(form, "ComboBoxAspect")->setCurrentIndex(1);
        part<QComboBox>(form, "ComboBoxFrameRate")->setCurrentIndex(5);
        part<QComboBox>(form, "ComboBoxRotate")->setCurrentIndex(5);
        // Constant quality hides the bit rate field but does not drop its value: the expected
        // record holds "RateMode" 1 together with the 7777 typed above.
        part<QComboBox>(form, "ComboBoxRateMode")->setCurrentIndex(1);
        auto* quality = part<TFloatSpinEdit>(form, "EditQuality");
        quality->selectAll();
        QTest::keyClicks(quality, QStringLiteral("30"));
        part<QCheckBox>(form, "CheckBoxNormalizeAudio")->setChecked(true);
        part<QCheckBox>(form, "CheckBoxKeepExtention")->setChecked(true);
        part<QCheckBox>(form, "CheckBoxElog")->setChecked(true);
        QTest::keyClicks(part<QLineEdit>(form, "EditStart"), QStringLiteral("0:10.5"));
        QTest::keyClicks(part<QLineEdit>(form, "EditDuration"), QStringLiteral("2:00"));
        auto* filters = part<QLineEdit>(form, "EditFilters");
        // The stored "-an" is in the field at this point; without clearing it the typed text would
        // be added to it.
        filters->clear();
        QTest::keyClicks(filters, QStringLiteral("-vf hflip"));
        // Picks an entry by its item data, the word that goes into the record, and not by the
        // caption. For a word the list does not have, findData gives -1, which leaves nothing
        // selected, and the comparison at the end fails.
        auto pick = [&](const char* name, const char* data) {
            auto* combo = part<QComboBox>(form, name);
            combo->setCurrentIndex(combo->findData(QString::fromLatin1(data)));
        };
        // The encoder goes before the container, because a change of encoder can move the
        // container to another entry.
        pick("ComboBoxVideoCodec", "hevc10");
        pick("ComboBoxContainer", "mkv");
        pick("ComboBoxAudioCodec", "opus");
        pick("ComboBoxAudioChannels", "source");
        pick("ComboBoxSubtitles", "copy");
        auto* audioRate = part<TFloatSpinEdit>(form, "EditAudioBitRate");
        audioRate->selectAll();
        QTest::keyClicks(audioRate, QStringLiteral("96"));
        auto* hardwareJobs = part<TFloatSpinEdit>(form, "EditHardwareJobs");
        hardwareJobs->selectAll();
        QTest::keyClicks(hardwareJobs, QStringLiteral("3"));
        // The field opens with the default "first", so it has to be emptied before the language
        // list is typed.
        auto* tracks = part<QLineEdit>(form, "EditAudioTracks");
        tracks->clear();
        QTest::keyClicks(tracks, QStringLiteral("rus,eng"));
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        compareRecords(program.storedRecord(), json(editedRecordText));
        waitUntilFreed(form);
    }

    // Makes two edits and then cancels. Index 4 is the 4K entry, which also proposes a new bit
    // rate, so more than one field differs from the record when the window closes.
    void cancelWritesNothing()
    {
        Program program(databaseWith(editedRecordText));
        const QByteArray before = readBytes(program.dbPath);
        QPointer<TFormOptions> form = program.openOptions();
        part<QComboBox>(form, "ComboBoxResolution")->setCurrentIndex(4);
        QTest::keyClicks(part<QLineEdit>(form, "EditFilters"), QStringLiteral(" -an"));
        QTest::mouseClick(part<QPushButton>(form, "BitBtnCancel"), Qt::LeftButton);
        waitUntilFreed(form);
        // Compares the raw bytes, so even writing the same values back in another layout would
        // fail.
        QCOMPARE(readBytes(program.dbPath), before);
        // The file alone would not show an edit left behind in memory, where a later save could
        // pick it up, so the store's own record is checked too.
        compareRecords(program.main->DbF1()
                           ->CollectionByName(QStringLiteral("Options"))
                           ->GetRecord(QStringLiteral("Options")),
                       json(editedRecordText));
    }

    // Each window keeps what it showed when it opened. The first save wins: a window opened before
    // it is refused with the record-changed message and stays open; reopened, it saves.
    void aStaleWindowDoesNotOverwriteASave()
    {
        // Two windows open on the same state and each changes a different field. That is still a
        // conflict: the check concerns the record as a whole, and the fields are not merged.
        Program program;
        QPointer<TFormOptions> first = program.openOptions();
        QPointer<TFormOptions> second = program.openOptions();
        QVERIFY(first && second && first != second);
        part<QLineEdit>(first, "EditOutputDir")->setText(QStringLiteral("/media/first"));
        part<QLineEdit>(second, "EditStart")->setText(QStringLiteral("0:02"));
        QTest::mouseClick(part<QPushButton>(first, "BitBtnSave"), Qt::LeftButton);
        waitUntilFreed(first);
        QVERIFY(program.prompts.texts().isEmpty());
        // Taken after the first save, as the state that the refused second one must leave alone.
        const QByteArray saved = readBytes(program.dbPath);

        QTest::mouseClick(part<QPushButton>(second, "BitBtnSave"), Qt::LeftButton);
        // Comparing the whole list also proves that there was exactly one message. It names the
        // record, "Options".
        QCOMPARE(program.prompts.texts(),
                 QStringList{FormatText(LoadResString(rsRecordChangedByOther), {QStringLiteral("Options")})});
        QCOMPARE(readBytes(program.dbPath), saved);
        // Gives the event loop time to carry out a deferred deletion. Without it a window that was
        // wrongly closed could still look alive in the next check.
        QTest::qWait(20);
        QVERIFY(second && second->isVisible());
        QCOMPARE(part<QLineEdit>(second, "EditStart")->text(), QStringLiteral("0:02"));

        // The refused window is still open, and this one is opened beside it. It reads the record
        // anew, so it shows the first window's folder and may save.
        QPointer<TFormOptions> again = program.openOptions();
        QCOMPARE(part<QLineEdit>(again, "EditOutputDir")->text(), QStringLiteral("/media/first"));
        part<QLineEdit>(again, "EditStart")->setText(QStringLiteral("0:02"));
        QTest::mouseClick(part<QPushButton>(again, "BitBtnSave"), Qt::LeftButton);
        // Both changes are expected: the folder from the first save and the start time entered
        // again in the reopened window. The other keys keep their defaults.
        JsonValue expected = defaultRecord();
        expected.setMember(QStringLiteral("OutputDir"),
                           JsonValue::makeString(QStringLiteral("/media/first")));
        expected.setMember(QStringLiteral("Start"), JsonValue::makeString(QStringLiteral("0:02")));
        compareRecords(program.storedRecord(), expected);
        waitUntilFreed(again);
        // Still the one message from the refused save, so the last save went through without a
        // prompt.
        QCOMPARE(program.prompts.texts().size(), 1);
    }

    // A settings file that cannot be written: an error naming the file, the window stays with the
    // user's values, and a Save once the file can be written again stores them.
    void aFailedWriteIsReportedAndKeepsTheWindow()
    {
        Program program;
        QPointer<TFormOptions> form = program.openOptions();
        part<QLineEdit>(form, "EditFilters")->setText(QStringLiteral("-an"));
        const QString folder = program.dir.path();
        QVERIFY(QDir(folder).removeRecursively()); // even root cannot write into a missing folder
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        QCOMPARE(program.prompts.asked.size(), 1);
        const RecordingPrompts::TPrompt shown = program.prompts.asked.first();
        QCOMPARE(shown.kind, IUserPrompts::TKind::Error);
        // The reason at the end of the message comes from the system and cannot be predicted. A
        // "#" is put in its place and the text is cut there, which leaves the fixed beginning with
        // the file's path. That path must not contain a "#" itself.
        const QString expectedStart =
            FormatText(LoadResString(rsOptionsNotSaved), {program.dbPath, QStringLiteral("#")})
                .section(u'#', 0, 0);
        // The length check asks for some reason after the fixed beginning; the beginning alone
        // would not do.
        QVERIFY2(shown.text.startsWith(expectedStart) && shown.text.size() > expectedStart.size(),
                 qPrintable(shown.text));
        // Lets a deletion that is already waiting happen now, so the next check really tells
        // whether the window stayed.
        QTest::qWait(20);
        QVERIFY(form && form->isVisible());
        QCOMPARE(part<QLineEdit>(form, "EditFilters")->text(), QStringLiteral("-an"));

        // Brings back the folder but not the database file, so this Save has to write the file
        // from nothing. It also shows that the failed attempt did not leave the window taking its
        // own record for a stale one.
        QVERIFY(QDir().mkpath(folder));
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        // The count still includes the earlier error; staying at 1 means that the second Save
        // reported nothing.
        QCOMPARE(program.prompts.asked.size(), 1);
        QCOMPARE(program.storedRecord().member(QStringLiteral("Filters")).asString(), QStringLiteral("-an"));
        waitUntilFreed(form);
    }

    // A format the list does not offer (MPEG-2, set by hand or by another program) shows no item and
    // is saved back as it was.
    // A record from before the encoder choice names MPEG-2 by "VFormat" alone (any value but 0):
    // the window shows it as the MPEG-2 encoder, and a save keeps it MPEG-2 for both readers.
    void anOldFormatShowsAsItsEncoder_data()
    {
        // Neither record has a "VideoCodec" key. The value 7 stands for the numbers other than 0
        // and 1 that an old file may hold.
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("VFormat 1") << QByteArray(R"({"VFormat": 1})");
        QTest::newRow("VFormat 7") << QByteArray(R"({"VFormat": 7})");
    }

    void anOldFormatShowsAsItsEncoder()
    {
        QFETCH(QByteArray, record);
        Program program(databaseWith(record.constData()));
        TFormOptions* form = program.openOptions();
        // The item data is the stored word, which does not change with the caption.
        QCOMPARE(part<QComboBox>(form, "ComboBoxVideoCodec")->currentData().toString(),
                 QStringLiteral("mpeg2"));
        // No container is stored either, and the usual default is mp4. The window has to pick one
        // that suits the encoder it derived from "VFormat".
        QCOMPARE(part<QComboBox>(form, "ComboBoxContainer")->currentData().toString(), QStringLiteral("ts"));
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        // Saving brings the old number into line: a stored 7 is written back as 1. The encoder's
        // own key is added beside it.
        QCOMPARE(program.storedRecord().member(QStringLiteral("VFormat")).asInt(), 1);
        QCOMPARE(program.storedRecord().member(QStringLiteral("VideoCodec")).asString(),
                 QStringLiteral("mpeg2"));
    }

    // Picking an encoder offers only the containers it may go into, and writes "VFormat" for a
    // program that knows only that: MPEG-2 as MPEG-2, everything else as H.264.
    void codecChoiceKeepsContainerAndFormatInStep()
    {
        Program program;
        TFormOptions* form = program.openOptions();
        auto* codec = part<QComboBox>(form, "ComboBoxVideoCodec");
        auto* container = part<QComboBox>(form, "ComboBoxContainer");
        // MPEG-TS is allowed with the default H.264 encoder. It is chosen here so that the next
        // step starts from a container VP9 may not use.
        container->setCurrentIndex(container->findData(QStringLiteral("ts")));
        codec->setCurrentIndex(codec->findData(QStringLiteral("vp9")));
        // The forbidden container is not kept: the selection moves from ts to webm as soon as the
        // encoder changes.
        QCOMPARE(container->currentData().toString(), QStringLiteral("webm"));
        const auto* model = qobject_cast<QStandardItemModel*>(container->model());
        // A container that does not fit stays in the list but is disabled, so findData still finds
        // it and the positions do not shift. The enabled flag belongs to the model's item, which
        // is why the model is needed.
        QVERIFY(!model->item(container->findData(QStringLiteral("ts")))->isEnabled());
        QCOMPARE(part<QComboBox>(form, "ComboBoxVideoFormat")->currentIndex(), 0);
        // Now the other way round: webm is selected and does not suit MPEG-2, so the container
        // moves back to ts, and the old format goes to 1 with it.
        codec->setCurrentIndex(codec->findData(QStringLiteral("mpeg2")));
        QCOMPARE(part<QComboBox>(form, "ComboBoxVideoFormat")->currentIndex(), 1);
        QCOMPARE(container->currentData().toString(), QStringLiteral("ts"));
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        QCOMPARE(program.storedRecord().member(QStringLiteral("VFormat")).asInt(), 1);
        QCOMPARE(program.storedRecord().member(QStringLiteral("Container")).asString(), QStringLiteral("ts"));
    }

    void closeBoxFreesWithoutSaving()
    {
        Program program;
        const QByteArray before = readBytes(program.dbPath);
        QPointer<TFormOptions> form = program.openOptions();
        // Closes the MDI window around the form, as its close box does, instead of pressing
        // Cancel. It is the only one open, so the first in the list is the right one.
        QVERIFY(program.main->MdiArea()->subWindowList().first()->close());
        waitUntilFreed(form);
        // The frame around the form has to go as well; otherwise an empty window would stay in the
        // MDI area.
        QVERIFY(program.main->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(readBytes(program.dbPath), before);
    }

    // The tree, the stack of pages and the title have to move together. The test checks them on
    // opening, after a mouse click and after a key press, since the two inputs reach the tree by
    // different ways.
    void pageTreeFollowsSelection()
    {
        Program program;
        TFormOptions* form = program.openOptions();
        auto* tree = part<QTreeWidget>(form, "TreeViewOptions");
        auto* pages = part<QStackedWidget>(form, "PageControlOpt");
        auto* title = part<QLabel>(form, "Panel1");
        const QString files = LoadResString(rsPageFilesAndDirectories);
        const QString encoder = LoadResString(rsPageEncoder);
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), files);
        QCOMPARE(tree->topLevelItem(1)->text(0), encoder);
        QCOMPARE(tree->topLevelItem(2)->text(0), LoadResString(rsStreamsPage));
        QCOMPARE(pages->currentWidget()->objectName(), QString(QStringLiteral("TabSheet1")));
        QCOMPARE(title->text(), files);

        // A tree view receives mouse events on its viewport, and visualItemRect gives its
        // rectangle in the viewport's coordinates, so a click sent to the tree itself would miss.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(tree->topLevelItem(1)).center());
        // The second entry leads to the page named TabSheet3: the page names do not follow the
        // order of the entries.
        QCOMPARE(pages->currentWidget()->objectName(), QString(QStringLiteral("TabSheet3")));
        QCOMPARE(title->text(), encoder);

        tree->setFocus();
        // Moves from the second entry back to the first, so the keyboard must switch the page just
        // as the click did.
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(pages->currentWidget()->objectName(), QString(QStringLiteral("TabSheet1")));
        QCOMPARE(title->text(), files);
    }

    // What the encoder makes of a save: the next run reads the record and builds its command
    // line from it, with the folder prefix expanded again.
    void nextRunEncodesWithTheSavedValues()
    {
        Program program;
        TFormOptions* form = program.openOptions();
        part<QComboBox>(form, "ComboBoxResolution")->setCurrentIndex(1); // PAL, 2400 kbit/s
        part<QComboBox>(form, "ComboBoxFrameRate")->setCurrentIndex(5);  // 50I
        part<QComboBox>(form, "ComboBoxAspect")->setCurrentIndex(1);     // 4:3
        part<QLineEdit>(form, "EditStart")->setText(QStringLiteral("0:10"));
        // The answer has to be ready before the click, because the button asks for the folder at
        // once and the recorded prompts reply in place of a dialog.
        program.prompts.folders = {program.folder() + QStringLiteral("encoded")};
        QTest::mouseClick(part<QPushButton>(form, "Button1"), Qt::LeftButton);
        QTest::mouseClick(part<QPushButton>(form, "BitBtnSave"), Qt::LeftButton);
        // The chosen folder lies inside the settings folder, so it is stored relative to it: the
        // part up to the settings folder is replaced by "..".
        QCOMPARE(program.storedRecord().member(QStringLiteral("OutputDir")).asString(),
                 QString(QStringLiteral("../encoded")));

        TDbFile& store = *program.main->DbF1();
        bool isMp4 = false;
        const QString commandTemplate = BuildCommandTemplate(ReadOptions(store), isMp4);
        QVERIFY(isMp4);
        // Each piece comes from one of the choices above: PAL gives the size and the 2400, 50I
        // becomes 25 frames a second with the top field first, and the aspect and the start time
        // pass through as they are.
        for (const char* expected :
             {"bitrate=2400:", ":tff=1", " -s pal ", " -r 25 ", " -aspect 4:3 ", "-ss 0:10 "})
            QVERIFY2(commandTemplate.contains(QLatin1String(expected)),
                     qPrintable(QLatin1String(expected) + QStringLiteral(" in ") + commandTemplate));
        // The stored "../encoded" is turned back into the full path that was chosen, so storing
        // and reading undo each other.
        QCOMPARE(GetOptionDir(store, 1), program.folder() + QStringLiteral("encoded"));
        QVERIFY(program.prompts.texts().isEmpty());
    }

    // %F stands for the settings folder without its trailing separator.
    void folderButtons_data()
    {
        // Each row gives the button, the text in its edit, the folder chosen in the dialog, the
        // folder the dialog must start in and the text the edit must end with. The settings folder
        // changes from run to run, so the rows write a placeholder for it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("editText");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedText");
        auto row = [](const char* name, const char* button, const char* editText, const char* chosen,
                      const char* expectedStart, const char* expectedText) {
            QTest::newRow(name) << QString::fromUtf8(button) << QString::fromUtf8(editText)
                                << QString::fromUtf8(chosen) << QString::fromUtf8(expectedStart)
                                << QString::fromUtf8(expectedText);
        };
        row("subfolder stored relative", "ButtonDir1", "/media/clips", "%F/out", "/media/clips", "../out");
        row("subfolder chosen with separator", "Button1", "/media", "%F/out/", "/media", "../out");
        row("nested subfolder", "Button1", "/media", "%F/a/b", "/media", "../a/b");
        // The settings folder has no subfolder part to put after "..", so it is written as a full
        // path.
        row("settings folder itself stored whole", "ButtonDir1", "/media", "%F", "/media", "%F");
        row("settings folder with separator stored whole", "Button1", "/media", "%F/", "/media", "%F");
        // "%Fx" shares its first characters with the settings folder but lies beside it. A
        // comparison of plain beginnings, without the separator, would wrongly shorten this path.
        row("folder whose name begins like the settings folder", "ButtonDir1", "/media", "%Fx/out", "/media",
            "%Fx/out");
        row("other folder loses its separator", "Button1", "/media", "/srv/video/", "/media", "/srv/video");
        // Here the separator is the whole path; removing it as in the row above would leave an
        // empty text.
        row("root keeps its separator", "ButtonDir1", "/media", "/", "/media", "/");
        // The dialog opens at the expanded folder, while the result is stored in the short form
        // again: "../in" starts it in "%F/in", and choosing "%F/in2" gives "../in2".
        row("prefixed text starts in the subfolder", "ButtonDir1", "../in", "%F/in2", "%F/in", "../in2");
        row("prefix alone starts in the settings folder", "Button1", "../", "%F", "%F/", "%F");
        // An empty answer stands for a cancelled dialog. The edit keeps its short text, although
        // the start folder was expanded from it.
        row("cancel leaves the edit", "Button1", "../out", "", "%F/out", "../out");
    }

    void folderButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, editText);
        QFETCH(QString, chosen);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedText);
        Program program;
        const QString settingsFolder = program.dir.path();
        // Works on its own copy of the text, so the row's value stays as it was. Texts without the
        // placeholder pass through unchanged.
        auto fill = [&settingsFolder](QString text) {
            return text.replace(QStringLiteral("%F"), settingsFolder);
        };
        TFormOptions* form = program.openOptions();
        // ButtonDir1 belongs to the video folder and Button1 to the output folder; a new button in
        // the rows would need its own case here.
        auto* edit =
            part<QLineEdit>(form, button == QStringLiteral("ButtonDir1") ? "EditVideoDir" : "EditOutputDir");
        edit->setText(fill(editText));
        program.prompts.folders = {fill(chosen)};
        QTest::mouseClick(part<QPushButton>(form, qPrintable(button)), Qt::LeftButton);
        // Two entries are kept for each folder prompt, its caption and its start folder. Comparing
        // the complete list below therefore also proves that the button asked exactly once.
        QStringList asked;
        for (const RecordingPrompts::TPrompt& prompt : program.prompts.asked) {
            if (prompt.what == RecordingPrompts::TPrompt::TWhat::Folder)
                asked << prompt.caption << prompt.text;
        }
        QCOMPARE(asked, QStringList({LoadResString(rsSelectDirectory), fill(expectedStart)}));
        QCOMPARE(edit->text(), fill(expectedText));
    }

    // The Windows texts, where separators and the drive colon differ.
    void contractSettingsPath_data()
    {
        // These rows are plain texts and touch no disk, so Windows paths can be checked on any
        // platform.
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* settingsFile, const char* path, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(settingsFile) << QString::fromUtf8(path)
                                << QString::fromUtf8(expected);
        };
        // The ".." stands for the settings file's own folder, not for the one above it: with the
        // file in D:\cfg, the path D:\cfg\out becomes ..\out.
        row("subfolder", R"(D:\cfg\settings.TaviencConfig)", R"(D:\cfg\out)", R"(..\out)");
        row("the folder itself", R"(D:\cfg\settings.TaviencConfig)", R"(D:\cfg)", R"(D:\cfg)");
        // Beginnings are compared letter for letter: "d:" is not taken for "D:", so the path stays
        // whole.
        row("case differs", R"(D:\cfg\settings.TaviencConfig)", R"(d:\cfg\out)", R"(d:\cfg\out)");
        // The folder is the drive root, whose separator is part of its name; the rest, "video",
        // must still get exactly one separator after the "..".
        row("drive root settings", R"(C:\settings.TaviencConfig)", R"(C:\video)", R"(..\video)");
        // A settings file named without a folder gives nothing to shorten against, so the path
        // comes back unchanged.
        row("file without folder", "settings.TaviencConfig", R"(C:\video)", R"(C:\video)");
    }

    void contractSettingsPath()
    {
        QFETCH(QString, settingsFile);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The Windows values are passed in explicitly, where other tests take
        // PlatformValues::current(); that keeps the result the same wherever the test is built.
        QCOMPARE(ContractSettingsPath(settingsFile, path, PlatformValues::windows()), expected);
    }
};

QTEST_MAIN(TestOptions)
#include "test_options.moc"
