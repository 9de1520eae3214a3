// The desktop notification at the end of a run: the queue window runs real ffmpeg on a good and a
// broken clip, and the notification reaches a listener of the test's own on a message bus the test
// starts; with no notification service or no bus, the run ends as quietly as ever.

#include "app/TFormEncoder.h"
#include "app/TRunNotifier.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TEncodeSession.h"
#include "tests/RecordingPrompts.h"
#include "tests/app/SessionBusKit.h"
#include "tests/engine/EncodeTestKit.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace EncodeTestKit;
using SessionBusKit::TTestBus;

namespace {

// Takes the place of the desktop's notification service: records every Notify call.
class TNotificationListener : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as it arrived, reduced to the arguments the test compares. The replaced id,
    // the actions and the timeout are dropped in the slot's signature.
    struct TCall
    {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    // Calls in order of arrival, so the bodies can be compared with the expected list position by
    // position.
    QList<TCall> calls;

public slots:
    // Q_SCRIPTABLE is what exports this slot: the object is registered with ExportScriptableSlots,
    // which passes over plain slots. The parameter types make up the D-Bus signature the caller
    // has to match.
    Q_SCRIPTABLE uint Notify(const QString& app, uint /*replacesId*/, const QString& icon,
                             const QString& summary, const QString& body, const QStringList& /*actions*/,
                             const QVariantMap& hints, int /*timeout*/)
    {
        calls << TCall{app, icon, summary, body, hints};
        // The size after appending serves as the notification id, so the first call gets 1 and the
        // second 2, and zero is not returned.
        return uint(calls.size());
    }
};

} // namespace

class TestNotification : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips;
    // Encoded once in initTestCase; the runs work on copies of it, each under its own name.
    QString FClip;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The program's own session bus leads nowhere, whatever desktop the test runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + FClips.filePath(QStringLiteral("no-bus")).toUtf8());
        // A skip in initTestCase skips the test functions of the whole class, so a machine without
        // the daemon reports no failure.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is missing (Debian's package dbus; scripts/common.sh installs it)");
        QVERIFY(!Ffmpeg().isEmpty());
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(MakeClip(FClip, 1));
    }

    void theEndOfEachRunIsTold_data()
    {
        QTest::addColumn<bool>("bus");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("notification service") << true << true
                                              << QStringList{QStringLiteral("Files done: 1, failed: 1"),
                                                             QStringLiteral("Files done: 1, failed: 0")};
        QTest::newRow("bus without the service") << true << false << QStringList();
        QTest::newRow("no session bus") << false << false << QStringList();
    }

    void theEndOfEachRunIsTold()
    {
        QFETCH(bool, bus);
        QFETCH(bool, listener);
        QFETCH(QStringList, told);
        // This carries the "quiet" half of the test: a warning with any text in it fails the row,
        // which matters most in the two rows where no notification can be delivered.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        TTestBus testBus;
        const QString address = bus ? testBus.Start() : QString();
        QVERIFY(!bus || !address.isEmpty());
        // QtDBus keeps connections by name for the whole process, and connecting under a known
        // name returns the old connection. The row's tag in the name gives each row a fresh one.
        const QString listenerName = QStringLiteral("listener-") + QString::fromUtf8(QTest::currentDataTag());
        const QString appName = QStringLiteral("app-") + QString::fromUtf8(QTest::currentDataTag());
        // Declared after testBus and before the form, so on leaving the function, even by a failed
        // check, the form goes first, then the connections, and the bus last.
        auto disconnect = qScopeGuard([&] {
            QDBusConnection::disconnectFromBus(listenerName);
            QDBusConnection::disconnectFromBus(appName);
        });
        TNotificationListener received;
        if (listener) {
            QDBusConnection service = QDBusConnection::connectToBus(address, listenerName);
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &received,
                                           QDBusConnection::ExportScriptableSlots));
            // The name is claimed after the object is registered, so a caller that finds the
            // service also finds the object behind it.
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }

        QTemporaryDir work;
        TDbFile store;
        OpenStore(store, work.path(), FastSettings(work.filePath(QStringLiteral("out"))));
        RecordingPrompts prompts;
        TEncodeSession session(&store, Ffmpeg());
        TFormEncoder form(&session);
        if (bus)
            form.RunNotifier()->SetBus(QDBusConnection::connectToBus(address, appName));
        const QString broken = work.filePath(QStringLiteral("broken.mkv"));
        QVERIFY(WriteFile(broken, "not a video at all"));
        // The good clip becomes queue entry 0 and the broken one entry 1, hence State(1) below;
        // the clip added later is entry 2. The wait that follows relies on the run having started
        // by the time addFiles returns.
        form.addFiles({CopyClip(FClip, work.filePath(QStringLiteral("a.mkv"))), broken});
        QTRY_VERIFY_WITH_TIMEOUT(!session.Running(), 60000);
        QCOMPARE(form.Queue()->State(1), TEncodeQueue::qsError);
        // Each run tells its own files, not the whole queue's.
        form.addFiles({CopyClip(FClip, work.filePath(QStringLiteral("b.mkv")))});
        QTRY_VERIFY_WITH_TIMEOUT(!session.Running(), 60000);
        QCOMPARE(form.Queue()->State(2), TEncodeQueue::qsDone);

        // The calls come in through this thread's event loop, so they may arrive after the session
        // has stopped; the macro keeps the loop turning until the count fits.
        QTRY_COMPARE(received.calls.size(), told.size());
        QStringList bodies;
        for (const TNotificationListener::TCall& call : received.calls) {
            QCOMPARE(call.app, QStringLiteral("Taviencoder"));
            QCOMPARE(call.icon, QStringLiteral("taviencoder"));
            QCOMPARE(call.summary, QStringLiteral("Encoding finished"));
            QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
                     QStringLiteral("taviencoder"));
            bodies << call.body;
        }
        QCOMPARE(bodies, told);
        // Even the broken file must not raise a dialog: its failure shows in the queue state and
        // in the count of the notification.
        QVERIFY(prompts.asked.isEmpty());
    }
};

QTEST_MAIN(TestNotification)
#include "test_notification.moc"
