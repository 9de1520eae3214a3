// "Open with" from the desktop: the program's desktop entry launched as the desktop launches it
// (gio launch, or else its Exec line expanded the same way), real programs of this build on a
// session bus of the test's own and the real ffmpeg. With no window running, the entry opens one
// that converts the files; a later launch hands its files to that window and ends.

#include "app/TQueueHandover.h"
#include "tests/ProcessTestKit.h"
#include "tests/app/SessionBusKit.h"
#include "tests/engine/EncodeTestKit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace EncodeTestKit;

class TestOpenWith : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome; // the programs' configuration folder
    QTemporaryDir FWork;
    SessionBusKit::TTestBus FBus;
    QString FAddress;
    QString FClip;

    QString settingsPath() const
    {
        return FHome.filePath(QStringLiteral("Taviencoder/settings.TaviencConfig"));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
        environment.insert(QStringLiteral("PATH"),
                           QStringLiteral(TAVI_BIN_DIR ":") + environment.value(QStringLiteral("PATH")));
        return environment;
    }

    // The window programs of this build on the test's bus, whoever started them.
    QList<qint64> programs() const
    {
        const QString program = QFileInfo(QStringLiteral(TAVI_BIN_DIR "/taviencoder")).canonicalFilePath();
        const QByteArray bus = "DBUS_SESSION_BUS_ADDRESS=" + FAddress.toUtf8();
        QList<qint64> found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || ProcessTestKit::IsDead(pid) ||
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(bus))
                found << pid;
        }
        return found;
    }

    // Launches the desktop entry with `files`, as a file manager's "Open with" does.
    bool launch(const QStringList& files) const
    {
        const QString entry = QStringLiteral(TAVI_SOURCE_DIR "/resources/taviencoder.desktop");
        QProcess launcher;
        launcher.setProcessEnvironment(environment());
        launcher.setStandardInputFile(QProcess::nullDevice());
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(QProcess::nullDevice());
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (!gio.isEmpty()) {
            launcher.start(gio, QStringList{QStringLiteral("launch"), entry} + files);
            return launcher.waitForFinished(30000) && launcher.exitCode() == 0;
        }
        // The Exec line as the desktop expands it: %F becomes the files, one argument each.
        const QStringList exec = QSettings(entry, QSettings::IniFormat)
                                     .value(QStringLiteral("Desktop Entry/Exec"))
                                     .toString()
                                     .split(u' ', Qt::SkipEmptyParts);
        QStringList arguments;
        for (const QString& word : exec.mid(1))
            arguments << (word == QLatin1String("%F") ? files : QStringList{word});
        launcher.setProgram(QStandardPaths::findExecutable(exec.value(0), {QStringLiteral(TAVI_BIN_DIR)}));
        launcher.setArguments(arguments);
        return launcher.startDetached();
    }

    bool holdsTheName() const
    {
        QDBusConnection bus = QDBusConnection::connectToBus(FAddress, QStringLiteral("test"));
        return bus.interface()->isServiceRegistered(TQueueHandover::ServiceName(settingsPath()));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is missing (Debian's package dbus; scripts/common.sh installs it)");
        QVERIFY(!Ffmpeg().isEmpty());
        FAddress = FBus.Start();
        QVERIFY(!FAddress.isEmpty());
        FClip = FWork.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(MakeClip(FClip, 1));
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
        TDbFile store;
        OpenStore(store, QFileInfo(settingsPath()).path(),
                  FastSettings(FWork.filePath(QStringLiteral("out"))));
    }

    void cleanupTestCase()
    {
        for (const qint64 pid : programs())
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(programs().isEmpty(), 20000);
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
    }

    void theEntryOpensOneWindowAndHandsItLaterFiles()
    {
        QVERIFY(programs().isEmpty());
        const QString first = CopyClip(FClip, FWork.filePath(QStringLiteral("first.mkv")));
        QVERIFY(launch({first}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FWork.filePath(QStringLiteral("out/first.mp4"))), 60000);
        const QList<qint64> window = programs();
        QCOMPARE(window.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(holdsTheName(), 20000);

        // Two files at once, one named with blanks: the window converts both, and the second
        // program is gone.
        const QString second = CopyClip(FClip, FWork.filePath(QStringLiteral("second one.mkv")));
        const QString third = CopyClip(FClip, FWork.filePath(QStringLiteral("third.mkv")));
        QVERIFY(launch({second, third}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FWork.filePath(QStringLiteral("out/second one.mp4"))) &&
                                     QFile::exists(FWork.filePath(QStringLiteral("out/third.mp4"))),
                                 60000);
        QTRY_COMPARE_WITH_TIMEOUT(programs(), window, 20000);
    }
};

QTEST_MAIN(TestOpenWith)
#include "test_open_with.moc"
