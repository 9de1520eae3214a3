// Claim files planted beside an output by whoever else can write to a shared output folder: none of
// them may make the program touch a file but the output and its own set-aside names there.

#include "engine/output/TOutputClaim.h"
#include "engine/output/TOutputSetAside.h"
#include "platform/ResStrings.h"
#include "tests/engine/EncodeTestKit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace EncodeTestKit;

namespace {

// The two texts differ from each other and from the other planted contents, so comparing bytes
// tells which file ended up under a name.
const QByteArray Earlier = "the earlier output";
const QByteArray Victim = "a file of the user's elsewhere";
const QString AsideName = QStringLiteral(".tavi-abcdefgh");

// Every name below `folder`, links, folders and hidden ones included, with the bytes of its files.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    // QDir::Hidden is needed for names with a leading dot such as AsideName, and QDir::System for
    // FIFOs and for links whose target does not exist; without them such entries would be missing
    // from both snapshots and a change to them would pass.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : dir.entryInfoList(filter, QDir::Name)) {
        const QString name = dir.relativeFilePath(info.filePath());
        // The link test has to come first, because isDir() and isFile() follow links: a link to
        // the victim would otherwise be recorded as a plain file with the victim's bytes. Entries
        // of a folder get its name in front, as in share/a.mp4.
        if (info.isSymLink())
            entries.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            for (const auto& [inner, bytes] : Snapshot(info.filePath()).asKeyValueRange())
                entries.insert(name + u'/' + inner, bytes);
        else if (info.isFile())
            entries.insert(name, ReadFile(info.filePath()).left(64));
        else
            entries.insert(name, "(special)"); // a FIFO: read, it would wait for a writer
    }
    return entries;
}

// A claim as a holder on another host would write it. The names are joined in without JSON
// escaping, so callers must pass names free of quotes and backslashes.
QByteArray ClaimText(const QString& output, const QString& aside)
{
    return "{\"Aside\": \"" + aside.toUtf8() + "\", \"Output\": \"" + output.toUtf8() +
           "\", \"Host\": \"elsewhere\", \"Pid\": 1, \"Boot\": \"x\"}";
}

} // namespace

class TestPlantedClaims : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the function of the same name once per row. The `plant` text picks a branch of
    // the if chain there, which has no final else: a new row without a matching branch would plant
    // nothing.
    void plantedClaimTouchesNothingElse_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QByteArray>("outputAfter"); // what the output's name holds afterwards

        // Claims an earlier holder of this program could have left: taken, and only the output's own
        // files move.
        QTest::newRow("empty") << "empty" << false << Earlier;
        // The aside holds what was moved out of the way, so it replaces the bytes now under the
        // output's name.
        QTest::newRow("aside present") << "aside present" << false << QByteArray("set aside");
        QTest::newRow("aside missing") << "aside missing" << false << Earlier;
        QTest::newRow("empty aside of a foreign holder") << "empty aside" << false << Earlier;
        // Anything else is damaged: nothing moves, nothing is truncated or removed.
        QTest::newRow("not JSON") << "not JSON" << true << Earlier;
        QTest::newRow("aside outside the folder") << "aside outside" << true << Earlier;
        QTest::newRow("aside climbing out") << "aside climbing" << true << Earlier;
        QTest::newRow("aside a folder") << "aside folder" << true << Earlier;
        QTest::newRow("aside a link to the victim") << "aside link" << true << Earlier;
        QTest::newRow("absolute aside under another mount") << "aside other mount" << true << Earlier;
        QTest::newRow("another output's claim") << "other output" << true << Earlier;
        QTest::newRow("link to a victim") << "link" << true << Earlier;
        QTest::newRow("dangling link") << "dangling link" << true << Earlier;
        QTest::newRow("hard link to a victim") << "hard link" << true << Earlier;
        QTest::newRow("a FIFO") << "fifo" << true << Earlier;
        QTest::newRow("owned by another user") << "other user" << true << Earlier;
        QTest::newRow("oversized") << "oversized" << true << Earlier;
    }

    // Plants one claim, takes a snapshot of the whole tree, lets the guard claim and release, then
    // compares the tree with what the row allows. A refused claim must leave the tree as it was,
    // the claim file itself included.
    void plantedClaimTouchesNothingElse()
    {
        QFETCH(QString, plant);
        QFETCH(bool, damaged);
        QFETCH(QByteArray, outputAfter);
        QTemporaryDir top;
        // The output gets a folder one level down, so that the victim lies outside it and still
        // inside the tree that Snapshot covers.
        const QString folder = top.filePath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(folder));
        const QString output = folder + QStringLiteral("/a.mp4");
        const QString victim = top.filePath(QStringLiteral("victim.bin"));
        const QString claim = TOutputClaim::ClaimPathFor(output);
        const QString aside = folder + u'/' + AsideName;
        QVERIFY(WriteFile(output, Earlier));
        QVERIFY(WriteFile(victim, Victim));
        QVERIFY(WriteFile(folder + QStringLiteral("/b.mp4"), "another output"));

        // QVERIFY returns from the lambda here, not from the test: a failed write marks the row as
        // failed, and the steps after it still run.
        const auto write = [&](const QByteArray& bytes) { QVERIFY(WriteFile(claim, bytes)); };
        if (plant == u"empty") {
            write({});
        } else if (plant == u"aside present") {
            QVERIFY(WriteFile(aside, "set aside"));
            write(ClaimText(QStringLiteral("a.mp4"), AsideName));
        } else if (plant == u"aside missing") {
            write(ClaimText(QStringLiteral("a.mp4"), AsideName));
        } else if (plant == u"empty aside") {
            write(ClaimText(QStringLiteral("a.mp4"), {}));
        } else if (plant == u"not JSON") {
            write("{\"Aside\": \".tavi-abcd");
        } else if (plant == u"aside outside") {
            write(ClaimText(QStringLiteral("a.mp4"), victim));
        } else if (plant == u"aside climbing") {
            // From the share folder this relative path leads to the same victim.bin that the row
            // before names by its absolute path.
            write(ClaimText(QStringLiteral("a.mp4"), QStringLiteral("../victim.bin")));
        } else if (plant == u"aside folder") {
            // Snapshot records a folder through its contents, so the file inside is what makes a
            // moved or removed folder visible.
            QVERIFY(QDir().mkpath(aside));
            QVERIFY(WriteFile(aside + QStringLiteral("/inside"), "in the folder"));
            write(ClaimText(QStringLiteral("a.mp4"), AsideName));
        } else if (plant == u"aside link") {
            // Moving this name over the output would leave a link there, and reading the output
            // would then give the victim's bytes.
            QVERIFY(QFile::link(victim, aside));
            write(ClaimText(QStringLiteral("a.mp4"), AsideName));
        } else if (plant == u"aside other mount") {
            // Another machine mounting the share at /mnt/share wrote where its aside lay for it.
            QVERIFY(WriteFile(aside, "set aside"));
            write(ClaimText(QStringLiteral("a.mp4"), QStringLiteral("/mnt/share/") + AsideName));
        } else if (plant == u"other output") {
            // Well formed and naming a file that exists, but lying at the claim path of a.mp4.
            write(ClaimText(QStringLiteral("b.mp4"), {}));
        } else if (plant == u"link") {
            QVERIFY(QFile::link(victim, claim));
        } else if (plant == u"dangling link") {
            // Opening the claim for writing through this link would create made-outside, which the
            // second snapshot would show.
            QVERIFY(QFile::link(top.filePath(QStringLiteral("made-outside")), claim));
        } else if (plant == u"hard link") {
            // QFile::link makes symbolic links, hence the system call. The result is a regular
            // file to QFileInfo, sharing its data with the victim: truncating one truncates the
            // other.
            QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(claim).constData()), 0);
        } else if (plant == u"fifo") {
            // A plain blocking open of a FIFO for reading waits for a writer, so code that opens
            // the claim without care would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(claim).constData(), 0666), 0);
        } else if (plant == u"other user") {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            // The same text as in the "empty aside" row, which is taken, so the owner is all that
            // differs.
            write(ClaimText(QStringLiteral("a.mp4"), {}));
            QCOMPARE(::chown(QFile::encodeName(claim).constData(), 65534, 65534), 0);
        } else if (plant == u"oversized") {
            QFile big(claim);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.write(ClaimText(QStringLiteral("a.mp4"), {})) > 0);
            QVERIFY(big.resize(200 * 1024 * 1024)); // sparse: it costs the disk nothing
        }
        // Taken once planting is finished, with the oversized file closed at the end of its block,
        // so the planted entries count as the starting state.
        const QMap<QString, QByteArray> before = Snapshot(top.path());

        TOutputSetAside guard;
        QString refusal;
        const TOutputClaim::TResult result = guard.Claim(output, &refusal);
        // Released before the checks and after a refusal too, so the comparisons also cover what
        // Release does to the folder.
        guard.Release();

        QCOMPARE(ReadFile(victim), Victim);
        QCOMPARE(ReadFile(output), outputAfter);
        if (damaged) {
            QCOMPARE(result, TOutputClaim::TResult::Failed);
            QVERIFY2(refusal.contains(claim), qPrintable(refusal));
            QCOMPARE(Snapshot(top.path()), before);
        } else {
            QCOMPARE(result, TOutputClaim::TResult::Claimed);
            // Settled and let go: the claim goes, and an aside put back is at the output's name.
            QMap<QString, QByteArray> expected = before;
            expected.remove(QStringLiteral("share/") + QFileInfo(claim).fileName());
            // remove() returns how many entries it dropped. With the aside present that is 1 and
            // its bytes move to the output's name; with it missing it is 0 and the output keeps
            // its entry.
            if (expected.remove(QStringLiteral("share/") + AsideName) > 0)
                expected[QStringLiteral("share/a.mp4")] = outputAfter;
            QCOMPARE(Snapshot(top.path()), expected);
        }
    }

    // The recorded aside has to be a bare name so that a machine that mounts the folder elsewhere
    // can still find it. The second half shows that such a name is enough to put the aside back.
    void claimNamesItsAsideByBareName()
    {
        QTemporaryDir top;
        const QString output = top.filePath(QStringLiteral("a.mp4"));
        QVERIFY(WriteFile(output, Earlier));
        TOutputClaim claim;
        QCOMPARE(claim.Claim(output), TOutputClaim::TResult::Claimed);
        // The aside is passed by its full path and does not exist yet; the claim is written before
        // there is anything to move.
        QVERIFY(claim.Guard(top.filePath(AsideName)));
        const QByteArray written = ReadFile(TOutputClaim::ClaimPathFor(output));
        QCOMPARE(JsonValue::parse(written).member(QStringLiteral("Aside")).asString(), AsideName);
        QVERIFY2(!written.contains(QFile::encodeName(top.path())), written.constData());
        claim.Release(); // unsettled: left for a later holder, which puts the aside back
        QVERIFY(WriteFile(top.filePath(AsideName), "set aside"));
        // The same object claims again and now finds the claim it left behind, from which PutBack
        // learns the aside's name.
        QCOMPARE(claim.Claim(output), TOutputClaim::TResult::Claimed);
        QVERIFY(claim.PutBack());
        QCOMPARE(ReadFile(output), QByteArray("set aside"));
    }
};

QTEST_GUILESS_MAIN(TestPlantedClaims)
#include "test_planted_claims.moc"
