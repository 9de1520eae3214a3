// Which files a watch folder takes, on a real folder tree: the names it matches, and the files it
// leaves alone (hidden ones, links, the program's own outputs and the folders they go to), once
// each until they change. Settling takes no time here (settle 0), so each look tells at once.

#include "engine/batch/TWatchFolders.h"
#include "tests/engine/EncodeTestKit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace EncodeTestKit;

class TestTWatchFolders : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FWork;

    QString path(const QString& name) const { return FWork->filePath(name); }

    void make(const QString& name, const QByteArray& bytes = "x") const
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).path()));
        QVERIFY(WriteFile(path(name), bytes));
    }

    // Outputs as the settings would place them: "out/NAME.mp4" below the watched folder, or beside
    // the source when `beside`.
    TWatchFolders::TOutputsOf outputs(bool beside) const
    {
        return [this, beside](const QStringList& sources) {
            QStringList result;
            for (const QString& source : sources) {
                const QFileInfo info(source);
                result << (beside ? info.path() + u'/' : path(QStringLiteral("out/"))) +
                              info.completeBaseName() + QStringLiteral(".mp4");
            }
            return result;
        };
    }

    // What the first look tells, by names below the work folder.
    QStringList told(QSignalSpy& spy) const
    {
        QStringList names;
        for (const QList<QVariant>& arguments : spy)
            names << QDir(FWork->path()).relativeFilePath(arguments.at(0).toString());
        spy.clear();
        names.sort();
        return names;
    }

    TWatchFolders::TOptions options(bool subFolders) const
    {
        TWatchFolders::TOptions options;
        options.Folders = {FWork->path()};
        options.SubFolders = subFolders;
        options.Patterns = {QStringLiteral("*.mkv"), QStringLiteral("*.mp4"), QStringLiteral("*.M2T")};
        options.SettleSeconds = 0;
        options.RescanSeconds = 3600; // no rescan but those the test asks for by notification
        return options;
    }

private slots:
    void init()
    {
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
    }

    void matches_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("extension") << "*.mp4"
                                   << "a.mp4" << true;
        QTest::newRow("any case") << "*.mp4"
                                  << "CAM01.MP4" << true;
        QTest::newRow("other extension") << "*.mp4"
                                         << "a.mkv" << false;
        QTest::newRow("extension inside the name") << "*.mp4"
                                                   << "a.mp4.part" << false;
        QTest::newRow("second pattern") << "*.mp4,rec_??.ts"
                                        << "rec_01.ts" << true;
        QTest::newRow("question mark is one character") << "rec_??.ts"
                                                        << "rec_001.ts" << false;
        QTest::newRow("brackets") << "[ab]*.ts"
                                  << "b1.ts" << true;
    }

    void matches()
    {
        QFETCH(QString, patterns);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(TWatchFolders::Matches(patterns.split(u','), name), matches);
    }

    void takesSourcesAndLeavesTheRest_data()
    {
        QTest::addColumn<bool>("subFolders");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one folder, outputs in a sub-folder")
            << false << false
            << QStringList{QStringLiteral("a.mkv"), QStringLiteral("b.m2t"), QStringLiteral("c.mp4")};
        QTest::newRow("sub-folders, outputs in one of them")
            << true << false
            << QStringList{QStringLiteral("a.mkv"), QStringLiteral("b.m2t"), QStringLiteral("c.mp4"),
                           QStringLiteral("cam/d.mkv")};
        QTest::newRow("sub-folders, outputs beside their sources")
            << true << true << QStringList{QStringLiteral("a.mkv"),     QStringLiteral("b.m2t"),
                                           QStringLiteral("c.mp4"),     QStringLiteral("cam/d.mkv"),
                                           QStringLiteral("out/a.mp4"), QStringLiteral("out/old.mp4")};
    }

    void takesSourcesAndLeavesTheRest()
    {
        QFETCH(bool, subFolders);
        QFETCH(bool, beside);
        QFETCH(QStringList, expected);
        make(QStringLiteral("a.mkv"));
        make(QStringLiteral("b.m2t"));
        make(QStringLiteral("c.mp4"));
        make(QStringLiteral("notes.txt"));
        make(QStringLiteral(".hidden.mkv"));
        make(QStringLiteral(".tavi-claim-0123456789abcdef"));
        make(QStringLiteral("cam/d.mkv"));
        make(QStringLiteral(".trash/e.mkv"));
        make(QStringLiteral("out/a.mp4"));   // the output of a.mkv
        make(QStringLiteral("out/old.mp4")); // an output whose source has gone
        if (beside)
            make(QStringLiteral("a.mp4")); // the output of a.mkv beside it
        QVERIFY(QFile::link(path(QStringLiteral("a.mkv")), path(QStringLiteral("link.mkv"))));
        QVERIFY(QFile::link(path(QStringLiteral("cam")), path(QStringLiteral("linked-folder"))));

        TWatchFolders watch(options(subFolders), outputs(beside));
        QSignalSpy spy(&watch, &TWatchFolders::FileSettled);
        watch.Start();
        QCOMPARE(told(spy), expected);
    }

    // Once each, until the file changes; a file that went and came back is new.
    void toldAgainOnlyWhenChanged()
    {
        make(QStringLiteral("a.mkv"));
        make(QStringLiteral("b.mkv"));
        TWatchFolders watch(options(false), outputs(false));
        QSignalSpy spy(&watch, &TWatchFolders::FileSettled);
        watch.Start();
        QCOMPARE(told(spy), (QStringList{QStringLiteral("a.mkv"), QStringLiteral("b.mkv")}));
        make(QStringLiteral("c.mkv")); // a notification: a new name in the folder
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
        QCOMPARE(told(spy), QStringList{QStringLiteral("c.mkv")});
        make(QStringLiteral("a.mkv"), "written again, longer");
        QVERIFY(QFile::remove(path(QStringLiteral("b.mkv"))));
        make(QStringLiteral("d.mkv")); // the notification that makes it look again
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 30000);
        QCOMPARE(told(spy), (QStringList{QStringLiteral("a.mkv"), QStringLiteral("d.mkv")}));
        make(QStringLiteral("b.mkv"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
        QCOMPARE(told(spy), QStringList{QStringLiteral("b.mkv")});
    }

    // A file some process holds open for writing waits until it is closed, however long it stays
    // the same meanwhile.
    void aFileOpenForWritingWaits()
    {
        QFile writing(path(QStringLiteral("a.mkv")));
        QVERIFY(writing.open(QIODevice::WriteOnly));
        QVERIFY(writing.write("the start") > 0);
        QVERIFY(writing.flush());
        TWatchFolders watch(options(false), outputs(false));
        QSignalSpy spy(&watch, &TWatchFolders::FileSettled);
        watch.Start();
        QTest::qWait(300); // several ticks: each finds it unchanged and still open
        QCOMPARE(spy.size(), 0);
        writing.close();
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
    }
};

QTEST_GUILESS_MAIN(TestTWatchFolders)
#include "test_TWatchFolders.moc"
