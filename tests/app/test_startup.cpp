// Start-up of the main frame: where the settings database is found, and what the frame shows.

#include "app/TFormEncoder.h"
#include "app/TFormMain.h"
#include "app/TProgramIconEngine.h"
#include "engine/session/TEncodeQueue.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbFile.h"
#include "tests/RecordingPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// WriteOnly empties a file that is already there, and the bytes are on disk on return because the
// QFile closes at the end of its scope. A failed open marks the test as failed but returns only
// from this helper, so the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A menu text as the menu shows it: "&x" is x underlined, "&&" an ampersand.
QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping the "&" before the append copies whatever follows it, even another "&": "A&&B
        // &File" becomes "A&B File". A lone "&" at the very end has nothing after it and is kept,
        // so the index stays in range.
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

} // namespace

// Each test builds its own TFormMain over an emptied settings folder. RecordingPrompts is declared
// before the form, so it is in place while the constructor runs and outlives the form; its texts
// then tell whether start-up had anything to say.
class TestStartup : public QObject
{
    Q_OBJECT

    QString configFolder;
    QTemporaryDir workDir;
    QString startDir;

private slots:
    void initTestCase()
    {
        // Must come before the location is asked for: in test mode Qt answers with a folder set
        // apart from the user's own, and init() deletes that folder with all it holds.
        QStandardPaths::setTestModeEnabled(true);
        configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/Taviencoder");
        startDir = QDir::currentPath();
        QVERIFY(workDir.isValid());
        QDir::setCurrent(workDir.path()); // the first load reads the relative name from here
    }

    // Runs before every data row as well as every test, so no row sees settings left by another.
    // It does not clear workDir; tests that write there remove their own files.
    void init() { QDir(configFolder).removeRecursively(); }

    void cleanupTestCase() { QDir::setCurrent(startDir); }

    void firstStartCreatesFolderButNoFile()
    {
        RecordingPrompts prompts;
        TFormMain form({});
        QVERIFY(QFileInfo(configFolder).isDir());
        QCOMPARE(form.DbF1()->FileName(), configFolder + QStringLiteral("/settings.TaviencConfig"));
        QVERIFY(!QFile::exists(form.DbF1()->FileName()));
        QVERIFY(!form.DbF1()->DbIsOpen());
        QVERIFY(prompts.texts().isEmpty());
    }

    void argumentChoosesTheDatabase_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing file, any extension") << true;
        QTest::newRow("missing file is ignored") << false;
    }

    void argumentChoosesTheDatabase()
    {
        QFETCH(bool, exists);
        const QString path = workDir.filePath(QStringLiteral("my.settings.txt"));
        // The first row leaves this file in workDir, and the second row needs it missing.
        QFile::remove(path);
        if (exists)
            writeFile(path, "{\"DBVersion\": \"0.0.0.0\"}");
        RecordingPrompts prompts;
        TFormMain form({path});
        // A missing file leaves the default name in force, and that database is not open either,
        // since init() removed its folder.
        QCOMPARE(form.DbF1()->FileName(),
                 exists ? path : configFolder + QStringLiteral("/settings.TaviencConfig"));
        QCOMPARE(form.DbF1()->DbIsOpen(), exists);
        QVERIFY(!form.DbF1()->UseMongoDb());
        QVERIFY(prompts.texts().isEmpty());
    }

    // `--add FILE...` names files to queue, not a database; only an existing file named "--add"
    // is a database, as any first argument naming a file is.
    void addQueuesItsFilesOnTheDefaultDatabase_data()
    {
        QTest::addColumn<bool>("optionIsAFile");
        QTest::newRow("--add names no file") << false;
        QTest::newRow("a file named --add") << true;
    }

    void addQueuesItsFilesOnTheDefaultDatabase()
    {
        QFETCH(bool, optionIsAFile);
        // The current folder is workDir, so this is the file that the bare argument "--add" names.
        const QString option = workDir.filePath(QStringLiteral("--add"));
        if (optionIsAFile)
            writeFile(option, "{\"DBVersion\": \"0.0.0.0\"}");
        // A failed QCOMPARE returns from the test at once; the guard removes the file on that path
        // too.
        const auto remove = qScopeGuard([&] { QFile::remove(option); });
        const QStringList arguments{QStringLiteral("--add"), QStringLiteral("clip.m2t"),
                                    QStringLiteral("/b.m2t")};
        // Relative names are expected resolved against the current folder, absolute ones
        // unchanged: "clip.m2t" gains the workDir path, "/b.m2t" stays as it is.
        const QStringList files{workDir.filePath(QStringLiteral("clip.m2t")), QStringLiteral("/b.m2t")};
        QCOMPARE(TFormMain::FilesToAdd(arguments), optionIsAFile ? QStringList() : files);
        RecordingPrompts prompts;
        TFormMain form(arguments);
        QCOMPARE(form.DbF1()->FileName(), optionIsAFile
                                              ? QStringLiteral("--add")
                                              : configFolder + QStringLiteral("/settings.TaviencConfig"));
        QCoreApplication::processEvents(); // the start's notices, then the files
        TFormEncoder* queue = form.FormEncoder();
        QCOMPARE(queue != nullptr, !optionIsAFile);
        if (queue) {
            QCOMPARE(queue->Queue()->Source(0), files[0]);
            QCOMPARE(queue->Queue()->Source(1), files[1]);
        }
    }

    void fileInCurrentFolderIsReadOnceThenReplaced()
    {
        writeFile(workDir.filePath(QStringLiteral("settings.TaviencConfig")), "{\"DBVersion\": \"1.0.0.0\"}");
        RecordingPrompts prompts;
        TFormMain form({});
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY(prompts.texts().first().contains(QStringLiteral("is newer than the version")));
        QCOMPARE(form.DbF1()->FileName(), configFolder + QStringLiteral("/settings.TaviencConfig"));
        QVERIFY(!form.DbF1()->SaveDisabled());
        // Left in the current folder, it would be read by the next form started without arguments.
        QFile::remove(workDir.filePath(QStringLiteral("settings.TaviencConfig")));
    }

    void frameShowsCaptionAndMenu()
    {
        RecordingPrompts prompts;
        TFormMain form({});
        QCOMPARE(form.windowTitle(), QString(QStringLiteral("Tavi video encoder")));
        // The texts as shown, each with a mnemonic of its own for Alt.
        QStringList menu;
        QList<QKeySequence> mnemonics;
        for (QAction* action : form.menuBar()->actions()) {
            menu << shownText(action->text());
            mnemonics << QKeySequence::mnemonic(action->text());
            QVERIFY2(!mnemonics.last().isEmpty(), qPrintable(action->text()));
            // The list is searched without its last entry, the mnemonic just added, which would
            // otherwise always match itself.
            QVERIFY(!mnemonics.mid(0, mnemonics.size() - 1).contains(mnemonics.last()));
        }
        QCOMPARE(menu, QStringList({QString::fromUtf8("Открыть"), QString::fromUtf8("Параметры"),
                                    shownText(LoadResString(rsMenuPresets))}));
    }

    // The program's icon, its pictures read at the first call, gives each size's own picture, a
    // size between them made from the nearest larger one.
    void programIconGivesEachSizesPicture()
    {
        const QIcon icon = TProgramIconEngine::Icon();
        QCOMPARE(icon.availableSizes().size(), 6);
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            const QImage expected = QImage(QStringLiteral(":/icons/taviencoder-%1.png").arg(size))
                                        .convertToFormat(QImage::Format_ARGB32);
            // Without this, a missing resource could go unnoticed, as two null images compare
            // equal.
            QVERIFY(!expected.isNull());
            QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
                     expected);
        }
        QCOMPARE(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
        // A request above the largest picture is capped at 256 rather than scaled up.
        QCOMPARE(icon.actualSize(QSize(300, 300)), QSize(256, 256));
    }

    void theProgramClosesOnATerminationSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void theProgramClosesOnATerminationSignal()
    {
        QFETCH(int, signal);
        // Test mode does not reach a child process, so its settings folder is redirected here
        // through the environment. Declared before the process, the folder is removed only after
        // the process object is gone.
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TAVI_BIN_DIR "/taviencoder"), {});
        QVERIFY(program.waitForStarted());
        // Once the program handles the signal (its mask of caught signals in /proc says so).
        const auto catches = [&] {
            QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
            if (!status.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : status.readAll().split('\n')) {
                // The mask is hexadecimal, with signal n at bit n - 1: SIGTERM is 15, so bit 14
                // (0x4000) is tested; SIGINT is 2, so bit 1 (0x2).
                if (line.startsWith("SigCgt:"))
                    return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
            }
            return false;
        };
        // A signal sent before the handler is installed would take its default action and kill the
        // program, failing the NormalExit check below.
        QTRY_VERIFY_WITH_TIMEOUT(catches(), 20000);
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit); // closed, not killed by the signal
        QCOMPARE(program.exitCode(), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
