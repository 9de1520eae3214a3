// The window program with its settings in a MongoDB server (deploy_peer.py, a stand-in: no server
// can run here) given by a connection string: a slow server does not freeze the window, whose
// events are handled while a save waits for its answer, and the save's outcome comes when it does.

#include "app/TFormMain.h"
#include "app/TFormOptions.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "tests/RecordingPrompts.h"
#include "tests/mongowire/DeployPeerKit.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TestWindowMongoDb : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Nothing of another run (its journals, its settings) reaches this one's start.
        qputenv("XDG_CONFIG_HOME", FHome.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", FHome.filePath(QStringLiteral("state")).toUtf8());
        qunsetenv("TAVI_MONGODB_URI");
    }

    void aSlowServerLeavesTheWindowResponsive_data()
    {
        QTest::addColumn<bool>("asArgument"); // else in TAVI_MONGODB_URI
        QTest::newRow("environment") << false;
        QTest::newRow("argument, with the warning") << true;
    }

    void aSlowServerLeavesTheWindowResponsive()
    {
        QFETCH(bool, asArgument);
        DeployPeerKit::DeployPeer peer({QStringLiteral("--user"), QStringLiteral("tavi"),
                                        QStringLiteral("--password"), QStringLiteral("pw")});
        QVERIFY(peer.Port());
        RecordingPrompts prompts;
        const QString uri = QStringLiteral("mongodb://tavi:pw@%1/Studio").arg(peer.Address());
        if (!asArgument)
            qputenv("TAVI_MONGODB_URI", uri.toUtf8());
        TFormMain main(asArgument ? QStringList{uri} : QStringList{});
        qunsetenv("TAVI_MONGODB_URI");
        const QStringList warned =
            asArgument ? QStringList{LoadResString(rsCliMongoPasswordVisible)} : QStringList{};
        QVERIFY2(prompts.texts() == warned, qPrintable(prompts.texts().join(u'\n')));
        main.show();
        QVERIFY(main.DbF1()->UseMongoDb());
        QVERIFY2(main.DbF1()->DbIsOpen(), qPrintable(prompts.texts().join(u'\n')));
        main.DbF1()->CollectionByName(QStringLiteral("Options"))->FormShow(QString());
        const QList<QMdiSubWindow*> subs = main.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        QVERIFY(!subs.isEmpty());
        auto* form = qobject_cast<TFormOptions*>(subs.last()->widget());
        QVERIFY(form);
        auto* save = form->findChild<QPushButton*>(QStringLiteral("BitBtnSave"));
        auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("TreeViewOptions"));
        auto* pages = form->findChild<QStackedWidget*>(QStringLiteral("PageControlOpt"));
        QVERIFY(save && tree && pages);
        tree->setCurrentItem(tree->topLevelItem(0));
        const int pageBefore = pages->currentIndex();

        // From here the server takes its time over every answer.
        QVERIFY(peer.Tell("delay 500"));
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (ticks++ > 0)
                longestGap = std::max(longestGap, sinceTick.elapsed());
            sinceTick.start();
        });
        bool clickedDuringSave = false;
        bool saving = false;
        // Another page chosen while the save waits for the server: the window takes it.
        QTimer::singleShot(100, this, [&] {
            clickedDuringSave = saving;
            QTest::keyClick(tree, Qt::Key_Down);
        });
        ticker.start();
        saving = true;
        QElapsedTimer saveTime;
        saveTime.start();
        QTest::mouseClick(save, Qt::LeftButton);
        const qint64 saveMs = saveTime.elapsed();
        saving = false;
        ticker.stop();

        QVERIFY(clickedDuringSave);
        QVERIFY(pages->currentIndex() != pageBefore);
        QVERIFY2(saveMs >= 450, qPrintable(QString::number(saveMs)));
        // Ticks every few milliseconds all through the save: the thread never sat on the socket.
        QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
        qInfo(
            "the save took %lld ms; the longest the window's thread went without handling an event: %lld ms",
            saveMs, longestGap);
        // The outcome: the record is in the server, and nothing went wrong on the way.
        QCOMPARE(peer.Count(QStringLiteral("Studio.Options")), 1);
        QVERIFY2(prompts.texts() == warned, qPrintable(prompts.texts().join(u'\n')));
        QVERIFY(peer.Tell("delay 0"));
    }
};

QTEST_MAIN(TestWindowMongoDb)
#include "test_window_mongodb.moc"
