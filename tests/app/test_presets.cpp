// Named presets in the program: the presets window's frame and pages over the collection "Presets",
// "Save as preset" of the options window, "Use", and the third menu command.

#include "app/TFormEncoder.h"
#include "app/TFormMain.h"
#include "app/TFormOptions.h"
#include "app/TFormPresets.h"
#include "binding/TLayerOfComps.h"
#include "controls/TFloatSpinEdit.h"
#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "recordui/TJFrame.h"
#include "recordui/TRecTree.h"
#include "recordui/TRefEdit.h"
#include "tests/RecordingPrompts.h"
#include "tests/mongowire/MongoPeerKit.h"
#include "json/JsonValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Finds a child by object name and widget type at any depth below the form, so controls on nested
// pages are reached too. A missing name or a different type ends the whole run through qFatal,
// which is why callers use the result without a null check.
template <class Widget> Widget* part(QWidget* form, const char* name)
{
    auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every bound control away from its default.
void editEveryControl(QWidget* form)
{
    part<QLineEdit>(form, "EditVideoDir")->setText(QStringLiteral("/media/clips"));
    part<QLineEdit>(form, "EditOutputDir")->setText(QStringLiteral("../phone"));
    // Stored as the text "Source", not as the index; aspect ratio and frame rate below are stored
    // as text too, while rotation and rate mode keep their index.
    part<QComboBox>(form, "ComboBoxResolution")->setCurrentIndex(5); // the source size
    part<TFloatSpinEdit>(form, "EditVideoBitRate")->SetValue(3300);
    part<QComboBox>(form, "ComboBoxAspect")->setCurrentIndex(1);
    part<QComboBox>(form, "ComboBoxFrameRate")->setCurrentIndex(3);
    part<QCheckBox>(form, "CheckBoxNormalizeAudio")->setChecked(true);
    part<QCheckBox>(form, "CheckBoxKeepExtention")->setChecked(true);
    part<QComboBox>(form, "ComboBoxRotate")->setCurrentIndex(2);
    part<QCheckBox>(form, "CheckBoxElog")->setChecked(true);
    part<QLineEdit>(form, "EditStart")->setText(QStringLiteral("0:01"));
    part<QLineEdit>(form, "EditDuration")->setText(QStringLiteral("0:30"));
    part<QLineEdit>(form, "EditFilters")->setText(QStringLiteral("-an"));
    part<QComboBox>(form, "ComboBoxRateMode")->setCurrentIndex(1);
    part<TFloatSpinEdit>(form, "EditQuality")->SetValue(28);
}

// What editEveryControl leaves in a record ("VFormat" keeps its one item).
JsonValue editedValues()
{
    // The JSON types matter as much as the values, because compareMembers checks both: 3300 must
    // be a number and "50P" a string. The texts and indexes here follow from the combo box
    // positions set in editEveryControl, so the two functions must be changed together.
    return JsonValue::parse(QByteArray(
        R"({"WinVideoDir": "/media/clips", "OutputDir": "../phone", "Resolution": "Source",
        "BitRate": 3300, "AspectRatio": "4:3", "FrameRate": "50P", "NormalizeAudio": true, "KeepExt": true,
        "VFormat": 0, "Rotate": 2, "EDebug": true, "Start": "0:01", "Duration": "0:30", "Filters": "-an",
        "RateMode": 1, "Quality": 28})"));
}

// Checks just the members named in the expected value; extra ones in the actual record, such as
// "Name", pass unnoticed. A failed QVERIFY2 returns from this helper alone: the test is marked as
// failed, but its remaining lines still run.
void compareMembers(const JsonValue& actual, const JsonValue& expected)
{
    for (const QString& key : expected.memberNames()) {
        const JsonValue a = actual.member(key);
        QVERIFY2(a.type() == expected.member(key).type() && a.deepEquals(expected.member(key)),
                 qPrintable(key + QStringLiteral(": ") + a.toJsonText()));
    }
}

// A main window over its own database file in a temporary folder. The order of the members
// matters: they are destroyed in reverse, so the window goes first, while the prompts and the
// folder it may still use exist.
struct Program
{
    QTemporaryDir dir;
    QString dbPath;
    RecordingPrompts prompts;
    std::unique_ptr<TFormMain> main;

    Program()
    {
        dbPath = dir.filePath(QStringLiteral("settings.TaviencConfig"));
        QFile file(dbPath);
        // The file must exist with some content before the main window is given its path. A write
        // result of 0 or -1 counts as a failure, and stops the run here instead of in a later
        // check.
        if (!file.open(QIODevice::WriteOnly) || file.write("{\"DBVersion\": \"0.0.0.0\"}") <= 0)
            qFatal("cannot write the database file");
        // Closing flushes the buffered text to disk, so the main window reads the complete file.
        file.close();
        main = std::make_unique<TFormMain>(QStringList{dbPath});
        main->show();
    }

    // The main window's own store, so a test sees what the windows wrote without opening the file
    // a second time.
    TDbFile& store() const { return *main->DbF1(); }

    // Creation order puts the newest window last, whichever one is active or on top. The cast
    // gives null when that window is of another type, so a command that opened nothing suitable
    // shows up as a null form.
    template <class Form> Form* lastWindow() const
    {
        const QList<QMdiSubWindow*> subs = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<Form*>(subs.last()->widget());
    }
    TFormPresets* openPresets()
    {
        main->MenuPresetsClick();
        return lastWindow<TFormPresets>();
    }
    TFormOptions* openOptions()
    {
        main->MenuOptionsClick();
        return lastWindow<TFormOptions>();
    }
};

} // namespace

class TestPresets : public QObject
{
    Q_OBJECT

    QString startDir;
    // Becomes the current folder during the tests, so relative paths resolve inside it; it is
    // removed when the test object is destroyed.
    QTemporaryDir workDir;

private slots:
    void initTestCase()
    {
        // Sends the standard locations to Qt's test folders, which keeps the user's real settings
        // out of the run.
        QStandardPaths::setTestModeEnabled(true);
        startDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
    }
    // Leaves the temporary folder before it is removed, since some systems refuse to delete the
    // current folder of a process.
    void cleanupTestCase() { QDir::setCurrent(startDir); }

    // A tree that cannot be read is not an empty one: the window says so (the peer stands in for a
    // MongoDB server, which cannot run here).
    void presetsWindowTellsAFailedRead()
    {
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        // The tree does hold an entry, so showing it as empty would be wrong.
        QVERIFY(MongoPeerKit::PutDocument(peer, QStringLiteral("TaviEncoder.Trees"),
                                          "{'_ID': 'Presets', 'Value': [{'_ID': 'p1'}], 'Cntr': 1}"));
        // Only finds in "Trees" are cut off, so the store can still open and the failure falls on
        // the reading of the tree.
        QVERIFY(peer.OnEveryFindIn(QStringLiteral("Trees"), "hangup"));
        RecordingPrompts prompts;
        TDbFile store;
        ConfigureSettingsStore(store);
        store.SetUseMongoDb(true);
        store.Sethost(QStringLiteral("127.0.0.1"));
        store.Setport(peer.Port());
        store.Load();
        // Without an open store, the message checked below could have a different cause.
        QVERIFY(store.DbIsOpen());
        // The window is built straight on the store, with no main window, and the message must
        // have been given by the time its constructor returns.
        const auto form = std::make_unique<TFormPresets>(store);
        QVERIFY2(prompts.texts().contains(LoadResString(rsPresetsNotRead)),
                 qPrintable(prompts.texts().join(u'\n')));
    }

    // A preset made in the window: every control of the shared page reaches the stored record and
    // comes back from it in another window.
    void presetRoundTripThroughThePage()
    {
        Program program;
        TFormPresets* form = program.openPresets();
        QVERIFY(form);
        QVERIFY(form->windowTitle().startsWith(LoadResString(rsPresets)));
        TJFrame* frame = form->Frame();
        frame->AddFolderClick();
        // Selecting all first makes the typed text replace the name already in the field instead
        // of adding to it.
        frame->EditName()->selectAll();
        QTest::keyClicks(frame->EditName(), QStringLiteral("Archive"));
        // The folder is saved before the record is added, and the record then lands inside it: the
        // path expected below is "Archive/Phone 720p".
        frame->SaveClick();
        frame->AddRecordClick();
        // The id is known before the record is saved, and the same id must find it in the
        // collection afterwards.
        const QString id = frame->GetCurrentID();
        frame->EditName()->selectAll();
        QTest::keyClicks(frame->EditName(), QStringLiteral("Phone 720p"));
        editEveryControl(form);
        frame->SaveClick();
        QVERIFY2(program.prompts.texts().isEmpty(), qPrintable(program.prompts.texts().join(u'\n')));

        const JsonValue stored = program.store().CollectionByName(PresetStore::Collection)->GetRecord(id);
        compareMembers(stored, editedValues());
        QCOMPARE(stored.member(QStringLiteral("Name")).asString(), QStringLiteral("Phone 720p"));
        // compareMembers ignores extra members, so this compares the complete list of names: the
        // preset members plus "Name", and nothing else. The list is sorted because QCOMPARE on
        // string lists depends on the order.
        QStringList keys = PresetStore::PresetMembers();
        keys << QStringLiteral("Name");
        keys.sort();
        QCOMPARE(stored.memberNames(), keys);
        const QList<PresetStore::TPresetEntry> listed = PresetStore::ListPresets(program.store());
        // The tree now holds a folder and a preset, but only the preset is listed; the folder
        // appears just as the first part of its path.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().Path, QStringLiteral("Archive/Phone 720p"));
        QCOMPARE(listed.first().ID, id);

        // The first window stays open, so a different pointer proves that a second one was made
        // and that its controls were filled from the stored record.
        TFormPresets* again = program.openPresets();
        QVERIFY(again && again != form);
        again->Frame()->SelectRecord(id);
        QCOMPARE(part<QComboBox>(again, "ComboBoxResolution")->currentText(), LoadResString(rsSourceSize));
        QCOMPARE(part<TFloatSpinEdit>(again, "EditVideoBitRate")->text(), QStringLiteral("3300"));
        // Reads the values back from the second window's controls, which closes the circle from
        // screen to record to screen.
        compareMembers(again->Frame()->GetRecordFromControls(true), editedValues());
        QVERIFY(program.prompts.texts().isEmpty());
    }

    // The options window stores what it shows as a new preset at the path typed, making the folders;
    // a path in use or an empty part is refused with a message and stores nothing.
    void saveAsPresetFromTheOptionsWindow()
    {
        Program program;
        TFormOptions* options = program.openOptions();
        editEveryControl(options);
        // One answer for each of the three clicks, in order: a new path, the same path again, and
        // a path whose middle part is empty.
        program.prompts.typed = {QStringLiteral("Devices/Phones/Phone 720p"),
                                 QStringLiteral("Devices/Phones/Phone 720p"),
                                 QStringLiteral("Devices//Tablet")};
        auto* saveAs = part<QPushButton>(options, "BitBtnSaveAsPreset");
        QTest::mouseClick(saveAs, Qt::LeftButton);
        QVERIFY(program.prompts.texts().isEmpty());
        QString id;
        QCOMPARE(PresetStore::FindPreset(program.store(), QStringLiteral("Devices/Phones/Phone 720p"), id),
                 PresetStore::TFindResult::found);
        compareMembers(PresetStore::ReadPreset(program.store(), id), editedValues());
        // Taken after the one successful save, so that the comparison after the two refused clicks
        // shows whether either of them changed the file.
        const QByteArray stored = readBytes(program.dbPath);

        QTest::mouseClick(saveAs, Qt::LeftButton);
        QTest::mouseClick(saveAs, Qt::LeftButton);
        // The list was empty after the first click, so these two messages, in this order, belong
        // to the second and third clicks.
        QCOMPARE(
            program.prompts.texts(),
            QStringList(
                {FormatText(LoadResString(rsPresetExists), {QStringLiteral("Devices/Phones/Phone 720p")}),
                 FormatText(LoadResString(rsPresetBadPath), {QStringLiteral("Devices//Tablet")})}));
        QCOMPARE(readBytes(program.dbPath), stored);
        QVERIFY(options->isVisible()); // the settings themselves are saved by Save only
        // Saving a preset must not create the settings record as a side effect.
        QVERIFY(program.store()
                    .CollectionByName(QStringLiteral("Options"))
                    ->GetRecord(QStringLiteral("Options"))
                    .isNone());

        // The presets window shows the folders made for it.
        TFormPresets* presets = program.openPresets();
        presets->Frame()->SelectRecord(id);
        QCOMPARE(presets->Frame()->EditName()->text(), QStringLiteral("Phone 720p"));
        QTreeWidgetItem* node = presets->Frame()->RecTree()->currentItem();
        // Two levels of parents are needed, since "Devices/Phones/Phone 720p" puts the preset
        // below two folders; the check also guards the pointers used next.
        QVERIFY(node && node->parent() && node->parent()->parent());
        QCOMPARE(node->parent()->text(0), QStringLiteral("Phones"));
        QCOMPARE(node->parent()->parent()->text(0), QStringLiteral("Devices"));
    }

    // "Use" copies the preset into the settings record; the next run's command line is the preset's.
    void useCopiesThePresetIntoTheSettings()
    {
        Program program;
        QString id;
        JsonValue preset = editedValues();
        // Stored directly, without a window, so this test depends on "Use" and not on the page's
        // saving.
        QCOMPARE(PresetStore::SavePreset(program.store(), QStringLiteral("Small"), preset, id),
                 PresetStore::TSaveResult::saved);
        TFormPresets* form = program.openPresets();
        form->Frame()->SelectRecord(id);
        QTest::mouseClick(part<QPushButton>(form, "BtnUse"), Qt::LeftButton);
        QVERIFY(program.prompts.texts().isEmpty());
        const JsonValue settings =
            program.store().CollectionByName(QStringLiteral("Options"))->GetRecord(QStringLiteral("Options"));
        compareMembers(settings, editedValues());
        bool isMp4 = false;
        const QString command = BuildCommandTemplate(ReadOptions(program.store()), isMp4);
        // Rate mode 1 with quality 28 gives ":crf=28:", and the resolution "Source" leaves out the
        // size option, so both parts of the check come from the preset.
        QVERIFY2(command.contains(QStringLiteral(":crf=28:")) && !command.contains(QStringLiteral(" -s ")),
                 qPrintable(command));
        // Opened after "Use", so its controls show the settings record that was just written.
        TFormOptions* options = program.openOptions();
        QCOMPARE(part<QComboBox>(options, "ComboBoxRateMode")->currentIndex(), 1);

        // Unsaved changes on the screen are asked about before the preset is used: No uses the stored one.
        part<QLineEdit>(form, "EditFilters")->setText(QStringLiteral("-sn"));
        // Answers the one question that the click below raises.
        program.prompts.answers = {IUserPrompts::TButton::No};
        QTest::mouseClick(part<QPushButton>(form, "BtnUse"), Qt::LeftButton);
        QCOMPARE(program.prompts.texts().size(), 1);
        // "-sn" here would mean that the unsaved text on the screen had reached the settings.
        QCOMPARE(program.store()
                     .CollectionByName(QStringLiteral("Options"))
                     ->GetRecord(QStringLiteral("Options"))
                     .member(QStringLiteral("Filters"))
                     .asString(),
                 QStringLiteral("-an"));
    }

    // The queue window's "Preset": files added while it names a preset carry it, and files added
    // after it is cleared carry none (the settings record).
    void theQueueWindowsPresetGoesWithTheFilesAdded()
    {
        Program program;
        QString id;
        QCOMPARE(PresetStore::SavePreset(program.store(), QStringLiteral("Small"), editedValues(), id),
                 PresetStore::TSaveResult::saved);
        // The file does not exist, yet each call still adds a job, and the same path three times
        // gives three jobs; no real clip is needed to see which preset a job carries.
        const QString missing = QDir(program.dir.path()).filePath(QStringLiteral("no-such.mkv"));
        program.main->OpenFiles({missing});
        TFormEncoder* queue = program.main->FormEncoder();
        QVERIFY(queue && queue->RefEditPreset());
        QCOMPARE(queue->RefEditPreset()->text(), QString()); // empty: the settings record
        // The field holds the record's id and collection but shows its name, "Small".
        queue->RefEditPreset()->SetRecordID({id, PresetStore::Collection});
        QCOMPARE(queue->RefEditPreset()->text(), QStringLiteral("Small"));
        program.main->OpenFiles({missing});
        // An empty reference clears the field, so the third file goes back to the settings record.
        queue->RefEditPreset()->SetRecordID({});
        program.main->OpenFiles({missing});
        TEncodeSession* session = queue->Session();
        QCOMPARE(session->Count(), 3);
        // Setting the preset later leaves jobs already queued as they were: the first stays empty,
        // and the second keeps its id after the field is cleared.
        QCOMPARE(session->JobAt(0).Preset, QString());
        QCOMPARE(session->JobAt(1).Preset, id);
        QCOMPARE(session->JobAt(2).Preset, QString());
        // Keeps the event loop running until the session has stopped, so the windows are not
        // destroyed in the middle of a run.
        QTRY_VERIFY(!session->Running());
    }
};

// These tests show widgets, so they need the application object that this macro creates.
QTEST_MAIN(TestPresets)
#include "test_presets.moc"
