// The windows' texts in the language of the user's interface. CTest runs this program twice: with a
// Russian and with an English environment (LANG, LANGUAGE), and TAVI_EXPECT_LANGUAGE tells which
// texts that environment must produce.

#include "app/TFormEncoder.h"
#include "app/TFormOptions.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/SettingsStore.h"
#include "platform/ResStrings.h"
#include "platform/TLanguageModule.h"
#include "recordstore/TDbFile.h"
#include "tests/engine/EncodeTestKit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// Checks window and string table texts against the one language the environment selects.
// initTestCase runs first: it works out the expected language, installs it for the process and
// opens a settings store in a temporary folder. The later slots build windows on that state and
// compare their texts through expected(), which picks the Russian or English side by the flag
// initTestCase set. Two slots go further and show a window at its stored size, then measure
// whether translated texts fit their controls.
class TestLanguages : public QObject
{
    Q_OBJECT

    bool russian = false;
    // Declared before the store, so it is destroyed after it: the store's file path leads into
    // this folder.
    QTemporaryDir folder;
    TDbFile store;

    // The text a window must show: the Russian one under a Russian environment.
    QString expected(const char* english, const char* russianText) const
    {
        return QString::fromUtf8(russian ? russianText : english);
    }

private slots:
    void initTestCase()
    {
        // An unset variable reads as an empty string, so a run by hand without it expects the
        // English texts.
        russian = qEnvironmentVariable("TAVI_EXPECT_LANGUAGE") == QStringLiteral("ru");
        const QString language = TLanguageModule::ChooseLanguage(QLocale::system().uiLanguages());
        // English is the absence of a translation: the chosen language must then be empty, not
        // "en".
        QCOMPARE(language, russian ? QString(QStringLiteral("ru")) : QString());
        // Install must return true for "ru" and false for the empty language, so the flag itself
        // is the expected result.
        QCOMPARE(TLanguageModule::Install(language, QStringLiteral(TAVI_BIN_DIR)), russian);
        ConfigureSettingsStore(store);
        store.SetFileName(folder.filePath(QStringLiteral("settings.TaviencConfig")));
        store.Load();
    }

    void stringTableEntries()
    {
        // The entries are compared as raw templates: %s and %% are still unexpanded here.
        QCOMPARE(LoadResString(rsEncodedPercent), expected("Encoded %s%%", "Закодировано %s%%"));
        QCOMPARE(LoadResString(rsElapsed), expected(", elapsed ", ", прошло "));
        QCOMPARE(LoadResString(rsEncodeCanceled), expected("Encode canceled", "Кодирование прервано"));
        QCOMPARE(LoadResString(rsOpenFilter),
                 expected("All files|*.*|Файлы MP4|*.mp4", "Все файлы|*.*|Файлы MP4|*.mp4"));
        QCOMPARE(LoadResString(rsCantSaveDb), DefaultResString(rsCantSaveDb)); // the store's stay English
    }

    void encoderWindow()
    {
        TEncodeSession session(&store, QStringLiteral("/usr/bin/ffmpeg"));
        TFormEncoder form(&session);
        QCOMPARE(form.windowTitle(), expected("Encoder", "Кодировщик"));
        // Widgets are found by object name. findChild returns null when name or type does not
        // match, so renaming a widget in a form means renaming it here too.
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("BtnPause"))->text(),
                 expected("Pause", "Пауза"));
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("BtnStopEnc"))->text(),
                 expected("Cancel encoding", "Прервать"));
        QAbstractItemModel* grid = form.findChild<QTableView*>(QStringLiteral("StringGrid1"))->model();
        QStringList headers;
        // Collecting the headers first lets one comparison cover their number, order and texts.
        for (int column = 0; column < grid->columnCount(); ++column)
            headers << grid->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 russian
                     ? QStringList({QStringLiteral("N"), QString::fromUtf8("Исходный файл"),
                                    QString::fromUtf8("Закодированный файл"), QString::fromUtf8("Состояние")})
                     : QStringList({QStringLiteral("N"), QStringLiteral("Source file"),
                                    QStringLiteral("Encoded file"), QStringLiteral("Status/Duration")}));
    }

    // At the size its form stores, the status column shows a whole progress text.
    void encoderWindowShowsTheWholeStatus()
    {
        // Declared first so that it goes last, after the window, the session and the store that
        // use files in it.
        QTemporaryDir clips;
        const QString clip = clips.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(EncodeTestKit::MakeClip(clip, 20));
        JsonValue settings = EncodeTestKit::FastSettings(clips.filePath(QStringLiteral("out")));
        // ffmpeg's realtime filter holds the encode to the clip's playing speed, which leaves time
        // to see a progress text before the file is done.
        settings.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        TDbFile slow;
        EncodeTestKit::OpenStore(slow, clips.path(), settings);
        TEncodeSession session(&slow, EncodeTestKit::Ffmpeg());
        TFormEncoder form(&session);
        // Compared before the window is shown, while no window manager can have resized it.
        QCOMPARE(form.size(), QSize(791, 309));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.addFiles({clip});
        auto* grid = form.findChild<QTableView*>(QStringLiteral("StringGrid1"));
        // The index is read again at each poll below; a plain QModelIndex stays usable just as
        // long as no rows are inserted or removed.
        const QModelIndex status = grid->model()->index(0, TEncodeQueue::ColStatus);
        const QString remaining = expected("remaining", "осталось");
        QTRY_VERIFY_WITH_TIMEOUT(status.data().toString().contains(remaining), 30000);
        // Copied once, because the progress text keeps changing: the width measured and the text
        // in the message must be the same.
        const QString shown = status.data().toString();
        // The 4 pixels are a margin around the text: one 196 pixels wide needs a column of at
        // least 200.
        QVERIFY2(
            grid->fontMetrics().horizontalAdvance(shown) + 4 <= grid->columnWidth(status.column()),
            qPrintable(QStringLiteral("%1 in %2 pixels").arg(shown).arg(grid->columnWidth(status.column()))));
        // Ends the encode before the window, the session and the clip's folder are destroyed.
        session.Abort();
    }

    void optionsWindow()
    {
        TFormOptions form(store);
        QCOMPARE(form.windowTitle(), expected("Options", "Параметры"));
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("BitBtnSave"))->text(),
                 expected("Save", "Сохранить"));
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("BitBtnCancel"))->text(),
                 expected("Cancel", "Отменить"));
        QCOMPARE(form.findChild<QGroupBox*>(QStringLiteral("GroupBox4"))->title(),
                 expected("Video resolution and bitrate", "Разрешение видео и битовая скорость"));
        // The third letter of the second word is a Latin c in the Russian caption.
        QCOMPARE(
            form.findChild<QWidget*>(QStringLiteral("CheckBoxKeepExtention"))->property("text").toString(),
            expected("Keep source file extention in output filename",
                     "Сохранить ра\x63ширение исходного файла в имени закодированного файла"));
        // The items are checked by position, so reordering the list fails here even with all texts
        // intact.
        QComboBox* rotate = form.findChild<QComboBox*>(QStringLiteral("ComboBoxRotate"));
        QCOMPARE(rotate->itemText(1), expected("90 CounterCLockwise and Vertical Flip",
                                               "90 против часовой стрелки и отражение по вертикали"));
        QCOMPARE(rotate->itemText(4),
                 expected("90 Clockwise and Vertical Flip", "90 по часовой и отражение по вертикали"));
    }

    // At the size its form stores, the page tree keeps its width and every control shows its whole
    // text, on both pages.
    void optionsWindowShowsEveryTextWhole()
    {
        TFormOptions form(store);
        QCOMPARE(form.size(), QSize(742, 549));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.findChild<QWidget*>(QStringLiteral("TreeViewOptions"))->width(), 169);
        auto* pages = form.findChild<QStackedWidget*>(QStringLiteral("PageControlOpt"));
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            // The page just switched to gets its layout and visibility here; measured sooner, its
            // controls could still have old sizes.
            QCoreApplication::processEvents();
            for (QWidget* control : pages->currentWidget()->findChildren<QWidget*>()) {
                const bool hasText = qobject_cast<QLabel*>(control) ||
                                     qobject_cast<QAbstractButton*>(control) ||
                                     qobject_cast<QComboBox*>(control);
                // A line edit scrolls its content, so it is held to the height of its line but not
                // to a width.
                const bool hasLine = hasText || qobject_cast<QLineEdit*>(control);
                // Hidden controls have no size worth checking. The parent is never null, as each
                // control is a descendant of the page.
                if (!hasLine || !control->isVisible() || control->parentWidget()->inherits("TSpinButton"))
                    continue;
                QSize needed = control->sizeHint();
                // A push button's hint has a minimum width; the "..." buttons are narrower by design.
                if (auto* button = qobject_cast<QPushButton*>(control)) {
                    const QFontMetrics metrics = button->fontMetrics();
                    needed = QSize(metrics.horizontalAdvance(button->text()) + 4, metrics.height() + 4);
                }
                // On failure the message reads like "Name: 80x20 for 95x20", the actual size
                // before the needed one.
                QVERIFY2(control->height() >= needed.height() &&
                             (!hasText || control->width() >= needed.width()),
                         qPrintable(control->objectName() + QStringLiteral(": %1x%2 for %3x%4")
                                                                .arg(control->width())
                                                                .arg(control->height())
                                                                .arg(needed.width())
                                                                .arg(needed.height())));
            }
        }
    }
};

// The windows need a QApplication, which this macro creates. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
