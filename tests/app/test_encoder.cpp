// The encode queue window and the main window's commands, driven offscreen with the real ffmpeg on
// generated clips: Open and its dialog, drops, the grid, Pause/Continue, Cancel, closing while a
// run goes on, the log window and the Options command.

#include "app/TEncoderGridDelegate.h"
#include "app/TFormEncoder.h"
#include "app/TFormEncoderLog.h"
#include "app/TFormMain.h"
#include "app/TFormOptions.h"
#include "app/TOpenDialog.h"
#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TEncodeSession.h"
#include "engine/session/TKeptQueue.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/QueueWindowState.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "tests/ProcessTestKit.h"
#include "tests/RecordingPrompts.h"
#include "tests/engine/EncodeTestKit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <csignal>

using namespace EncodeTestKit;
using namespace ProcessTestKit;

namespace {

using TButton = IUserPrompts::TButton;

// The whole status text of a converted row, marker included. The tests compare it for equality, so
// a row that still shows progress, or an error, can not pass as done.
const QString Done = MarkerDone + QStringLiteral("Done");

// Finds a push button of the form by its object name. The result is null when no button has that
// name, and the callers use it without a check, so the names given here must stay equal to the
// ones the form sets.
QPushButton* button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Builds what a file manager would put on a drag: a list of local file URLs. The caller owns the
// result and must keep it until the events are delivered, because a drag event holds just the
// pointer; the callers wrap it in a unique_ptr for that.
QMimeData* fileDrop(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
}

// Drags `mime` onto `target` and drops it there; true when the target accepted the drag.
bool dropOn(QWidget* target, QMimeData* mime)
{
    const QPoint at = target->rect().center();
    // The events are sent straight to the widget, without a real drag. sendEvent returns after the
    // handlers have run, so the accepted flag can be read on the next line. The drop is sent only
    // after an accepted enter, which is the order Qt itself keeps.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Receives the addresses the desktop would open.
class TUrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this slot by its name, given as the string "Open" where the handler
    // is set. It has to stay a slot with a single QUrl parameter, and a rename must be made in
    // both places, since the compiler does not check the string.
    void Open(const QUrl& url) { urls << url; }
};

} // namespace

// Waits up to 60 s for the run to end while the event loop goes on. It is a macro so that a
// timeout is reported at the line of the test and returns from the test itself; for the same
// reason it fits only functions that return void. The argument is evaluated again at each try, so
// it should be a plain pointer.
#define WAIT_IDLE(form) QTRY_VERIFY_WITH_TIMEOUT(!(form)->Session()->Running(), 60000)

// The two clips are made once for the whole class; the folder, the settings file and the main
// window are new for each test and each data row. The member order matters: members are destroyed
// from the last to the first, so the main window goes before the prompts it asks and the folder
// its settings lie in.
class TestEncoder : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips;
    QString FClip; // 2 s
    QString FLong; // 20 s, for passes slowed to real time

    std::unique_ptr<QTemporaryDir> FWork;
    RecordingPrompts FPrompts; // outlives every window of the test
    std::unique_ptr<TFormMain> FMain;
    QStringList FDialogs; // the initial folder of each open-file dialog shown
    // The name filters of the open-file dialog shown last. Each dialog overwrites them, unlike
    // FDialogs, which grows by one entry per dialog.
    QStringList FFilters;

    // Builds a path below the test's folder and creates nothing, so a test that needs a folder
    // such as "videos" or "picked" has to make it itself. A slash at the end, as in "videos/", is
    // kept.
    QString work(const QString& name) const { return FWork->filePath(name); }

    // Gives each queue row a source of its own. The output takes its base name from the source,
    // b2.mkv becoming out/b2.mp4, so the names given here decide which output files a test can
    // look for.
    QString source(const QString& clip, const QString& name) { return CopyClip(clip, work(name)); }

    // A main window on a settings file in the test's folder.
    void openMain(const std::function<void(JsonValue&)>& change = {})
    {
        // The old window goes before the settings file is written again. So there is never a
        // second main window on the same file, and whatever the old one still saves while it
        // closes is written before the store below opens the file.
        FMain.reset();
        JsonValue settings = FastSettings(work(QStringLiteral("out")));
        // The folder named here is not created. The tests of the Open dialog depend on that: one
        // makes "videos" first and sees the dialog start there, the other leaves it missing and
        // sees the home folder.
        settings.setMember(QStringLiteral("WinVideoDir"),
                           JsonValue::makeString(work(QStringLiteral("videos/"))));
        // The change of the test comes after the defaults, so it can replace a member set above as
        // well as add one, such as "Filters" or "EDebug".
        if (change)
            change(settings);
        {
            // The inner block ends the life of this store before the main window is made on the
            // same file, so two stores do not hold it at once.
            TDbFile store;
            OpenStore(store, FWork->path(), settings);
        }
        FMain = std::make_unique<TFormMain>(QStringList{work(QStringLiteral("settings.TaviencConfig"))});
        FMain->SetFfmpegPath(Ffmpeg());
        FMain->show();
    }

    // The Open command with `files` chosen in the dialog.
    TFormEncoder* open(const QStringList& files)
    {
        // One entry of this list answers one dialog, hence the extra braces: the single entry is
        // the whole list of chosen files. An empty list of files stands for a cancelled dialog.
        FPrompts.files = {files};
        FMain->findChild<QAction*>(QStringLiteral("MenuOpen"))->trigger();
        // This is the queue window that exists after the command, not necessarily a new one. It is
        // null when the dialog was cancelled and no window was there before; a second Open returns
        // the same pointer as the first.
        return FMain->FormEncoder();
    }

    // The questions asked so far, as "caption: text".
    QStringList questions() const
    {
        // Messages and file dialogs are left out, so a test can count the yes/no questions alone.
        // The record runs from the start of the test: openMain() does not clear it, so after a
        // second main window the questions of both are listed.
        QStringList asked;
        for (const RecordingPrompts::TPrompt& prompt : FPrompts.asked) {
            if (prompt.what == RecordingPrompts::TPrompt::TWhat::Ask)
                asked << prompt.caption + QStringLiteral(": ") + prompt.text;
        }
        return asked;
    }

    // QMdiArea wraps each child form in a QMdiSubWindow, which is the parent of the form. Closing,
    // minimizing and placing are done on that frame, as the user would do them. The result is null
    // for a form that is not in such a frame.
    QMdiSubWindow* frameOf(QWidget* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

private slots:
    void initTestCase()
    {
        // Moves the QStandardPaths locations to test folders, so that a run of the tests does not
        // touch the user's own files there.
        QStandardPaths::setTestModeEnabled(true);
        // A failure in this function makes Qt Test skip every test function, so a machine without
        // ffmpeg gives one clear failure here instead of a timeout in each test.
        QVERIFY(!Ffmpeg().isEmpty());
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        FLong = FClips.filePath(QStringLiteral("long.mkv"));
        QVERIFY(MakeClip(FClip, 2));
        QVERIFY(MakeClip(FLong, 20));
    }

    void init()
    {
        // A new folder per test means that no output, settings file or kept queue of an earlier
        // test can be found by this one. It must exist before work() is called, which the next
        // steps do.
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
        // The journals of the runs (the window's and a command line's it starts) go to the test's folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(work(QStringLiteral("state"))));
        FDialogs.clear();
        // FPrompts lives as long as the class, so what the previous test recorded and the answers
        // it left over must go here. The beeps are not reset; a test that checks them compares
        // with a count taken beforehand.
        FPrompts.asked.clear();
        FPrompts.answers.clear();
        // For a file dialog the prompt text is its initial folder. A test that puts its own
        // function in onPrompt replaces this one, and FDialogs and FFilters are no longer filled
        // from then on.
        FPrompts.onPrompt = [this](const RecordingPrompts::TPrompt& prompt) {
            if (prompt.what == RecordingPrompts::TPrompt::TWhat::Files) {
                FDialogs << prompt.text;
                FFilters = prompt.nameFilters;
            }
        };
        // Comes last because the window uses everything prepared above: the folder, the state path
        // in the environment and the recorder of the prompts.
        openMain();
    }

    void cleanup()
    {
        FPrompts.answers.clear(); // a question while closing gets no Yes
        FPrompts.onPrompt = nullptr;
        // Some tests return while a 20 s file is still being encoded. Destroying the main window
        // has to end that run without help, and the next line checks that no ffmpeg is left. The
        // folder is removed after that, when no child process can still write into it.
        FMain.reset();
        QVERIFY(ChildProcessIds().isEmpty());
        FWork.reset();
    }

    void theWindowAsItsFormDescribesIt()
    {
        TFormEncoder* form = open({source(FClip, QStringLiteral("a.mkv"))});
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Encoder"));
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        QCOMPARE(grid->model()->columnCount(), 4);
        QStringList headers;
        QList<int> widths;
        // Headers and widths are collected for all four columns and compared as lists, so a
        // failure shows where the lists differ. The last width is treated apart, because it
        // depends on the width of the grid.
        for (int column = 0; column < 4; ++column) {
            headers << grid->model()->headerData(column, Qt::Horizontal).toString();
            widths << grid->columnWidth(column);
        }
        QCOMPARE(headers, QStringList({QStringLiteral("N"), QStringLiteral("Source file"),
                                       QStringLiteral("Encoded file"), QStringLiteral("Status/Duration")}));
        // The status column takes the rest of the width.
        QCOMPARE(widths.mid(0, 3), QList<int>({25, 215, 234}));
        QVERIFY(widths[3] >= 284);
        // The left edge of the last column plus its width must be exactly the visible width: no
        // gap at the right and nothing to scroll to. With the three fixed columns taking 25 + 215
        // + 234 = 474 pixels, the status column gets the viewport width less 474.
        QCOMPARE(grid->horizontalHeader()->sectionViewportPosition(3) + widths[3], grid->viewport()->width());
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
        QCOMPARE(button(form, "BtnPause")->text(), QStringLiteral("Pause"));
        QCOMPARE(button(form, "BtnStopEnc")->text(), QStringLiteral("Cancel encoding"));
        WAIT_IDLE(form);
        // Both buttons act on a running pass, so they have to be off again once the queue is idle.
        // The row stays in the grid after its file is done and is still the current one.
        QVERIFY(!button(form, "BtnPause")->isEnabled());
        QVERIFY(!button(form, "BtnStopEnc")->isEnabled());
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    // The expected image is 0 for the check mark, 1 for the error mark and -1 for none. A text
    // without a known marker falls back to the check mark, while an empty text and a progress text
    // get no image.
    void statusCellsAreDrawnByTheirMarker_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("image");
        QTest::newRow("progress: text only") << "&EncEncoded 40%" << -1;
        QTest::newRow("done: check mark") << "&DonDone" << 0;
        QTest::newRow("error: error mark") << "&ErrEncode canceled" << 1;
        QTest::newRow("no marker: check mark") << "something" << 0;
        QTest::newRow("empty: nothing") << "" << -1;
    }

    // Checks the choice twice: as the number ImageIndex returns, and as the pixels that paint()
    // leaves in a cell. The second check also covers the place of the image and that the right one
    // of the two pixmaps is drawn.
    void statusCellsAreDrawnByTheirMarker()
    {
        QFETCH(QString, status);
        QFETCH(int, image);
        QCOMPARE(TEncoderGridDelegate::ImageIndex(status), image);

        // Paints a status cell and looks at the image's place: green for the check mark, red for
        // the error mark, the plain background for none.
        const QPixmap done(QStringLiteral(":/images/EncodeDone.png"));
        const QPixmap error(QStringLiteral(":/images/EncodeError.png"));
        QCOMPARE(done.size(), QSize(18, 18));
        QCOMPARE(error.size(), QSize(18, 18));
        TEncoderGridDelegate delegate(done, error);
        QStandardItemModel model(1, TEncodeQueue::ColumnCount);
        // The status goes into the model whole, with its marker, under StatusTextRole. No display
        // text is set, so the delegate has to take both the image and the text from this role.
        model.setData(model.index(0, TEncodeQueue::ColStatus), status, TEncodeQueue::StatusTextRole);
        QImage cell(200, 24, QImage::Format_ARGB32);
        // White is the neutral ground for the count below: its green of 255 passes the first
        // limit, but its red of 255 is not below 100, and the other way round for the red count.
        // Black text fails both counts as well.
        cell.fill(Qt::white);
        QPainter painter(&cell);
        QStyleOptionViewItem option;
        option.rect = cell.rect();
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, option, model.index(0, TEncodeQueue::ColStatus));
        painter.end();
        int green = 0;
        int red = 0;
        // Looks at the 18 x 18 square where the image belongs: 4 pixels from the left and, in a
        // cell 24 high, (24 - 18) / 2 = 3 from the top. That gives x from 4 to 21 and y from 3 to
        // 20.
        for (int y = 3; y < 21; ++y) {
            for (int x = 4; x < 22; ++x) {
                const QColor c = cell.pixelColor(x, y);
                green += c.green() > 120 && c.red() < 100;
                red += c.red() > 150 && c.green() < 100;
            }
        }
        // More than 10 of the 324 pixels must have the colour, which leaves room for pale edge
        // pixels. Both counts are compared in each case, so a wrong image and an image where none
        // belongs fail too.
        QCOMPARE(green > 10, image == 0);
        QCOMPARE(red > 10, image == 1);
    }

    // Three dialogs are shown in turn: a cancelled one, one in which a file is picked, and one
    // more that is cancelled. FDialogs keeps their initial folders in that order, which the
    // indexes 1 and 2 below refer to.
    void openUsesTheSettingOnlyUntilTheDialogHasAFolder()
    {
        QDir().mkpath(work(QStringLiteral("videos")));
        QVERIFY(!open({})); // cancelled: no window
        QCOMPARE(FDialogs, QStringList{work(QStringLiteral("videos/"))});
        QCOMPARE(FFilters,
                 QStringList({QStringLiteral("All files (*)"), QString::fromUtf8("Файлы MP4 (*.mp4)")}));

        // A changed setting is not read again: the dialog has its folder now.
        TDbCollectionItem* options = FMain->DbF1()->CollectionByName(QStringLiteral("Options"));
        JsonValue record = options->GetRecord(QStringLiteral("Options"));
        record.setMember(QStringLiteral("WinVideoDir"),
                         JsonValue::makeString(work(QStringLiteral("elsewhere/"))));
        // The record is changed through the main window's own store, so the new value is there for
        // the program to see. That the second dialog still starts in "videos/" is therefore a
        // choice of the dialog, not an old copy of the file.
        QVERIFY(options->UpdateRecord(QStringLiteral("Options"), record));
        QDir().mkpath(work(QStringLiteral("picked")));
        // The picked file lies in a folder that is neither the first nor the changed setting, so
        // the third dialog can start in "picked/" only because of the choice.
        QVERIFY(QFile::copy(FClip, work(QStringLiteral("picked/p.mkv"))));
        TFormEncoder* form = open({work(QStringLiteral("picked/p.mkv"))});
        QVERIFY(form);
        QCOMPARE(FDialogs.at(1), work(QStringLiteral("videos/")));
        WAIT_IDLE(form);
        open({}); // starts in the folder of the first file chosen last time
        QCOMPARE(FDialogs.at(2), work(QStringLiteral("picked/")));
    }

    void openStartsAtHomeWithoutTheVideosFolder()
    {
        // States the condition the test rests on: the settings name the folder, but openMain()
        // does not make it. Were it created there one day, this line would fail first and explain
        // the rest.
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("videos"))));
        QVERIFY(!open({}));
        QCOMPARE(FDialogs, QStringList{QDir::homePath()});
    }

    void openAddsEachSetToTheOneQueueWindow()
    {
        TFormEncoder* form =
            open({source(FClip, QStringLiteral("a1.mkv")), source(FClip, QStringLiteral("a2.mkv")),
                  source(FClip, QStringLiteral("a3.mkv"))});
        // The second set has to arrive while the first is being converted, so this checks that the
        // run is really on. Otherwise the test would show no more than a finished queue being
        // started again.
        QVERIFY(form && form->Session()->Running());
        QCOMPARE(open({source(FClip, QStringLiteral("b1.mkv")), source(FClip, QStringLiteral("b2.mkv"))}),
                 form); // no second window
        QCOMPARE(FMain->MdiArea()->subWindowList().size(), 1);
        WAIT_IDLE(form);
        TEncodeQueue* queue = form->Queue();
        QCOMPARE(queue->rowCount(), 5);
        for (int row = 0; row < 5; ++row) {
            // The number in the first column counts within one Open, not over the whole queue:
            // three files and then two give 1, 2, 3, 1, 2.
            QCOMPARE(queue->Number(row), QList<int>({1, 2, 3, 1, 2}).at(row));
            QCOMPARE(queue->Status(row), Done);
        }
        QVERIFY(QFile::exists(work(QStringLiteral("out/b2.mp4"))));
    }

    void aMinimizedQueueWindowIsRestored_data()
    {
        QTest::addColumn<bool>("byOpen");
        QTest::newRow("by Open") << true;
        QTest::newRow("after the last row") << false;
    }

    // With byOpen, the third file has to bring the window back at once, before the run ends.
    // Without it nothing is asked of the window during the run, and it must be back when the last
    // row has ended. The final check holds for both.
    void aMinimizedQueueWindowIsRestored()
    {
        QFETCH(bool, byOpen);
        TFormEncoder* form =
            open({source(FClip, QStringLiteral("a.mkv")), source(FClip, QStringLiteral("b.mkv"))});
        frameOf(form)->showMinimized();
        QVERIFY(form->IsMinimized());
        if (byOpen) {
            open({source(FClip, QStringLiteral("c.mkv"))});
            QVERIFY(!form->IsMinimized());
        }
        WAIT_IDLE(form);
        QVERIFY(!form->IsMinimized());
    }

    void droppedFilesAreAddedLikeAnOpen_data()
    {
        QTest::addColumn<bool>("onQueueWindow");
        QTest::newRow("on the main frame") << false;
        QTest::newRow("on the queue window") << true;
    }

    void droppedFilesAreAddedLikeAnOpen()
    {
        QFETCH(bool, onQueueWindow);
        QWidget* target = FMain.get();
        if (onQueueWindow) {
            // The target becomes the form inside the child window, and its first file is finished
            // before the drop. The dropped files thus meet an idle queue that has one row, while
            // the main frame starts with no queue window at all.
            target = open({source(FClip, QStringLiteral("first.mkv"))});
            WAIT_IDLE(FMain->FormEncoder());
        }
        QDir().mkpath(work(QStringLiteral("folder")));
        std::unique_ptr<QMimeData> folderOnly(fileDrop({work(QStringLiteral("folder"))}));
        // Refused already when the drag enters, so no drop event is sent. In the mixed drag that
        // follows, the same folder lies between two files: the drag is accepted and the folder is
        // left out.
        QVERIFY(!dropOn(target, folderOnly.get())); // a folder is no file to encode
        std::unique_ptr<QMimeData> mime(
            fileDrop({source(FClip, QStringLiteral("d1.mkv")), work(QStringLiteral("folder")),
                      source(FClip, QStringLiteral("d2.mkv"))}));
        QVERIFY(dropOn(target, mime.get()));
        TFormEncoder* form = FMain->FormEncoder();
        QVERIFY(form);
        WAIT_IDLE(form);
        // The queue window already has the row of first.mkv, so the dropped files begin at row 1
        // there and at row 0 otherwise. On the queue window this expects 1 + 2 = 3 rows, with
        // d2.mkv in row 2 carrying the number 2, as the second file of its own set.
        const int first = onQueueWindow ? 1 : 0;
        QCOMPARE(form->Queue()->rowCount(), first + 2);
        QCOMPARE(form->Queue()->Source(first), work(QStringLiteral("d1.mkv")));
        QCOMPARE(form->Queue()->Number(first + 1), 2);
        QCOMPARE(form->Queue()->Status(first + 1), Done);
    }

    // Settings another program saves while a file is converted: the file converted goes on as it
    // started, the next one takes the saved settings.
    void settingsSavedMeanwhileApplyToTheNextFile()
    {
        openMain([](JsonValue& s) {
            // The realtime filter of ffmpeg holds the frames back to playing speed, so the 2 s
            // clip takes about 2 s to convert. That leaves time to save other settings while the
            // first file is under way.
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form =
            open({source(FClip, QStringLiteral("first.mkv")), source(FClip, QStringLiteral("second.mkv"))});
        // Wait for the state "encoding" before saving: by then the first file has taken its
        // settings. Saving earlier could change the first file as well, and the test would depend
        // on timing.
        QTRY_COMPARE_WITH_TIMEOUT(form->Session()->JobAt(0).State, TJobState::encoding, 30000);
        {
            // Plays the other program: a second store on the same file writes settings with
            // another output folder. The inner block ends it before the run is waited for.
            TDbFile other;
            OpenStore(other, FWork->path(), FastSettings(work(QStringLiteral("later"))));
        }
        WAIT_IDLE(form);
        QCOMPARE(form->Queue()->Status(0), Done);
        QCOMPARE(form->Queue()->Status(1), Done);
        QCOMPARE(form->Queue()->Output(0), work(QStringLiteral("out/first.mp4")));
        QCOMPARE(form->Queue()->Output(1), work(QStringLiteral("later/second.mp4")));
        // The exact content of both folders is compared, so a leftover temporary file or a file
        // converted into both folders would fail here, beyond what the paths in the grid tell.
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("first.mp4")});
        QCOMPARE(OutputEntries(work(QStringLiteral("later"))), QStringList{QStringLiteral("second.mp4")});
    }

    void pauseAndContinue()
    {
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form = open({source(FLong, QStringLiteral("long.mkv"))});
        QPushButton* pause = button(form, "BtnPause");
        // A text with "remaining" shows that progress has been read from ffmpeg and has reached
        // the grid. Pausing before that would compare texts that had no reason to change.
        QTRY_VERIFY_WITH_TIMEOUT(
            pause->isEnabled() && form->Queue()->Status(0).contains(QStringLiteral("remaining")), 30000);
        QVERIFY(button(form, "BtnStopEnc")->isEnabled());

        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->text(), QStringLiteral("Continue"));
        QVERIFY(form->ffmpegEncoder()->Pause());
        // Once ffmpeg has stopped, everything read before the pause is on its way to this thread.
        const QList<qint64> ffmpeg = ChildProcessIds();
        QCOMPARE(ffmpeg.size(), 1);
        // The state "T" in the process table of Linux means stopped by a signal. The program's own
        // flag, checked above, tells what was asked for; this shows that ffmpeg has really come to
        // a halt.
        QTRY_COMPARE_WITH_TIMEOUT(ProcState(ffmpeg.first()), 'T', 30000);
        QTest::qWait(300); // and has arrived
        const QString paused = form->Queue()->Status(0);
        // Long enough for a new progress text if ffmpeg still ran: at playing speed more than a
        // second of the clip would have been converted. An equal text after the wait therefore
        // shows the pause, not a slow machine.
        QTest::qWait(1200);
        QCOMPARE(form->Queue()->Status(0), paused); // no progress while paused

        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        QVERIFY(!form->ffmpegEncoder()->Pause());
        // Compares with the text at the pause, so any new status shows that the stopped process
        // goes on. The 20 s clip is far from its end here, and the rest of the run is ended by
        // cleanup().
        QTRY_VERIFY_WITH_TIMEOUT(form->Queue()->Status(0) != paused, 30000);
    }

    void cancelAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No: nothing happens") << false;
        QTest::newRow("Yes: the file ends, the next one starts") << true;
    }

    void cancelAsksFirst()
    {
        QFETCH(bool, answer);
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form =
            open({source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("next.mkv"))});
        // The answer has to be in place before the click: the question is asked and answered
        // inside it, and mouseClick returns after that.
        FPrompts.answers = {answer ? TButton::Yes : TButton::No};
        QPushButton* cancel = button(form, "BtnStopEnc");
        QTRY_VERIFY_WITH_TIMEOUT(
            cancel->isEnabled() && form->Queue()->Status(0).contains(QStringLiteral("remaining")), 30000);

        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(questions(), QStringList{QStringLiteral("Warning: Do cancel encoding this movie?")});
        TEncodeQueue* queue = form->Queue();
        if (!answer) {
            // Gives a wrongly started cancel time to show. The clip needs about 20 s at playing
            // speed, so within these 300 ms it can not end by itself, and row 0 must still be the
            // current one and encoding.
            QTest::qWait(300);
            QCOMPARE(queue->Session()->CurrentIndex(), 0);
            QVERIFY(queue->Status(0).startsWith(MarkerEncoding));
            return; // cleanup ends the run
        }
        // The status changes only when the stopped pass has ended, hence the wait. Once it reads
        // as canceled, the checks below expect the rest to be settled: the output path cleared,
        // the partial file gone and the session at row 1.
        QTRY_COMPARE_WITH_TIMEOUT(queue->Status(0), MarkerError + QStringLiteral("Encode canceled"), 30000);
        QVERIFY(queue->Output(0).isEmpty());
        QVERIFY(!QFile::exists(work(QStringLiteral("out/long.mp4")))); // the partial output is removed
        QCOMPARE(queue->Session()->CurrentIndex(), 1);
        // The next file, under the same slowing filter, is on its way.
        QTRY_VERIFY_WITH_TIMEOUT(queue->Status(1).startsWith(MarkerEncoding), 30000);
    }

    // Cancel ends the selected row's file when it is being converted, else the topmost one being
    // converted; the question names the file it ends, whichever row is selected.
    void cancelNamesTheFileItCancels_data()
    {
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("cancelled");
        QTest::newRow("one at once, a waiting row selected: the running file") << 1 << 1 << 0;
        QTest::newRow("two at once, the lower running row selected: that file") << 2 << 1 << 1;
        QTest::newRow("two at once, a waiting row selected: the topmost running file") << 2 << 2 << 0;
    }

    // The two long files run for about 20 s at playing speed, so those that were started are still
    // running when Cancel is clicked. The third is a short one that waits; with two at once it
    // serves as the waiting row that is selected.
    void cancelNamesTheFileItCancels()
    {
        QFETCH(int, atOnce);
        QFETCH(int, selected);
        QFETCH(int, cancelled);
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        // Set before the first file is added, because the queue window takes the count from the
        // store when it is made.
        QueueWindowState::SetFilesAtOnce(FMain->DbF1(), atOnce);
        const QStringList files = {source(FLong, QStringLiteral("first.mkv")),
                                   source(FLong, QStringLiteral("second.mkv")),
                                   source(FClip, QStringLiteral("third.mkv"))};
        TFormEncoder* form = open(files);
        TEncodeSession* session = form->Session();
        QTRY_VERIFY_WITH_TIMEOUT(
            session->RunningJobs().size() == atOnce && button(form, "BtnStopEnc")->isEnabled(), 30000);
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        grid->setCurrentIndex(grid->model()->index(selected, TEncodeQueue::ColSource));
        FPrompts.answers = {TButton::Yes};
        QTest::mouseClick(button(form, "BtnStopEnc"), Qt::LeftButton);

        QCOMPARE(questions(), QStringList{QStringLiteral("Warning: Do cancel encoding this movie?")});
        // The question text is the same for every file; the path is in the informative text below
        // it. That is what tells the user which of two running files will end, so it is compared
        // with the file expected to be cancelled.
        QCOMPARE(FPrompts.asked.last().placement.informativeText, QDir::toNativeSeparators(files[cancelled]));
        TEncodeQueue* queue = form->Queue();
        QTRY_COMPARE_WITH_TIMEOUT(queue->Status(cancelled), MarkerError + QStringLiteral("Encode canceled"),
                                  30000);
        // The other files that ran must go on. With two at once and row 1 cancelled, this looks at
        // row 0; with one at once there is no other running row and the loop checks nothing.
        for (int row = 0; row < atOnce; ++row) {
            if (row != cancelled)
                QVERIFY2(queue->Status(row).startsWith(MarkerEncoding), qPrintable(queue->Status(row)));
        }
    }

    // Files that another start of the program hands over come to a queue window that another
    // child window covers: it comes forward, the active one.
    void filesHandedOverBringTheQueueForward()
    {
        TFormEncoder* form = open({source(FClip, QStringLiteral("a.mkv"))});
        WAIT_IDLE(form);
        FMain->MenuOptionsClick();
        auto* area = FMain->findChild<QMdiArea*>();
        // Makes sure that the options window really is the active one before files are handed
        // over. Without this the queue window might be in front already, and the test would prove
        // nothing. activeSubWindow() can be null while the activation is under way, hence the
        // first half.
        QTRY_VERIFY(area->activeSubWindow() &&
                    qobject_cast<TFormOptions*>(area->activeSubWindow()->widget()));
        // The two checks that follow do not wait: the row is added and the window brought forward
        // within this call. Stacking order lists the windows from the bottom up, so the last one
        // is on top.
        FMain->AddFilesWhenStarted({source(FClip, QStringLiteral("b.mkv"))});
        QCOMPARE(form->Session()->Count(), 2);
        QCOMPARE(area->activeSubWindow(), frameOf(form));
        QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).last(), frameOf(form));
        WAIT_IDLE(form);
    }

    void theRowMenuActsOnTheRowItWasOpenedOn()
    {
        const QString broken = work(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        TFormEncoder* form = open({source(FClip, QStringLiteral("a.mkv")), broken});
        WAIT_IDLE(form);
        // ffmpeg started twice for the broken file (a failed try is made once more) and its pass
        // stopped once: with no pass running, both buttons are off again.
        QVERIFY(!button(form, "BtnPause")->isEnabled());
        QVERIFY(!button(form, "BtnStopEnc")->isEnabled());
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        auto* menu = grid->findChild<QMenu*>(QStringLiteral("RowMenu"));
        auto action = [menu](const char* name) {
            return menu->findChild<QAction*>(QString::fromLatin1(name));
        };
        // Sends the event to the viewport, in viewport coordinates, as a right click on a cell of
        // that row would arrive. The global position goes along because a menu is placed by it.
        auto openMenuOn = [grid](int row) {
            const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(grid->viewport(), &event);
        };

        openMenuOn(1); // the failed file
        QTRY_VERIFY(menu->isVisible());
        // The menu acts on the current row, so a right click has to move it first. Before the
        // click row 1 need not have been current, and the actions would then have worked on
        // another file.
        QCOMPARE(grid->currentIndex().row(), 1);
        for (const char* enabled :
             {"ActRemove", "ActRetry", "ActClearFinished", "ActOpenFolder", "ActCopySource", "ActShowLog"})
            QVERIFY2(action(enabled)->isEnabled(), enabled);
        QVERIFY(!action("ActMoveUp")->isEnabled()); // only waiting rows move
        QVERIFY(!action("ActMoveDown")->isEnabled());
        menu->hide();

        action("ActCopySource")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(broken));

        action("ActShowLog")->trigger();
        auto* log =
            qobject_cast<TFormEncoderLog*>(FMain->findChild<QMdiArea*>()->activeSubWindow()->widget());
        // The action opens the log as a child window and makes it the active one. The cast gives
        // null for a window of another kind, so this check covers both the opening and the
        // activation.
        QVERIFY(log);
        QVERIFY(log->windowTitle().endsWith(broken));
        QVERIFY(log->Text().contains(QStringLiteral("Invalid data found")));
        QVERIFY(log->findChild<QPlainTextEdit*>()->isReadOnly());

        TUrlCatcher catcher;
        // Catches the folder that would be opened, so that no file manager is started by the test.
        // The handler stays set for the whole process until it is removed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
        // Runs on every way out, also when a check below fails and returns early. Being declared
        // after the catcher it is destroyed before it, so the handler never points to an object
        // that is gone.
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        action("ActOpenFolder")->trigger();
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(work(QStringLiteral("out")))});

        // The Delete key removes the current row; the done row has no log to show.
        grid->setFocus();
        // Row 0 is the converted file: there is nothing to retry and no error log to show. The
        // actions follow the current row at once, without the menu being opened.
        grid->selectRow(0);
        QVERIFY(!action("ActShowLog")->isEnabled());
        QVERIFY(!action("ActRetry")->isEnabled());
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(form->Queue()->rowCount(), 1);
        QCOMPARE(form->Queue()->Source(0), broken);
        QVERIFY(!action("ActClearFinished")->isEnabled()); // no done row is left
    }

    // "Clear finished" leaves the grid with the rows the queue has, and so do files added after it:
    // no blank row, no scroll bar for rows that went.
    void clearFinishedLeavesNoBlankRows_data()
    {
        QTest::addColumn<bool>("withFailed");
        QTest::newRow("every row done: the empty row is left") << false;
        QTest::newRow("a failed row between done ones stays") << true;
    }

    // Enough rows are added for the grid to need its scroll bar: twelve clips, and in the second
    // case a broken file at index 6, so that done rows stand before and after the one that stays.
    void clearFinishedLeavesNoBlankRows()
    {
        QFETCH(bool, withFailed);
        const QString broken = work(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        QStringList files;
        for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv", "e.mkv", "f.mkv", "g.mkv", "h.mkv",
                                 "i.mkv", "j.mkv", "k.mkv", "l.mkv"})
            files << source(FClip, QString::fromLatin1(name));
        if (withFailed)
            files.insert(6, broken);
        TFormEncoder* form = open(files);
        WAIT_IDLE(form);
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        // Asks the view, not the model, how many rows it has. The two counts differ when the view
        // is not told correctly about removed rows, and that is where blank rows come from.
        auto rowsShown = [grid] { return grid->verticalHeader()->count(); };
        QCOMPARE(rowsShown(), files.size());
        grid->findChild<QAction*>(QStringLiteral("ActClearFinished"))->trigger();
        // A queue without files still has one row, the empty one, so the count is 1 in both cases.
        // The source in that row tells them apart: the broken file, or an empty string.
        QCOMPARE(form->Queue()->rowCount(), 1); // the failed row, or the empty row
        QCOMPARE(rowsShown(), 1);
        // The view works out its scroll range later, with its layout, so this check has to wait
        // while the one on the row count does not.
        QTRY_COMPARE(grid->verticalScrollBar()->maximum(), 0);
        QCOMPARE(form->Queue()->Source(0), withFailed ? broken : QString());

        FMain->OpenFiles({source(FClip, QStringLiteral("more.mkv"))});
        WAIT_IDLE(form);
        QCOMPARE(rowsShown(), form->Queue()->rowCount());
        // The new file takes the place of the empty row but comes below a failed one: one row in
        // the first case, two in the second.
        QCOMPARE(rowsShown(), withFailed ? 2 : 1);
        QTRY_COMPARE(grid->verticalScrollBar()->maximum(), 0);
    }

    // No file manager answers here (none is registered with the test's desktop): the folder is
    // told, to be copied.
    void openOutputFolderSaysSoWhereNoFileManagerAnswers()
    {
        TFormEncoder* form = open({source(FClip, QStringLiteral("a.mkv"))});
        WAIT_IDLE(form);
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        grid->selectRow(0);
        // The beeps are counted over all the tests, so this keeps the count from before. The
        // message about the folder is to come without a further beep.
        const int beeps = FPrompts.beeps;
        grid->findChild<QAction*>(QStringLiteral("ActOpenFolder"))->trigger();
        QCOMPARE(FPrompts.texts(), QStringList{QStringLiteral("No file manager opened the output folder:\n") +
                                               QDir::toNativeSeparators(work(QStringLiteral("out")))});
        QCOMPARE(FPrompts.asked.last().kind, IUserPrompts::TKind::Warning);
        QCOMPARE(FPrompts.beeps, beeps);
    }

    void theRowMenuLeavesTheRunningRowAlone()
    {
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form =
            open({source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("next.mkv"))});
        QTRY_VERIFY_WITH_TIMEOUT(button(form, "BtnStopEnc")->isEnabled(), 30000);
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        auto* menu = grid->findChild<QMenu*>(QStringLiteral("RowMenu"));
        auto action = [menu](const char* name) {
            return menu->findChild<QAction*>(QString::fromLatin1(name));
        };
        grid->setFocus();
        grid->selectRow(0);
        // Everything that would move, remove or restart the file being converted is off for its
        // row, and so is the log. The Delete key takes its own way past the menu, so it is tried
        // below and must leave both rows.
        for (const char* disabled : {"ActRemove", "ActRetry", "ActMoveUp", "ActMoveDown", "ActShowLog"})
            QVERIFY2(!action(disabled)->isEnabled(), disabled);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(form->Queue()->rowCount(), 2);
        // Tab leaves the grid for the count, the preset, Pause and Cancel, in that order.
        FMain->activateWindow();
        // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
        // null, and the loop below sends its keys to it.
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
        grid->setFocus();
        QStringList reached;
        for (int press = 0; press < 4; ++press) {
            // Each Tab goes to the widget that has the focus by now, so four presses walk four
            // steps from the grid. The names are collected on the way, and a failure shows the
            // order that was found.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, (QStringList{QStringLiteral("SpinJobs"), QStringLiteral("RefEditPreset"),
                                       QStringLiteral("BtnPause"), QStringLiteral("BtnStopEnc")}));
        // Shift+F10 opens the row menu on the current row, as the menu key does.
        grid->setFocus();
        grid->selectRow(1);
        QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(grid->currentIndex().row(), 1);
        // The corner of the menu must lie inside the grid, at or below the top of the current row.
        // The rectangle is the viewport with its top edge moved down to that row; a menu opened at
        // the mouse pointer, or at row 0, would not be sure to fall into it.
        QVERIFY(grid->viewport()
                    ->rect()
                    .adjusted(0, grid->visualRect(grid->currentIndex()).top(), 0, 0)
                    .contains(grid->viewport()->mapFromGlobal(menu->pos())));
        menu->hide();
        grid->selectRow(1);
        QVERIFY(action("ActRemove")->isEnabled());
        QVERIFY(!action("ActMoveUp")->isEnabled()); // not past the running row
        // The tooltip of a status cell is its whole text.
        QTRY_VERIFY_WITH_TIMEOUT(form->Queue()->Status(0).contains(QStringLiteral("remaining")), 30000);
        // The column may be too narrow for the text, so the tooltip has to give it in full, yet
        // without the marker, which is meant for the choice of the image and not for reading.
        QCOMPARE(grid->model()->index(0, TEncodeQueue::ColStatus).data(Qt::ToolTipRole).toString(),
                 TEncodeQueue::StatusWithoutMarker(form->Queue()->Status(0)));
    }

    // Rows dragged with the mouse while "long" is being encoded and a, b, c wait: the pointer goes
    // from the middle of row `from` in small steps (or in one jump) to the middle of row `to` (-1:
    // above the grid).
    void waitingRowsAreDraggedAroundTheRunningOne_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("jump");
        QTest::addColumn<bool>("grabbed"); // the row is held: the pointer shows it
        QTest::addColumn<QString>("order");

        // How to read the rows: the numbers are grid rows, with "long" in row 0. Taking c from row
        // 3 to row 1 puts it before a and gives "long c a b". A target of -1 asks for a place
        // above "long", and the dragged row stops at row 1 instead.
        QTest::newRow("up to just below the running row") << 3 << 1 << false << true << "long c a b";
        QTest::newRow("down to the end") << 1 << 3 << false << true << "long b c a";
        QTest::newRow("never past the running row") << 2 << -1 << false << true << "long b a c";
        QTest::newRow("a jump past it stops below it") << 3 << -1 << true << true << "long c a b";
        QTest::newRow("the running row stays") << 0 << 3 << false << false << "long a b c";
        QTest::newRow("a short wobble is a click") << 1 << 1 << false << false << "long a b c";
    }

    void waitingRowsAreDraggedAroundTheRunningOne()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, jump);
        QFETCH(bool, grabbed);
        QFETCH(QString, order);
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form =
            open({source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("a.mkv")),
                  source(FClip, QStringLiteral("b.mkv")), source(FClip, QStringLiteral("c.mkv"))});
        // Row 0 has an encoder, so it counts as running before the drag begins. The same check
        // after the release shows that the order changed around it while its encoder stayed with
        // its row.
        QVERIFY(form->Queue()->EncoderOf(0));
        QSignalSpy dropped(form, &TFormEncoder::FilesDropped);
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        QWidget* viewport = grid->viewport();
        const QString dragged = form->Queue()->Source(from);

        const QPoint start = grid->visualRect(grid->model()->index(from, TEncodeQueue::ColSource)).center();
        // The end point lies 4 pixels above the viewport for -1, else in the middle of the target
        // row. When both rows are the same it is 2 pixels lower than the start, a movement too
        // short to count as a drag.
        const QPoint end =
            to < 0 ? QPoint(start.x(), -4)
                   : grid->visualRect(grid->model()->index(to, TEncodeQueue::ColSource)).center() +
                         QPoint(0, to == from ? 2 : 0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // A drag goes in steps of about 6 pixels, so 60 pixels make 10 moves, and there is at
        // least one. A jump is a single move to the end, which skips the rows in between as a fast
        // mouse does.
        const int steps = jump ? 1 : qMax(1, qAbs(end.y() - start.y()) / 6);
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(viewport, start + (end - start) * step / steps);
        // Has to be read while the button is still down: the closed hand shows that the row is
        // held, and after the release the pointer is an arrow in every case.
        QCOMPARE(viewport->cursor().shape(), grabbed ? Qt::ClosedHandCursor : Qt::ArrowCursor);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);

        QStringList names;
        for (int r = 0; r < form->Queue()->rowCount(); ++r)
            names << QFileInfo(form->Queue()->Source(r)).baseName();
        QCOMPARE(names.join(u' '), order);
        QVERIFY(form->Queue()->EncoderOf(0)); // still the running row
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        if (from != 0) // the selection went with the row
            QCOMPARE(form->Queue()->Source(grid->currentIndex().row()), dragged);
        // Moving a row inside the grid must not look like files dropped on the window, or the
        // moved file would be added a second time.
        QCOMPARE(dropped.count(), 0);

        // The grid's own rows dropped on the window are no files to add.
        std::unique_ptr<QMimeData> rows(grid->model()->mimeData(grid->selectionModel()->selectedIndexes()));
        QVERIFY(!dropOn(form, rows.get()));
        QCOMPARE(form->Queue()->rowCount(), 4);
    }

    // The question is left open while its file ends and the next one gets well under way; the Yes
    // given then leaves the next file alone.
    // At the stored size the status column takes the rest of the width and shows a whole progress
    // text. The widths the user gives the other columns come back in the next window and at the next
    // start, beside the files-at-once count.
    void theStatusColumnShowsItsWholeTextAndKeepsTheUsersWidths()
    {
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form = open({source(FLong, QStringLiteral("long.mkv"))});
        QCOMPARE(form->size(), QSize(791, 309));
        auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
        const int status = TEncodeQueue::ColStatus;
        QTRY_VERIFY_WITH_TIMEOUT(form->Queue()->Status(0).contains(QStringLiteral("remaining")), 30000);
        const QString shown = grid->model()->index(0, status).data().toString();
        // Measures the text as the grid would draw it and allows 4 pixels around it. The size of
        // the window was checked before, so this holds for the stored size; the message gives the
        // text and the width when it does not fit.
        QVERIFY2(grid->fontMetrics().horizontalAdvance(shown) + 4 <= grid->columnWidth(status),
                 qPrintable(QStringLiteral("%1 in %2 pixels").arg(shown).arg(grid->columnWidth(status))));
        QHeaderView* header = grid->horizontalHeader();
        QCOMPARE(header->sectionViewportPosition(status) + grid->columnWidth(status),
                 grid->viewport()->width());

        const int before = grid->columnWidth(status);
        // Makes column 1 narrower by 40 pixels. The status column has to take up exactly these 40,
        // since it always fills what the others leave.
        header->resizeSection(1, grid->columnWidth(1) - 40); // as the user drags it
        QCOMPARE(grid->columnWidth(status), before + 40);
        const QList<int> widths{grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2)};
        form->findChild<QSpinBox*>(QStringLiteral("SpinJobs"))->setValue(2);
        // The long file is still being encoded, so closing asks whether to continue, and No lets
        // the window go. The form is freed later from the event loop, which the guard pointer
        // shows by becoming null.
        FPrompts.answers = {TButton::No};
        QPointer<TFormEncoder> guard(form);
        frameOf(form)->close();
        QTRY_VERIFY(guard.isNull());
        const auto columns = [&](TFormEncoder* window) {
            auto* view = window->findChild<QTableView*>(QStringLiteral("StringGrid1"));
            return QList<int>{view->columnWidth(0), view->columnWidth(1), view->columnWidth(2)};
        };
        form = open({source(FClip, QStringLiteral("a.mkv"))});
        // The first new window belongs to the same main window; the second, further down, comes
        // after a new main window on the same settings file. The widths must survive both, and so
        // must the count of 2 set above.
        QCOMPARE(columns(form), widths);
        WAIT_IDLE(form);
        openMain();
        form = open({source(FClip, QStringLiteral("b.mkv"))});
        QCOMPARE(columns(form), widths);
        QCOMPARE(form->Session()->Jobs(), 2);
        WAIT_IDLE(form);
    }

    void filesAtOnceIsKeptOutsideTheSettingsRecord()
    {
        TFormEncoder* form = open({source(FClip, QStringLiteral("a.mkv"))});
        auto* spin = form->findChild<QSpinBox*>(QStringLiteral("SpinJobs"));
        QCOMPARE(spin->value(), 1);
        QCOMPARE(form->Session()->Jobs(), 1);
        spin->setValue(3);
        QCOMPARE(form->Session()->Jobs(), 3);
        WAIT_IDLE(form);
        // Destroying the main window ends its use of the file, so the store below reads what is
        // left on disk and not what a window still holds in memory.
        FMain.reset();
        {
            TDbFile store;
            ConfigureSettingsStore(store);
            store.SetFileName(work(QStringLiteral("settings.TaviencConfig")));
            store.Load();
            QCOMPARE(QueueWindowState::FilesAtOnce(&store), 3);
            const JsonValue settings =
                store.CollectionByName(QStringLiteral("Options"))->GetRecord(QStringLiteral("Options"));
            // The count is stored beside the options record, not in it. So programs and tests that
            // write that record as a whole do not carry the count along.
            QVERIFY(!settings.hasMember(QStringLiteral("FilesAtOnce")));
        }
        openMain();
        form = open({source(FClip, QStringLiteral("b.mkv"))});
        // openMain() writes the options record again before this window is made, and the count is
        // still 3. Both the box and the session are looked at, since the box could show a number
        // that the session does not use.
        QCOMPARE(form->findChild<QSpinBox*>(QStringLiteral("SpinJobs"))->value(), 3);
        QCOMPARE(form->Session()->Jobs(), 3);
        // Tab reaches the count and both buttons; each button says what it does.
        for (const char* name : {"BtnPause", "BtnStopEnc"}) {
            QVERIFY(button(form, name)->focusPolicy() & Qt::TabFocus);
            QVERIFY(!button(form, name)->toolTip().isEmpty());
        }
        WAIT_IDLE(form);
        // The whole queue's line under the grid; the frame's title is its own again.
        QVERIFY2(form->findChild<QLabel*>(QStringLiteral("LabelProgress"))
                     ->text()
                     .startsWith(QStringLiteral("1 of 1 files, 100 %")),
                 qPrintable(form->findChild<QLabel*>(QStringLiteral("LabelProgress"))->text()));
        QCOMPARE(FMain->windowTitle(), QStringLiteral("Tavi video encoder"));
    }

    void openAndOptionsHaveTheirKeys()
    {
        auto* openAction = FMain->findChild<QAction*>(QStringLiteral("MenuOpen"));
        auto* options = FMain->findChild<QAction*>(QStringLiteral("MenuOptions"));
        QCOMPARE(openAction->shortcut(), QKeySequence(QKeySequence::Open));
        const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
        // Qt knows a standard key for preferences only on some platforms. Where the list is empty
        // the command uses Ctrl+P, so the expected key is worked out in the same way.
        QCOMPARE(options->shortcut(),
                 preferences.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_P) : preferences.first());

        FPrompts.files = {QStringList{}}; // the dialog is cancelled
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
        // A shortcut is handled only in the active window, so the window is activated and waited
        // for first. The key has to show exactly one dialog, which the empty file list cancels.
        QTest::keySequence(FMain.get(), openAction->shortcut());
        QCOMPARE(FDialogs.size(), 1);
        QTest::keySequence(FMain.get(), options->shortcut());
        QTRY_VERIFY(FMain->findChild<TFormOptions*>());
    }

    void aYesGivenAfterTheFileEndedCancelsNothing()
    {
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        TFormEncoder* form =
            open({source(FClip, QStringLiteral("first.mkv")), source(FClip, QStringLiteral("second.mkv"))});
        TEncodeQueue* queue = form->Queue();
        FPrompts.answers = {TButton::Yes};
        // Runs while the question is open and holds back the Yes. Meanwhile the event loop goes
        // on, the 2 s file ends and the second one shows progress, so the answer is given at a
        // time when another file has become the current one.
        FPrompts.onPrompt = [queue](const RecordingPrompts::TPrompt& prompt) {
            if (prompt.what != RecordingPrompts::TPrompt::TWhat::Ask)
                return;
            // A failed check inside this function returns from the function alone, not from the
            // test. The failure is still recorded, and the test goes on with the answer.
            QVERIFY(QTest::qWaitFor(
                [queue] {
                    return queue->Session()->CurrentIndex() == 1 &&
                           queue->Status(1).startsWith(MarkerEncoding) &&
                           queue->Status(1).contains(QStringLiteral("remaining"));
                },
                30000));
        };
        QPushButton* cancel = button(form, "BtnStopEnc");
        QTRY_VERIFY_WITH_TIMEOUT(cancel->isEnabled(), 30000);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(questions().size(), 1);
        WAIT_IDLE(form);
        // The Yes was meant for the first file, which had ended by itself. Both rows being done
        // shows that it neither changed the finished row nor stopped the second file.
        QCOMPARE(queue->Status(0), Done);
        QCOMPARE(queue->Status(1), Done);
    }

    void closingWhileRunningAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes: the window stays and the run goes on") << int(TButton::Yes);
        QTest::newRow("closed without an answer (Esc): as Yes") << int(TButton::None);
        QTest::newRow("No: ffmpeg ends and the window is freed") << int(TButton::No);
    }

    void closingWhileRunningAsks()
    {
        QFETCH(int, answer);
        // The question is whether to go on, so Yes keeps the window. A box closed without an
        // answer counts as Yes, because the other choice would throw away the work done so far;
        // only No ends the run.
        const bool keeps = answer != int(TButton::No);
        TFormEncoder* form =
            open({source(FLong, QStringLiteral("long.mkv")), source(FClip, QStringLiteral("next.mkv"))});
        FPrompts.answers = {TButton(answer)};
        // Closing is to be tried while an ffmpeg process really exists; without the wait the No
        // case could find no process simply because none had been started yet.
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);
        QPointer<TFormEncoder> guard(form);

        frameOf(form)->close();
        QCOMPARE(questions(), QStringList{QStringLiteral("Warning: Do continue encoding?")});
        if (keeps) {
            QVERIFY(frameOf(form)->isVisible());
            QCOMPARE(FMain->FormEncoder(), form);
            WAIT_IDLE(form);
            QCOMPARE(form->Queue()->Status(1), Done);
            return;
        }
        QVERIFY(ChildProcessIds().isEmpty()); // at once, not when the window is finally freed
        QVERIFY(!FMain->FormEncoder());
        QTRY_VERIFY(guard.isNull());
        // Lets the event loop run for a while after the window is gone. The end of the first pass
        // might otherwise start the next file, and the check that follows would catch that.
        QTest::qWait(100);
        QVERIFY(ChildProcessIds().isEmpty()); // and no pass of the next file either
        QVERIFY(!QFile::exists(work(QStringLiteral("out/long.mp4"))));
        QVERIFY(FMain->MdiArea()->subWindowList().isEmpty());
        // The next Open makes a new window.
        TFormEncoder* next = open({source(FClip, QStringLiteral("again.mkv"))});
        QVERIFY(next);
        WAIT_IDLE(next);
        QCOMPARE(next->Queue()->Number(0), 1);
        QCOMPARE(next->Queue()->Status(0), Done);
    }

    void closingWhileIdleAsksNothing()
    {
        TFormEncoder* form = open({source(FClip, QStringLiteral("a.mkv"))});
        WAIT_IDLE(form);
        QPointer<TFormEncoder> guard(form);
        // The window closes without a question, and the main window forgets it at once, while the
        // form itself is freed a little later by the event loop. Code that runs in between must
        // not use the old pointer.
        frameOf(form)->close();
        QVERIFY(questions().isEmpty());
        QVERIFY(!FMain->FormEncoder());
        QTRY_VERIFY(guard.isNull());
    }

    void closingTheMainWindowNeverLeavesFfmpegRunning_data()
    {
        QTest::addColumn<int>("answered");
        QTest::newRow("Yes: the program keeps running") << int(TButton::Yes);
        QTest::newRow("closed without an answer: the program keeps running") << int(TButton::None);
        QTest::newRow("No: the program closes") << int(TButton::No);
    }

    // Every child window is asked before any closes: a refusal keeps the others too.
    void closingTheMainWindowNeverLeavesFfmpegRunning()
    {
        QFETCH(int, answered);
        const bool answer = answered != int(TButton::No); // the program keeps running
        // With EDebug set, a log window opens when a pass starts. Together with the options window
        // this gives three child windows, of which only the one with the running queue has a
        // reason to object.
        openMain([](JsonValue& s) { s.setMember(QStringLiteral("EDebug"), JsonValue::makeBool(true)); });
        FMain->findChild<QAction*>(QStringLiteral("MenuOptions"))->trigger();
        QPointer<TFormOptions> options = FMain->findChild<TFormOptions*>();
        QVERIFY(options);
        QVERIFY(open({source(FLong, QStringLiteral("long.mkv"))}));
        QTRY_VERIFY_WITH_TIMEOUT(FMain->findChild<TFormEncoderLog*>(), 30000);
        QPointer<TFormEncoderLog> log = FMain->findChild<TFormEncoderLog*>();
        FPrompts.answers = {TButton(answered)};
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds().isEmpty(), 30000);
        // close() returns false when the close was refused, so it must be the opposite of "keeps
        // running". One question is expected for the three windows, and ffmpeg runs on exactly
        // when the program stays.
        QCOMPARE(FMain->close(), !answer);
        QCOMPARE(questions().size(), 1);
        QCOMPARE(FMain->isVisible(), answer);
        QCOMPARE(ChildProcessIds().isEmpty(), !answer);
        QTest::qWait(50); // windows that agreed are freed later
        // The guard pointers are null once a window has been freed, so the visibility is asked
        // only of one that still exists. After a refusal both the options and the log window must
        // still be on screen, though neither of them was the one that refused.
        QCOMPARE(bool(options) && options->isVisible(), answer);
        QCOMPARE(bool(log) && log->isVisible(), answer);
    }

    // At the size the form stores when the frame has room, every column in view; otherwise as large
    // as the frame allows. The log window shows a useful part of the output, beside the queue window
    // where the frame has room for both, and never over the buttons and the files-at-once count.
    // None reaches beyond the frame.
    void childWindowsOpenWhollyInsideTheFrame_data()
    {
        QTest::addColumn<QSize>("frameSize");
        // An invalid size means that the frame keeps the size it has. The tests below use
        // isValid() to tell the two cases apart, also for the expected results.
        QTest::newRow("the frame's stored size") << QSize();
        QTest::newRow("a small frame") << QSize(560, 330);
    }

    void childWindowsOpenWhollyInsideTheFrame()
    {
        QFETCH(QSize, frameSize);
        openMain([](JsonValue& s) { s.setMember(QStringLiteral("EDebug"), JsonValue::makeBool(true)); });
        if (frameSize.isValid())
            FMain->resize(frameSize);
        // Lets the new size reach the layout before the area is measured. Read too early, the
        // rectangle would still be the old one and the windows would be compared with the wrong
        // bounds.
        QCoreApplication::processEvents();
        const QRect area = FMain->MdiArea()->viewport()->rect();
        TFormEncoder* form = open({source(FLong, QStringLiteral("long.mkv"))});
        QTRY_VERIFY_WITH_TIMEOUT(FMain->findChild<TFormEncoderLog*>(), 30000);
        auto* log = FMain->findChild<TFormEncoderLog*>();
        for (QWidget* window : {static_cast<QWidget*>(form), static_cast<QWidget*>(log)}) {
            QVERIFY2(area.contains(frameOf(window)->geometry()), window->metaObject()->className());
        }
        for (const char* name : {"LabelJobs", "SpinJobs", "BtnPause", "BtnStopEnc"}) {
            auto* part = form->findChild<QWidget*>(QString::fromLatin1(name));
            // The part's place is mapped to the viewport of the MDI area, because the geometry of
            // a child frame is given in those coordinates. Only then can the two rectangles be
            // tested for overlap.
            const QRect at(part->mapTo(FMain->MdiArea()->viewport(), QPoint()), part->size());
            QVERIFY2(!frameOf(log)->geometry().intersects(at), name);
        }
        auto* memo = log->findChild<QPlainTextEdit*>(QStringLiteral("DebugMemo"));
        // The least that counts as useful: 15 lines of text and 60 characters of average width. It
        // is measured in the font of the log, so it holds whatever font the machine has, and it
        // applies to the small frame as well.
        QVERIFY(memo->viewport()->height() >= 15 * memo->fontMetrics().lineSpacing());
        QVERIFY(memo->viewport()->width() >= 60 * memo->fontMetrics().averageCharWidth());
        if (!frameSize.isValid()) {
            QVERIFY(!frameOf(log)->geometry().intersects(frameOf(form)->geometry()));
            QCOMPARE(form->size(), QSize(791, 309));
            auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
            const int last = TEncodeQueue::ColStatus;
            QVERIFY(grid->horizontalHeader()->sectionViewportPosition(last) + grid->columnWidth(last) <=
                    grid->viewport()->width());
        }

        FMain->findChild<QAction*>(QStringLiteral("MenuOptions"))->trigger();
        auto* options = FMain->findChild<TFormOptions*>();
        QVERIFY(options);
        if (!frameSize.isValid()) {
            QCOMPARE(options->size(), QSize(742, 549));
            QVERIFY(area.contains(frameOf(options)->geometry()));
        } else {
            // The options form is 742 x 549 and the frame here 560 x 330, so it can not fit. It is
            // placed at the top left corner, which leaves its title and the beginning of its
            // contents in view.
            QCOMPARE(frameOf(options)->geometry().topLeft(), QPoint(0, 0)); // larger than the frame
        }
    }

    void theLogWindowMayBeClosedAtAnyTime()
    {
        openMain([](JsonValue& s) { s.setMember(QStringLiteral("EDebug"), JsonValue::makeBool(true)); });
        TFormEncoder* form =
            open({source(FClip, QStringLiteral("a.mkv")), source(FClip, QStringLiteral("b.mkv"))});
        QTRY_VERIFY_WITH_TIMEOUT(FMain->findChild<TFormEncoderLog*>(), 30000);
        auto* log = FMain->findChild<TFormEncoderLog*>();
        QVERIFY(frameOf(log)); // a child window of the frame, beside the queue window
        QVERIFY(log->windowTitle().contains(QStringLiteral("-i \"%1\"").arg(work(QStringLiteral("a.mkv")))));
        QVERIFY(log->Text().startsWith(log->windowTitle()));
        // Waits until ffmpeg has written something into the log, so that the window is closed in
        // the middle of a pass and not before it. The pass and the next file must then end
        // normally without it.
        QTRY_VERIFY_WITH_TIMEOUT(log->Text().contains(QStringLiteral("Duration: ")), 30000);
        frameOf(log)->close(); // during the pass
        QTRY_COMPARE_WITH_TIMEOUT(form->Queue()->Status(0), Done, 30000);
        WAIT_IDLE(form);
        QCOMPARE(form->Queue()->Status(1), Done);

        // A log window left open outlives the queue window.
        open({source(FClip, QStringLiteral("c.mkv"))});
        WAIT_IDLE(form);
        // A new pass after the closed window opens a log window again. It is held by a guard
        // pointer to show that it is still there after the queue window is freed, and that closing
        // it frees it as well.
        QPointer<TFormEncoderLog> second = FMain->findChild<TFormEncoderLog*>();
        QVERIFY(second);
        QPointer<TFormEncoder> guard(form);
        frameOf(form)->close();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(second);
        frameOf(second)->close();
        QTRY_VERIFY(second.isNull());
    }

    void optionsShowsANewOptionsWindowEachTime()
    {
        QAction* options = FMain->findChild<QAction*>(QStringLiteral("MenuOptions"));
        options->trigger();
        options->trigger();
        QCOMPARE(FMain->findChildren<TFormOptions*>().size(), 2);
        QVERIFY(FPrompts.texts().isEmpty());

        FMain->DbF1()
            ->CollectionByName(QStringLiteral("Options"))
            ->SetFormClassName(QStringLiteral("TNoSuchForm"));
        // The store names the form class that the command creates. A name that no class is known
        // by must give a message with that name in it, not a crash or silence.
        options->trigger();
        QCOMPARE(FPrompts.texts().size(), 1);
        QVERIFY2(FPrompts.texts().first().contains(QStringLiteral("TNoSuchForm")),
                 qPrintable(FPrompts.texts().first()));
    }

    void theKeptQueueIsOfferedAtTheNextStart_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("older"); // kept by a program that keeps no presets
        QTest::newRow("Yes: the files join the queue") << int(TButton::Yes) << false;
        QTest::newRow("Yes, kept without presets") << int(TButton::Yes) << true;
        QTest::newRow("No: forgotten for good") << int(TButton::No) << false;
        QTest::newRow("closed: offered again") << int(TButton::None) << false;
    }

    // Each file comes back with the preset it was kept with: one still there converts with it, one
    // deleted since fails its row saying so.
    void theKeptQueueIsOfferedAtTheNextStart()
    {
        QFETCH(int, answer);
        QFETCH(bool, older);
        const QString database = work(QStringLiteral("settings.TaviencConfig"));
        // Reads the file again at each call through a store of its own, so it shows what has been
        // written to disk, whatever the running window holds.
        const auto kept = [&] {
            TDbFile store;
            ConfigureSettingsStore(store);
            store.SetFileName(database);
            store.Load();
            return TKeptQueue::Files(&store);
        };
        // The middle file is never created. It is the file that has gone since the queue was kept,
        // and it has to fail in its own row without keeping the files around it from being
        // converted.
        const QStringList sources{source(FClip, QStringLiteral("a.mkv")), work(QStringLiteral("gone.mkv")),
                                  source(FClip, QStringLiteral("b.mkv"))};
        QString small;
        QString deleted;
        TKeptFiles files;
        FMain.reset();
        {
            TDbFile store;
            OpenStore(store, FWork->path(), FastSettings(work(QStringLiteral("out"))));
            QCOMPARE(PresetStore::SavePreset(store, QStringLiteral("Small"),
                                             FastSettings(work(QStringLiteral("small"))), small),
                     PresetStore::TSaveResult::saved);
            QCOMPARE(PresetStore::SavePreset(store, QStringLiteral("Deleted"),
                                             FastSettings(work(QStringLiteral("deleted"))), deleted),
                     PresetStore::TSaveResult::saved);
            // Saved and then deleted, so the identifier in "deleted" is a proper one that no
            // longer leads to a preset. The kept file still carries it.
            QVERIFY(store.CollectionByName(PresetStore::Collection)->DelRecord(deleted));
            if (older) {
                // Writes the older form of the record by hand: a plain list of paths without
                // presets. The files expected back then have an empty preset and are converted
                // with the current settings.
                JsonValue list = JsonValue::makeArray();
                for (const QString& file : sources)
                    list.append(JsonValue::makeString(file));
                JsonValue record = JsonValue::makeObject();
                record.setMember(QStringLiteral("Files"), list);
                QVERIFY(store.CollectionByName(QStringLiteral("Queue"))
                            ->NewOrUpdateRecord(QStringLiteral("EncoderWindow"), record));
                files = {sources[0], sources[1], sources[2]};
            } else {
                files = {{sources[0], small}, sources[1], {sources[2], deleted}};
                QVERIFY(TKeptQueue::Keep(&store, files));
            }
        }
        FPrompts.answers = {TButton(answer)};
        openMain();
        // The question comes from the event loop after the window has been made, so it has to be
        // waited for. The answer was put in place before openMain() for that reason.
        QTRY_COMPARE(questions(), QStringList{QStringLiteral(
                                      "Warning: 3 files were not converted. Add them to the queue?")});
        QCOMPARE(FPrompts.asked.first().buttons, TButton::Yes | TButton::No);

        TFormEncoder* form = FMain->FormEncoder();
        QCOMPARE(form != nullptr, answer == int(TButton::Yes));
        if (form) {
            WAIT_IDLE(form);
            TEncodeSession* session = form->Session();
            QCOMPARE(session->Count(), 3);
            for (int row = 0; row < 3; ++row) {
                QCOMPARE(form->Queue()->Source(row), files[row].Source);
                QCOMPARE(session->JobAt(row).Preset, files[row].Preset);
            }
            QCOMPARE(form->Queue()->Status(0), Done);
            QVERIFY(
                QFileInfo::exists(work(older ? QStringLiteral("out/a.mp4") : QStringLiteral("small/a.mp4"))));
            QCOMPARE(form->Queue()->State(1), TEncodeQueue::qsError); // a file gone since fails its row
            if (older) {
                QCOMPARE(form->Queue()->Status(2), Done);
                // What stays kept are the files that were not converted. Without presets a and b
                // are done and only the missing file is left; with presets the third file fails
                // for its deleted preset and stays too, together with that preset.
                QTRY_COMPARE(kept(), TKeptFiles{sources[1]});
            } else {
                QCOMPARE(session->JobAt(2).Outcome.ErrorText,
                         FormatText(LoadResString(rsPresetUnreadable), {deleted}));
                QTRY_COMPARE(kept(), (TKeptFiles{files[1], files[2]}));
            }
            return;
        }
        // No empties the kept list for good, and a closed box leaves it unchanged with its
        // presets. The second start shows the difference: one question in all after No, two after
        // the box was closed.
        QCOMPARE(kept(), answer == int(TButton::No) ? TKeptFiles() : files);
        openMain();
        QTest::qWait(100);
        QCOMPARE(questions().size(), answer == int(TButton::No) ? 1 : 2);
    }

    // Told once for the run, not as one "Encode failed!" per file; every file shows why.
    void aRunThatCannotConvertSaysSoOnce_data()
    {
        QTest::addColumn<QString>("ffmpeg"); // below the test's folder; empty: the real one
        QTest::addColumn<QString>("problem");
        const QString cannotStart = QStringLiteral("The ffmpeg program \"%1\" can not be started.");
        QTest::newRow("ffmpeg missing") << QStringLiteral("nowhere/ffmpeg") << cannotStart;
        QTest::newRow("ffmpeg not a program") << QStringLiteral("plain/ffmpeg") << cannotStart;
        QTest::newRow("bit rate 0")
            << QString()
            << QStringLiteral("The video bit rate \"0\" can not be used: it must be a whole number of kbit/s "
                              "from 1 to 200000.");
    }

    void aRunThatCannotConvertSaysSoOnce()
    {
        QFETCH(QString, ffmpeg);
        QFETCH(QString, problem);
        if (!ffmpeg.isEmpty()) {
            QDir().mkpath(work(QStringLiteral("plain")));
            // The file exists but may not be executed, which is a different failure from a missing
            // one. Both are expected to give the same text, with the path filled in below.
            QVERIFY(WriteFile(work(QStringLiteral("plain/ffmpeg")), "#!/bin/sh\n")); // not executable
            FMain->SetFfmpegPath(work(ffmpeg));
            problem = problem.arg(work(ffmpeg));
        } else {
            openMain([](JsonValue& s) { s.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(0)); });
        }
        TFormEncoder* form =
            open({source(FClip, QStringLiteral("a.mkv")), source(FClip, QStringLiteral("b.mkv"))});
        WAIT_IDLE(form);
        // Two files fail for the same reason, and the user gets a single message with it. Each row
        // nevertheless carries the reason in its own status, checked below.
        QTRY_COMPARE(FPrompts.texts(), QStringList{QStringLiteral("Nothing was converted:\n") + problem});
        QCOMPARE(FPrompts.asked.last().kind, IUserPrompts::TKind::Error);
        for (int row : {0, 1}) {
            QCOMPARE(form->Queue()->State(row), TEncodeQueue::qsError);
            QCOMPARE(form->Queue()->Status(row), MarkerError + problem);
        }
        // Not even the output folder is made when nothing can be converted. The short wait after
        // this gives a second message time to appear before the count is checked again.
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out"))));
        QTest::qWait(100);
        QCOMPARE(FPrompts.texts().size(), 1);
    }

    void aStartAfterAKilledRunRestoresTheEarlierOutputAndSaysSoOnce()
    {
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlier = work(QStringLiteral("out/long.mp4"));
        QVERIFY(WriteFile(earlier, "the earlier good output"));
        openMain([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        // The window was opened only to write the settings with the slowing filter. It goes now,
        // so that the command-line program works alone on the same file.
        FMain.reset();
        // The command-line program, killed while it encodes, leaves the earlier output hidden.
        QProcess cli;
        // With the null device as input neither the program nor what it starts can wait for, or
        // read from, the terminal in which the tests run.
        cli.setStandardInputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(TAVI_BIN_DIR "/taviencoder-cli"),
                  {QStringLiteral("--settings"), work(QStringLiteral("settings.TaviencConfig")),
                   source(FLong, QStringLiteral("long.mkv"))});
        QVERIFY(cli.waitForStarted());
        // The earlier output has 23 bytes, so a size above 1000 shows that the new encoding is
        // being written in its place. The kill then hits a pass that has already put the earlier
        // file aside.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(earlier).size() > 1000, 30000);
        ::kill(pid_t(cli.processId()), SIGKILL);
        QVERIFY(cli.waitForFinished(30000));
        // Two files are left after the kill: the partial new output and the earlier one under
        // another name. This is the state that the next start has to repair.
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))).size(), 2);

        const auto restoredMessages = [this, earlier] {
            return FPrompts.texts()
                .filter(QStringLiteral("earlier output files have been restored:\n") + earlier)
                .size();
        };
        // The queue the window kept is offered too, but only once the notice has been read: a box
        // runs a message loop of its own while it is open, and nothing may open on top of it.
        {
            TDbFile store;
            OpenStore(store, FWork->path(), FastSettings(work(QStringLiteral("out"))));
            QVERIFY(TKeptQueue::Keep(&store, {work(QStringLiteral("long.mkv"))}));
        }
        // Stays at -1 if the notice never comes, so the comparison with 0 below proves both that
        // the box was shown and that no question came while it was open.
        int askedWhileTheNoticeWasOpen = -1;
        FPrompts.onPrompt = [&](const RecordingPrompts::TPrompt& prompt) {
            if (prompt.what != RecordingPrompts::TPrompt::TWhat::Message)
                return;
            QCOMPARE(prompt.kind, IUserPrompts::TKind::Information);
            QCOMPARE(prompt.caption, QStringLiteral("Information"));
            const qsizetype before = questions().size();
            // Keeps the box open for 200 ms with the event loop running, as a real message box
            // would. A question about the kept queue that does not wait for the notice would come
            // up in this time and be counted.
            QTest::qWait(200);
            askedWhileTheNoticeWasOpen = int(questions().size() - before);
        };
        openMain();
        QTRY_COMPARE(restoredMessages(), 1);
        QTRY_COMPARE(questions().size(), 1);
        QCOMPARE(askedWhileTheNoticeWasOpen, 0);
        QCOMPARE(FPrompts.asked.first().what, RecordingPrompts::TPrompt::TWhat::Message);
        QCOMPARE(ReadFile(earlier), QByteArray("the earlier good output"));
        // One file remains, and it has the earlier content: the partial output is gone, and
        // nothing of the way it was hidden is left behind.
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("long.mp4")});
        openMain();
        QTest::qWait(100);
        // The next start finds nothing to restore, so the count of notices does not grow. This is
        // what makes it a message told once and not at each start.
        QCOMPARE(restoredMessages(), 1);
    }
};

// Makes the application object and runs the private slots of the class. The moc output is included
// after it because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestEncoder)
#include "test_encoder.moc"
