// A long file converted as parts by one program: the parts join into one whole output and leave
// nothing behind; a part whose frames are not its range's is converted once more, then the file
// fails naming it, and the earlier output stays as it was.

#include "engine/batch/TSplitRun.h"
#include "engine/ffmpeg/TVideoPackets.h"
#include "engine/session/TEncodeSession.h"
#include "tests/engine/EncodeTestKit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace EncodeTestKit;

class TestSplitRun : public QObject
{
    Q_OBJECT

    QTemporaryDir FClips;
    QString FClip; // 30 s at 25 frames/s: three parts of 10 s
    std::unique_ptr<QTemporaryDir> FWork;
    std::unique_ptr<TDbFile> FStore;

    QString output(const QString& name) const { return FWork->filePath(QStringLiteral("out/") + name); }

private slots:
    void initTestCase()
    {
        QVERIFY(!Ffmpeg().isEmpty());
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(MakeClip(FClip, 30));
    }

    void init()
    {
        FWork = std::make_unique<QTemporaryDir>();
        QVERIFY(FWork->isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(FWork->filePath(QStringLiteral("state"))));
        FStore = std::make_unique<TDbFile>();
        OpenStore(*FStore, FWork->path(), FastSettings(FWork->filePath(QStringLiteral("out"))));
    }

    void cleanup()
    {
        FStore.reset();
        FWork.reset();
    }

    void partsJoinIntoOneWholeOutput()
    {
        TEncodeSession session(FStore.get(), Ffmpeg());
        session.SetJobs(3);
        TSplitRun split(session, 10, TShard{});
        split.SetOutputRate(25);
        QSignalSpy joined(&split, &TSplitRun::FileJoined);
        QSignalSpy failed(&split, &TSplitRun::FileFailed);
        QCOMPARE(split.Add({QFile::encodeName(FClip)}, {}, false), QList<QByteArray>());
        QCOMPARE(session.Count(), 3);
        const QString planPath =
            TSplitRun::PlanPathIn(TSplitRun::PartsFolderFor(output(QStringLiteral("clip.mp4"))));
        QVERIFY(TSplitPlan::FromJson(JsonValue::parse(ReadFile(planPath))));
        QTRY_VERIFY_WITH_TIMEOUT(!session.Running(), 120000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(joined.count(), 1);
        const std::optional<TVideoPackets> packets = TVideoPackets::Read(output(QStringLiteral("clip.mp4")));
        QVERIFY(packets);
        QCOMPARE(packets->Times.size(), qsizetype(750));
        QCOMPARE(FolderEntries(output({})), QStringList{QStringLiteral("clip.mp4")});
        QCOMPARE(QDir(output({})).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void aMiscountedPartIsRedoneThenFailsTheFile()
    {
        QVERIFY(QDir().mkpath(output({})));
        QVERIFY(WriteFile(output(QStringLiteral("clip.mp4")), "earlier"));
        TEncodeSession session(FStore.get(), Ffmpeg());
        session.SetJobs(3);
        TSplitRun split(session, 10, TShard{});
        split.SetOutputRate(25);
        split.SetMiscountPart(1);
        QSignalSpy failed(&split, &TSplitRun::FileFailed);
        QSignalSpy ended(&session, &TEncodeSession::JobFinished);
        split.Add({QFile::encodeName(FClip)}, {}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!session.Running(), 120000);
        QCOMPARE(ended.count(), 4); // three parts, the second once more
        QCOMPARE(failed.count(), 1);
        QVERIFY2(failed.at(0).at(2).toString().contains(QStringLiteral("part 2 ")),
                 qPrintable(failed.at(0).at(2).toString()));
        QCOMPARE(ReadFile(output(QStringLiteral("clip.mp4"))), QByteArray("earlier"));
        QCOMPARE(FolderEntries(output({})), QStringList{QStringLiteral("clip.mp4")});
        QCOMPARE(QDir(output({})).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The folder of parts is shared with whoever can write there: a link planted in its place is
    // not followed, and parts beside a plan that is not this source's are not taken.
    void aPlantedFolderOfPartsIsNotTrusted()
    {
        const QString folder = TSplitRun::PartsFolderFor(output(QStringLiteral("clip.mp4")));
        const QString elsewhere = FWork->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(output({})));
        QVERIFY(QFile::link(elsewhere, folder));
        {
            TEncodeSession session(FStore.get(), Ffmpeg());
            TSplitRun split(session, 10, TShard{});
            QSignalSpy failed(&split, &TSplitRun::FileFailed);
            split.Add({QFile::encodeName(FClip)}, {}, false);
            QCOMPARE(failed.count(), 1);
            QCOMPARE(session.Count(), 0);
            QCOMPARE(FolderEntries(elsewhere), QStringList());
        }

        // A part of the right name, length and frames, beside another plan: converted again.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            WriteFile(TSplitRun::PlanPathIn(folder), R"({"Seconds":10,"Duration":1,"Frames":0,"Parts":[]})"));
        QVERIFY(MakeClip(folder + QStringLiteral("/part-0001.mp4"), 10, QString()));
        TEncodeSession session(FStore.get(), Ffmpeg());
        session.SetSkipDone(true);
        session.SetJobs(3);
        TSplitRun split(session, 10, TShard{});
        split.SetOutputRate(25);
        QSignalSpy joined(&split, &TSplitRun::FileJoined);
        QSignalSpy ended(&session, &TEncodeSession::JobFinished);
        split.Add({QFile::encodeName(FClip)}, {}, true);
        QTRY_VERIFY_WITH_TIMEOUT(!session.Running(), 120000);
        QCOMPARE(joined.count(), 1);
        QCOMPARE(ended.count(), 3);
        for (const QList<QVariant>& end : ended) // none taken as done
            QCOMPARE(end.at(1).value<TJobOutcome>().Code, TJobCode::done);
        const std::optional<TVideoPackets> packets = TVideoPackets::Read(output(QStringLiteral("clip.mp4")));
        QVERIFY(packets);
        QCOMPARE(packets->Times.size(), qsizetype(750));
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_GUILESS_MAIN(TestSplitRun)
#include "test_split_run.moc"
