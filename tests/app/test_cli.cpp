// taviencoder-cli end to end: the program built beside the window program, run as a child process
// on generated clips, with its settings in a temporary database.

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/session/TKeptQueue.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsReaders.h"
#include "platform/CommandLine.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "tests/ProcessTestKit.h"
#include "tests/app/CliTestKit.h"
#include "tests/engine/EncodeTestKit.h"
#include "tests/mongowire/DeployPeerKit.h"
#include "tests/mongowire/MongoPeerKit.h"

#include <QTcpServer>
#include <QtEndian>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace CliTestKit;
using namespace EncodeTestKit;
using namespace ProcessTestKit;

namespace {

const QString ProgramFfmpeg = QStringLiteral(TAVI_BIN_DIR "/ffmpeg/bin/ffmpeg");

// What one finished run left behind. The exit code stays -1 when the program timed out or crashed,
// a value that no test expects, so both cases fail the comparison of exit codes.
struct CliResult
{
    int exitCode = -1;
    QStringList out; // standard output, by lines
    QString err;
};

} // namespace

class TestCli : public QObject, private TCliWork
{
    Q_OBJECT

    // Variables a test sets for the programs it runs.
    QProcessEnvironment FEnvironment;

    // A file holding `text` with the mode `permissions` (octal, as chmod takes it).
    QString secretFile(const QString& name, const QString& text, mode_t permissions)
    {
        const QString path = work(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8() + '\n') < 0)
            return {};
        file.close();
        return ::chmod(QFile::encodeName(path).constData(), permissions) == 0 ? path : QString();
    }

    // Stores settings whose output folder is `shared` in the peer, as another machine would.
    static bool storeSharedSettings(const QString& uri, const QString& shared)
    {
        TMongoConnectionString connection;
        if (!connection.Parse(uri, nullptr))
            return false;
        TDbFile store;
        ConfigureSettingsStore(store);
        store.SetUseMongoDb(true);
        store.SetMongoConnection(connection);
        store.SetMongoDbName(connection.Database);
        store.Load();
        return store.DbIsOpen() && !store.CollectionByName(QStringLiteral("Options"))
                                        ->NewOrUpdateRecord(QStringLiteral("Options"), FastSettings(shared));
    }

    QString source(const QString& clip, const QString& name) { return CopyClip(clip, work(name)); }

    void prepare(QProcess& process) const
    {
        QProcessEnvironment environment = cliEnvironment();
        environment.insert(FEnvironment);
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
    }

    // The exit codes of programs storing preset `path`, sorted; each refused one told it exists.
    static QList<int> exitsOfSavers(const QList<std::shared_ptr<QProcess>>& processes, const QString& path)
    {
        QList<int> exits;
        for (const auto& process : processes) {
            if (!process->waitForFinished(60000))
                return {};
            exits << process->exitCode();
            const QString err = QString::fromUtf8(process->readAllStandardError());
            if (process->exitCode() != 0 && !err.contains(FormatText(LoadResString(rsPresetExists), {path})))
                return {-1};
        }
        std::sort(exits.begin(), exits.end());
        return exits;
    }

    // Four programs started at once, each storing `path` through the store `storeArgs` names.
    QList<std::shared_ptr<QProcess>> startSavers(const QStringList& storeArgs, const QString& path)
    {
        QList<std::shared_ptr<QProcess>> processes;
        for (int i = 0; i < 4; ++i) {
            auto process = std::make_shared<QProcess>();
            prepare(*process);
            process->start(Cli, storeArgs + QStringList{QStringLiteral("--save-preset"), path});
            processes << process;
        }
        return processes;
    }

    // Runs the program to its end and collects what it printed. Tests that must act while the
    // program is running start a QProcess of their own instead, after calling prepare.
    CliResult run(const QStringList& args)
    {
        QProcess process;
        prepare(process);
        process.start(Cli, args);
        CliResult result;
        // A run that hangs, for example on a pipe nobody writes to, is ended after two minutes.
        // The result then keeps its exit code of -1 and has no output.
        if (!process.waitForFinished(120000)) {
            process.kill();
            // Waits for the killed process to be gone before its QProcess is destroyed.
            process.waitForFinished();
            return result;
        }
        // After a crash exitCode() has no meaning, so -1 stands in for it.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Output normally ends with a line break; skipping empty parts keeps "a\nb\n" at two lines
        // instead of three. Blank lines in between are dropped as well, so the tests can not see
        // them.
        result.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private slots:
    void initTestCase() { QVERIFY2(makeClips(2, 20), qPrintable(Cli)); }

    void init() { QVERIFY(makeWork()); }

    void cleanup()
    {
        FWork.reset();
        FEnvironment = {};
    }

    // Opens the current settings file in the test's own process. The store has to be configured
    // and given its file name before Load, which does the reading. Because it takes a parameter,
    // Qt Test does not run it as a test, although it stands among the slots.
    void openStore(TDbFile& store) const
    {
        ConfigureSettingsStore(store);
        store.SetFileName(FSettings);
        store.Load();
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no files") << QStringList{} << 2 << "No files to convert.";
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("a.mkv")} << 2
            << QStringLiteral("frobnicate");
        QTest::newRow("missing settings file")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("/nonexistent/settings"),
                           QStringLiteral("a.mkv")}
            << 2 << "The settings file \"/nonexistent/settings\" does not exist.";
        QTest::newRow("jobs not a number")
            << QStringList{QStringLiteral("--jobs"), QStringLiteral("two"), QStringLiteral("a.mkv")} << 2
            << "\"two\" is not a number of files at once (0 or more).";
        QTest::newRow("negative jobs")
            << QStringList{QStringLiteral("--jobs"), QStringLiteral("-1"), QStringLiteral("a.mkv")} << 2
            << "\"-1\" is not a number of files at once";
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--dry-run");
        QTest::newRow("help: every form --mongodb takes")
            << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--mongodb <HOST|URI|@FILE>");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                                 << QStringLiteral("taviencoder-cli 0.1.0");
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        const CliResult result = run(args);
        QCOMPARE(result.exitCode, exitCode);
        // Both streams are searched together, so a row need not say whether its text goes to
        // standard output, as help does by custom, or to standard error.
        QVERIFY2((result.out.join(u'\n') + result.err).contains(shown), qPrintable(result.err));
        // Rows without --settings would fall back to the default database, which prepare has moved
        // to this place. Its absence shows that the arguments were judged before any database was
        // created.
        QVERIFY(!QFileInfo::exists(
            work(QStringLiteral("config/Taviencoder")))); // nothing touched the default database
    }

    // Builds the expected command lines in this process, from the same settings and with the same
    // builder functions, and compares them with what the program prints. A dry run that assembled
    // its lines in some other way than a real one would differ here.
    void dryRunPrintsWhatTheBuilderMakes()
    {
        // With this setting on, a file takes two ffmpeg passes, one to measure the volume and one
        // to encode. The dry run must therefore print two command lines for the first file.
        writeSettings(
            [](JsonValue& s) { s.setMember(QStringLiteral("NormalizeAudio"), JsonValue::makeBool(true)); });
        QDir().mkpath(work(QStringLiteral("out")));
        // This source lies in the output folder and already has the output's extension. Its output
        // path would be out/same.mp4 again, which is the source itself, so the file must be
        // refused.
        const QString inOutput = work(QStringLiteral("out/same.mp4"));
        QVERIFY(WriteFile(inOutput, "an earlier output"));
        // The space in the name makes the comparison cover the quoting of paths as well.
        const QString a = source(FClip, QStringLiteral("a b.mkv"));
        const CliResult result =
            run({QStringLiteral("--dry-run"), QStringLiteral("--settings"), FSettings, a, inOutput});
        QCOMPARE(result.exitCode, 1); // the second file would replace itself

        bool mp4 = false;
        TDbFile store;
        ConfigureSettingsStore(store);
        store.SetFileName(FSettings);
        store.Load();
        // Read back from the file instead of reusing the values written, so that the builder here
        // sees the settings just as the program does.
        const JsonValue settings = ReadOptions(store);
        const QString commandTemplate = BuildCommandTemplate(settings, mp4);
        const QString output = work(QStringLiteral("out/a b.mp4"));
        const QString program = u'"' + ProgramFfmpeg + QStringLiteral("\" ");
        QCOMPARE(result.out, QStringList({
                                 QStringLiteral("1. ") + a + QStringLiteral(" -> ") + output,
                                 program + VolumeDetectArgs(a),
                                 program + BuildFileCommand(commandTemplate, a, 0, output),
                                 QStringLiteral("2. ") + inOutput +
                                     QStringLiteral(": Output file would replace the source file"),
                             }));
        QVERIFY(!QFileInfo::exists(output)); // nothing ran
        QCOMPARE(ReadFile(inOutput), QByteArray("an earlier output"));
        // The printed line runs as it stands: split by the same rules, it names the clip and the output.
        const QStringList split = SplitCommandLine(result.out.at(2));
        QCOMPARE(split.first(), ProgramFfmpeg);
        QCOMPARE(split.at(split.indexOf(QStringLiteral("-i")) + 1), a);
        QCOMPARE(split.last(), output);
    }

    void dryRunChangesNothingOnDisk_data()
    {
        QTest::addColumn<bool>("ownSettings");
        QTest::newRow("fresh configuration") << false;
        QTest::newRow("settings without an output folder") << true;
    }

    // Neither row names an output folder, so the program has to work out a default one. A real run
    // may store that choice; a dry run must leave the settings file byte for byte as it was and
    // create no configuration folder.
    void dryRunChangesNothingOnDisk()
    {
        QFETCH(bool, ownSettings);
        // Replaces the file that init wrote. KeepExt is what tells the rows apart: with these
        // settings a.mkv becomes a.mkv.mp4, and without them a.mp4, so the printed name shows
        // which settings were used.
        QVERIFY(WriteFile(FSettings, R"({"DBVersion":"0.0.0.0","Options":{"Options":{"KeepExt":true}}})"));
        const QByteArray before = ReadFile(FSettings);
        QStringList args{QStringLiteral("--dry-run")};
        // Without this option the program looks in the redirected and still empty configuration
        // folder, which is the fresh start of the first row.
        if (ownSettings)
            args << QStringLiteral("--settings") << FSettings;
        const CliResult result = run(args << source(FClip, QStringLiteral("a.mkv")));
        QCOMPARE(result.exitCode, 0);
        // The default output folder is used, as a real run would use it, but not stored.
        QVERIFY2(result.out.value(0).endsWith(ownSettings ? QStringLiteral("/output/a.mkv.mp4")
                                                          : QStringLiteral("/output/a.mp4")),
                 qPrintable(result.out.value(0)));
        QCOMPARE(ReadFile(FSettings), before);
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("config"))));
    }

    // The rows go from the outside in: text that is no complete JSON, a database of a higher
    // version, a collection that is no object, and a record that is no object. Each has a message
    // of its own.
    void unusableSettingsConvertNothing_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("shown");
        QTest::newRow("damaged") << QByteArray(R"({"DBVersion":"0.0.0.0","Options":{)")
                                 << QStringLiteral("can not be read");
        QTest::newRow("newer") << QByteArray(R"({"DBVersion":"9.0.0.0","Options":{}})")
                               << QStringLiteral("9.0.0.0");
        QTest::newRow("collection of another type")
            << QByteArray(R"({"DBVersion":"0.0.0.0","Options":"oops"})")
            << QStringLiteral("the member \"Options\" is not a JSON object");
        QTest::newRow("record of another type")
            << QByteArray(R"({"DBVersion":"0.0.0.0","Options":{"Options":[1,2]}})")
            << QStringLiteral("the record \"Options\" of \"Options\" is not a JSON object");
    }

    // Settings that can not be read must stop the run instead of being replaced by defaults, since
    // converting with defaults, or writing them back, would lose what the user had stored.
    void unusableSettingsConvertNothing()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, shown);
        QVERIFY(WriteFile(FSettings, settings));
        // The empty mode is a real run and the other a dry run. Both must refuse in the same way,
        // or a dry run would promise something that the real run then rejects.
        for (const QString& mode : {QString(), QStringLiteral("--dry-run")}) {
            QStringList args{QStringLiteral("--settings"), FSettings, source(FClip, QStringLiteral("a.mkv"))};
            if (!mode.isEmpty())
                args.prepend(mode);
            const CliResult result = run(args);
            QCOMPARE(result.exitCode, 2);
            QVERIFY2(result.err.contains(shown), qPrintable(result.err));
            QVERIFY(result.out.isEmpty());
            QVERIFY(!QFileInfo::exists(work(QStringLiteral("out"))));
            // The file has to be untouched after each run; this also guarantees that the second
            // mode starts from the same content as the first.
            QCOMPARE(ReadFile(FSettings), settings);
        }
    }

    // Checked when the run is set up: nothing is converted, and the message names the setting.
    void settingsThatCannotMakeACommandConvertNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // JSON
        QTest::addColumn<QString>("shown");
        // The %1 is filled in by each row with the value as the message must show it, so -300
        // appears as "-300" and the text value as "fast", without its JSON quotes.
        const QString bitRate =
            QStringLiteral("The video bit rate \"%1\" can not be used: it must be a whole number of kbit/s "
                           "from 1 to 200000.");
        QTest::newRow("negative bit rate") << "BitRate" << QByteArray("-300") << bitRate.arg(-300);
        QTest::newRow("bit rate 0") << "BitRate" << QByteArray("0") << bitRate.arg(0);
        // 2^40 does not fit in 32 bits, and cut down to them it would become 0. The row expects
        // the number in full, so a conversion that narrows the value before checking it would show
        // up in the message.
        QTest::newRow("bit rate 2^40")
            << "BitRate" << QByteArray("1099511627776") << bitRate.arg(1099511627776);
        QTest::newRow("bit rate not a number")
            << "BitRate" << QByteArray(R"("fast")") << bitRate.arg(QStringLiteral("fast"));
        QTest::newRow("unknown size")
            << "Resolution" << QByteArray(R"("HD999 999x999")")
            << "The resolution \"HD999 999x999\" is no known frame size (NTSC, PAL, HD720, HD1080, 4K or "
               "WIDTHxHEIGHT).";
        // Trim values are stored as text, hence the JSON quotes inside the raw strings. They may
        // be written as minutes and seconds or as plain seconds.
        QTest::newRow("negative trim start")
            << "Start" << QByteArray(R"("-0:05")") << "The trim start \"-0:05\" is negative.";
        QTest::newRow("trim length 0")
            << "Duration" << QByteArray(R"("0")") << "The trim length \"0\" is not longer than 0.";
        QTest::newRow("negative trim length")
            << "Duration" << QByteArray(R"("-2.5")") << "The trim length \"-2.5\" is not longer than 0.";
    }

    void settingsThatCannotMakeACommandConvertNothing()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        // The value is parsed as JSON so that each row decides its type: -300 is stored as a
        // number, "fast" as a string.
        writeSettings([&](JsonValue& s) { s.setMember(key, JsonValue::parse(value)); });
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        for (const QString& mode : {QString(), QStringLiteral("--dry-run")}) {
            QStringList args{QStringLiteral("--settings"), FSettings, a};
            if (!mode.isEmpty())
                args.prepend(mode);
            const CliResult result = run(args);
            QCOMPARE(result.exitCode, 2);
            // Compares the whole of standard error, so the message must come once and alone,
            // without a second complaint about the same setting.
            QCOMPARE(result.err.trimmed(), shown);
            QVERIFY(result.out.isEmpty());
            QVERIFY(!QFileInfo::exists(work(QStringLiteral("out"))));
        }
    }

    // Differs from the settings refused above: 0:30 is a valid start in itself and only wrong for
    // a source of 2 seconds. It therefore counts as the failure of one file, with exit code 1 and
    // a numbered line on standard output, and not as a refused run with exit code 2.
    void aTrimStartBeyondTheSourceFailsItsFileNamingTheSetting()
    {
        // The source's duration is known only once ffmpeg shows it; the pass is not tried again.
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Start"), JsonValue::makeString(QStringLiteral("0:30")));
        });
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        const CliResult result = run({QStringLiteral("--settings"), FSettings, a});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(
            result.out,
            QStringList{QStringLiteral("1. ") + a +
                        QStringLiteral(": The trim start \"0:30\" is beyond the end of the source, which "
                                       "lasts 2.00 s.")});
        // The output that the failed pass had begun must be gone, along with anything hidden
        // beside it.
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList());
    }

    // Two files are given so that a message repeated for each file would be noticed. A missing
    // ffmpeg affects the whole run, so it is told on standard error with exit code 2, and no file
    // gets a line of its own.
    void aMissingFfmpegIsToldOnceWithItsPath()
    {
        // The program alone in a folder of its own, with no ffmpeg below it nor on the search path.
        const QString alone = work(QStringLiteral("alone/taviencoder-cli"));
        QVERIFY(QDir().mkpath(work(QStringLiteral("alone"))));
        // The copy keeps the execute permission of the original. Being in another folder, it looks
        // for ffmpeg below that folder and not beside the built program.
        QVERIFY(QFile::copy(Cli, alone));
        QProcess process;
        prepare(process);
        // Starts from the environment that prepare set, so that only the search path changes and
        // the settings folders stay redirected. The new search path names a folder that does not
        // exist, which hides an ffmpeg installed on the machine.
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(QStringLiteral("PATH"), work(QStringLiteral("no programs")));
        process.setProcessEnvironment(environment);
        process.start(alone, {QStringLiteral("--settings"), FSettings, source(FClip, QStringLiteral("a.mkv")),
                              source(FClip, QStringLiteral("b.mkv"))});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
                 QStringLiteral("The ffmpeg program \"%1\" can not be started.")
                     .arg(work(QStringLiteral("alone/ffmpeg/bin/ffmpeg"))));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        // The program must find out that ffmpeg is missing before it creates the output folder.
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out"))));
    }

    void mongoDbUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with --settings")
            << QStringList{QStringLiteral("--mongodb"), QStringLiteral("localhost"),
                           QStringLiteral("--settings"), QStringLiteral("x")}
            << "--settings and --mongodb exclude each other.";
        // Each address breaks the form in one place: a port that is empty, 0, above 65535 or no
        // number, a missing host, a database name that is empty or has a dot in it, and brackets
        // left open or followed by stray text. The address also serves as the name of its row.
        for (const char* address :
             {"host:", "host:0", "host:65536", "host:x", ":27017", "host/", "host/a.b", "[::1", "[::1]x"})
            QTest::newRow(address) << QStringList{QStringLiteral("--mongodb"), QString::fromLatin1(address)}
                                   << QStringLiteral(
                                          "\"%1\" is not a MongoDB address: HOST[:PORT][/DATABASE].")
                                          .arg(QString::fromLatin1(address));
    }

    void mongoDbUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        // The source file exists, so the address or the pair of options is the only reason for the
        // refusal.
        const CliResult result = run(args << source(FClip, QStringLiteral("a.mkv")));
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(shown), qPrintable(result.err));
    }

    void mongoDbServerNotReached()
    {
        // Listening lets the system choose a free port, and closing again leaves nothing behind
        // it. A connection to that port is refused at once, so the test does not have to wait for
        // a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        const CliResult result =
            run({QStringLiteral("--mongodb"), address, source(FClip, QStringLiteral("a.mkv"))});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(QStringLiteral("Connection Failed Connection refused")),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        // A server that can not be reached must not make the program fall back to the local
        // default database.
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("config/Taviencoder"))));
    }

    void mongoDbConnectionStringFromEachSource_data()
    {
        QTest::addColumn<QString>("source"); // where the connection string comes from
        QTest::addColumn<bool>("warned");
        QTest::newRow("file only its owner reads") << "file" << false;
        QTest::newRow("environment") << "environment" << false;
        QTest::newRow("command line") << "argument" << true;
    }

    void mongoDbConnectionStringFromEachSource()
    {
        QFETCH(QString, source);
        QFETCH(bool, warned);
        const QString password = QStringLiteral("s3cr%t:pw");
        DeployPeerKit::DeployPeer peer(
            {QStringLiteral("--user"), QStringLiteral("tavi"), QStringLiteral("--password"), password});
        QVERIFY(peer.Port());
        const QString uri = QStringLiteral("mongodb://tavi:s3cr%25t%3Apw@%1/Studio").arg(peer.Address());
        const QString shared = work(QStringLiteral("shared out"));
        QVERIFY(storeSharedSettings(uri, shared));
        QStringList args{QStringLiteral("--dry-run")};
        if (source == QLatin1String("file"))
            args << QStringLiteral("--mongodb")
                 << QLatin1Char('@') + secretFile(QStringLiteral("uri"), uri, 0600);
        else if (source == QLatin1String("environment"))
            FEnvironment.insert(QStringLiteral("TAVI_MONGODB_URI"), uri);
        else
            args << QStringLiteral("--mongodb") << uri;
        const QString a = this->source(FClip, QStringLiteral("a.mkv"));
        const CliResult result = run(args << a);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out.value(0),
                 QStringLiteral("1. ") + a + QStringLiteral(" -> ") + shared + QStringLiteral("/a.mp4"));
        QCOMPARE(result.err.contains(LoadResString(rsCliMongoPasswordVisible)), warned);
        QVERIFY(!result.err.contains(QStringLiteral("s3cr")));
    }

    void mongoDbConnectionRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file others may read")
            << "shared file"
            << "The connection string file \"%2\" is refused: it may be read by others";
        QTest::newRow("link to a file only its owner reads")
            << "link"
            << "The connection string file \"%2\" cannot be read";
        QTest::newRow("missing file") << "missing"
                                      << "The connection string file \"%2\" cannot be read";
        QTest::newRow("wrong password") << "mongodb://tavi:wrong@%1/Studio"
                                        << "authentication of tavi failed: Authentication failed.";
        QTest::newRow("unknown option, password starred")
            << "mongodb://tavi:s3cret@%1/Studio?tls=false&retryWrites=true"
            << "\"mongodb://tavi:*****@%1/Studio?tls=false&retryWrites=true\" is not a usable MongoDB "
               "connection string: unknown option retryWrites.";
        QTest::newRow("other replica set") << "mongodb://tavi:s3cret@%1/Studio?replicaSet=rs1"
                                           << "belongs to replica set \"\", not \"rs1\"";
    }

    void mongoDbConnectionRefused()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        DeployPeerKit::DeployPeer peer({QStringLiteral("--user"), QStringLiteral("tavi"),
                                        QStringLiteral("--password"), QStringLiteral("s3cret")});
        QVERIFY(peer.Port());
        const QString uri = QStringLiteral("mongodb://tavi:s3cret@%1/Studio").arg(peer.Address());
        QString value = QString(how).replace(QStringLiteral("%1"), peer.Address());
        QString file;
        if (how == QLatin1String("shared file")) {
            file = secretFile(QStringLiteral("uri"), uri, 0640);
        } else if (how == QLatin1String("link")) {
            file = work(QStringLiteral("link"));
            QVERIFY(QFile::link(secretFile(QStringLiteral("uri"), uri, 0600), file));
        } else if (how == QLatin1String("missing")) {
            file = work(QStringLiteral("none"));
        }
        if (!file.isEmpty())
            value = QLatin1Char('@') + file;
        const CliResult result =
            run({QStringLiteral("--mongodb"), value, source(FClip, QStringLiteral("a.mkv"))});
        QCOMPARE(result.exitCode, 2);
        const QString expected =
            QString(shown).replace(QStringLiteral("%1"), peer.Address()).replace(QStringLiteral("%2"), file);
        QVERIFY2(result.err.contains(expected), qPrintable(result.err));
        QVERIFY2(!result.err.contains(QStringLiteral("s3cret")), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
    }

    void mongoDbPasswordLeavesTheProcessList()
    {
        DeployPeerKit::DeployPeer peer({QStringLiteral("--user"), QStringLiteral("tavi"),
                                        QStringLiteral("--password"), QStringLiteral("s3cret")});
        QVERIFY(peer.Port());
        // The settings read waits at the server, so the program is still running when looked at.
        QVERIFY(peer.Tell("hold"));
        QProcess process;
        prepare(process);
        process.start(Cli, {QStringLiteral("--dry-run"), QStringLiteral("--mongodb"),
                            QStringLiteral("mongodb://tavi:s3cret@%1/Studio").arg(peer.Address()),
                            source(FClip, QStringLiteral("a.mkv"))});
        QVERIFY(process.waitForStarted());
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
        QByteArray shown;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            QVERIFY(cmdline.open(QIODevice::ReadOnly));
            shown = cmdline.readAll();
            cmdline.close();
            if (shown.contains("tavi:******@"))
                break;
            QThread::msleep(5);
        }
        QVERIFY(peer.Tell("release"));
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(shown.contains("mongodb://tavi:******@127.0.0.1:"), shown.constData());
        QVERIFY(!shown.contains("s3cret"));
        QVERIFY(process.readAllStandardError().contains(LoadResString(rsCliMongoPasswordVisible).toUtf8()));
    }

    // Covers paths that exist but hold no settings file. Opening a pipe for reading blocks until
    // someone writes to it, so the program has to look at the kind of the file before opening it;
    // otherwise the run would hang until the time limit and give -1.
    void settingsThatAreNoFile()
    {
        QVERIFY(QDir().mkpath(work(QStringLiteral("folder"))));
        const QByteArray fifo = QFile::encodeName(work(QStringLiteral("fifo")));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        const CliResult folder = run({QStringLiteral("--settings"), work(QStringLiteral("folder")), a});
        QCOMPARE(folder.exitCode, 2);
        QVERIFY2(folder.err.contains(QStringLiteral("is a folder, not a settings file")),
                 qPrintable(folder.err));
        const CliResult pipe = run({QStringLiteral("--settings"), work(QStringLiteral("fifo")), a});
        QCOMPARE(pipe.exitCode, 2);
        QVERIFY2(pipe.err.contains(QStringLiteral("is not a regular file")), qPrintable(pipe.err));
    }

    // The peer stands in for a MongoDB server, which cannot run here: it answers the handshake and
    // then fails the read of the settings record.
    void mongoDbReadFailureConvertsNothing_data()
    {
        // In a row either the query is disturbed or a document is stored. With a stored document
        // the query itself succeeds, and the failure comes from turning its value into a settings
        // record.
        QTest::addColumn<QByteArray>("onFind"); // what the peer does to the query; empty: answers it
        QTest::addColumn<QByteArray>("stored"); // a document the peer holds, as a Python expression
        QTest::addColumn<QString>("shown");
        QTest::newRow("hangs up") << QByteArray("hangup") << QByteArray() << QString();
        QTest::newRow("does not answer") << QByteArray("silent") << QByteArray() << QString();
        QTest::newRow("answers with an error")
            << QByteArray("error") << QByteArray() << QStringLiteral("not authorized on TaviEncoder");
        // Dates exist in MongoDB documents but not in JSON, so this value can not become a
        // setting.
        QTest::newRow("holds a value JSON does not have")
            << QByteArray() << QByteArray("{'_ID': 'Options', 'Value': datetime.datetime(2024, 5, 1)}")
            << QStringLiteral("SuperObject cant contain DateTime!");
        QTest::newRow("holds a record that is no object")
            << QByteArray() << QByteArray("{'_ID': 'Options', 'Value': 'oops'}")
            << QStringLiteral("is not a JSON object");
    }

    void mongoDbReadFailureConvertsNothing()
    {
        QFETCH(QByteArray, onFind);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        // The address given to the program names no database, so it reads from TaviEncoder;
        // "Options" is the collection.
        const QString ns = QStringLiteral("TaviEncoder.Options");
        if (!stored.isEmpty())
            QVERIFY(MongoPeerKit::PutDocument(peer, ns, stored));
        if (onFind == "error") {
            // The peer kit turns the Python expression into the bytes of a MongoDB document and
            // gives them as hexadecimal text, which is decoded here to be wrapped in a message.
            const QByteArray body = QByteArray::fromHex(
                MongoPeerKit::Convert(QStringLiteral("encode"),
                                      {"{'ok': 0.0, 'errmsg': 'not authorized on TaviEncoder', 'code': 13}"})
                    .value(0));
            // Builds an OP_MSG reply by hand. The 16 bytes are the message header, followed by 4
            // bytes of flags, one byte for the kind of section and the document.
            QByteArray reply(16, '\0');
            reply += QByteArray(4, '\0') + '\0' + body; // flags, a body section
            // The length field comes first and counts the whole message with its header, so it can
            // be filled in only after the body has been added. A document of 60 bytes gives 16 + 4
            // + 1 + 60 = 81.
            qToLittleEndian<qint32>(qint32(reply.size()), reply.data());
            // The operation code stands in the last 4 bytes of the header, at offset 12; 2013 is
            // OP_MSG. Like the other numbers in the message it is little-endian, whatever the byte
            // order of this machine.
            qToLittleEndian<qint32>(2013, reply.data() + 12);
            QVERIFY(peer.OnNextFind("raw " + reply.toHex()));
        } else if (!onFind.isEmpty()) {
            QVERIFY(peer.OnNextFind(onFind));
        }
        const CliResult result =
            run({QStringLiteral("--mongodb"), QStringLiteral("127.0.0.1:%1").arg(peer.Port()),
                 source(FClip, QStringLiteral("a.mkv"))});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(
                     QStringLiteral("The settings could not be read from 127.0.0.1:%1: ").arg(peer.Port())),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(shown), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("config/Taviencoder"))));
        // The home folder is not redirected by prepare. A run that went on with default settings
        // could leave its output here, where the checks on the work folder would miss it.
        QVERIFY(!QFileInfo::exists(QDir::home().filePath(QStringLiteral("Videos/output/a.mp4"))));
        // A failed read must not be taken for an empty database. Writing defaults at this point
        // could replace the settings that other machines share.
        QCOMPARE(peer.Writes(), 0);
        // The stored document, if the row had one, is still the only one, and nothing was added
        // beside it.
        QCOMPARE(peer.Count(ns), stored.isEmpty() ? 0 : 1);
    }

    void mongoDbDryRunSendsNoWrite_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("no record") << QByteArray();
        QTest::newRow("a record without an output folder")
            << QByteArray("{'_ID': 'Options', 'Value': {'KeepExt': True}, 'Cntr': 4}");
    }

    // The same promise as for a settings file: a dry run works out the missing output folder but
    // stores nothing, here seen from the side of the server.
    void mongoDbDryRunSendsNoWrite()
    {
        QFETCH(QByteArray, stored);
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        const QString ns = QStringLiteral("TaviEncoder.Options");
        if (!stored.isEmpty())
            QVERIFY(MongoPeerKit::PutDocument(peer, ns, stored));
        const CliResult result =
            run({QStringLiteral("--dry-run"), QStringLiteral("--mongodb"),
                 QStringLiteral("127.0.0.1:%1").arg(peer.Port()), source(FClip, QStringLiteral("a.mkv"))});
        QCOMPARE(result.exitCode, 0);
        // Shows that the record was really read. KeepExt in the stored record turns a.mkv into
        // a.mkv.mp4; with no record the default gives a.mp4.
        QVERIFY2(result.out.value(0).endsWith(stored.isEmpty() ? QStringLiteral("/output/a.mp4")
                                                               : QStringLiteral("/output/a.mkv.mp4")),
                 qPrintable(result.out.value(0)));
        QCOMPARE(peer.Writes(), 0);
        QCOMPARE(peer.Count(ns), stored.isEmpty() ? 0 : 1);
    }

    // Settings saved by one program must serve another that is given the same address. The test
    // plays the first program through the store itself and then lets the command line program read
    // the record.
    void mongoDbSettingsAreShared()
    {
        // The peer stands in for a MongoDB server, which cannot run here.
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        // Different from the folder in the local settings file, so the printed output path reveals
        // where the settings came from.
        const QString shared = work(QStringLiteral("shared out"));
        {
            // The store lives in a block of its own, so its connection is closed before the
            // program connects to the peer.
            TDbFile store; // another machine saving the settings
            ConfigureSettingsStore(store);
            store.SetUseMongoDb(true);
            store.Sethost(QStringLiteral("127.0.0.1"));
            store.Setport(peer.Port());
            // Not the default database name, so the program finds the record only if it honours
            // the "/Studio" part of its address. The connection settings have to be in place
            // before Load, which opens the database.
            store.SetMongoDbName(QStringLiteral("Studio"));
            store.Load();
            QVERIFY(store.DbIsOpen());
            // False: no existing record was updated, the record was inserted.
            QVERIFY(!store.CollectionByName(QStringLiteral("Options"))
                         ->NewOrUpdateRecord(QStringLiteral("Options"), FastSettings(shared)));
        }
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        const CliResult result = run({QStringLiteral("--dry-run"), QStringLiteral("--mongodb"),
                                      QStringLiteral("127.0.0.1:%1/Studio").arg(peer.Port()), a});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out.value(0),
                 QStringLiteral("1. ") + a + QStringLiteral(" -> ") + shared + QStringLiteral("/a.mp4"));
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("config/Taviencoder"))));
    }

    // One source that can not be converted stands between two good ones. The run must go on after
    // it, report the files in the order given and still end with exit code 1.
    void encodesInOrderAndTellsEachOutcome()
    {
        const QString good = source(FClip, QStringLiteral("good.mkv"));
        const QString bad = work(QStringLiteral("bad.m2t"));
        QVERIFY(WriteFile(bad, "this is no video"));
        const QString next = source(FClip, QStringLiteral("next.mkv"));
        // Stands for the queue that the window program keeps in the same settings file. Its file
        // need not exist, because only the stored list is compared.
        const TKeptFiles windowQueue{work(QStringLiteral("window.mkv"))};
        const auto openSettings = [this](TDbFile& store) {
            ConfigureSettingsStore(store);
            store.SetFileName(FSettings);
            store.Load();
        };
        {
            // This store is closed again before the program starts, and a new one is opened after
            // the run, so the later check reads what is in the file and not what an open store
            // remembers.
            TDbFile store;
            openSettings(store);
            QVERIFY(TKeptQueue::Keep(&store, windowQueue));
        }
        const CliResult result = run({QStringLiteral("--settings"), FSettings, good, bad, next});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out.size(), 3);
        QCOMPARE(result.out.at(0), QStringLiteral("1. ") + good + QStringLiteral(" -> ") +
                                       work(QStringLiteral("out/good.mp4")));
        // Only the beginning is compared, since the reason that follows comes from how the
        // conversion failed.
        QVERIFY2(result.out.at(1).startsWith(QStringLiteral("2. ") + bad + QStringLiteral(": ")),
                 qPrintable(result.out.at(1)));
        QCOMPARE(result.out.at(2), QStringLiteral("3. ") + next + QStringLiteral(" -> ") +
                                       work(QStringLiteral("out/next.mp4")));
        QVERIFY(!result.err.contains(u'\r')); // no status line when standard error is no terminal
        TDbFile after;
        openSettings(after);
        QCOMPARE(TKeptQueue::Files(&after), windowQueue); // the window's queue is the window's own

        // What the encoded file holds.
        QProcess probe;
        // Asks ffprobe, found on the search path, for just the codec names and one tag of the
        // container, as JSON.
        probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name:format_tags=service_provider"), QStringLiteral("-of"),
                     QStringLiteral("json"), work(QStringLiteral("out/good.mp4"))});
        QVERIFY(probe.waitForFinished(30000));
        const QJsonObject info = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        QStringList codecs;
        for (const QJsonValue stream : info.value(QStringLiteral("streams")).toArray())
            codecs << stream.toObject().value(QStringLiteral("codec_name")).toString();
        // Sorted so that the test does not depend on which stream comes first in the file.
        codecs.sort();
        QCOMPARE(codecs, QStringList({QStringLiteral("aac"), QStringLiteral("h264")}));
        QCOMPARE(info.value(QStringLiteral("format"))
                     .toObject()
                     .value(QStringLiteral("tags"))
                     .toObject()
                     .value(QStringLiteral("service_provider"))
                     .toString(),
                 QStringLiteral("Corvane"));

        // A second run on the good file alone succeeds, although its output is already there from
        // the first run: an earlier output is replaced and is no error.
        QCOMPARE(run({QStringLiteral("--settings"), FSettings, good}).exitCode, 0);
    }

    // A preset stored from the settings record as it stood, in folders made for it, converts files
    // with its own settings while the settings record differs: the dry run shows its command line,
    // a real run writes the source's size at the constant quality.
    void presetsStoredListedAndUsed()
    {
        // Values chosen to leave traces that the default test settings do not: constant quality 35
        // appears as crf=35, "Source" leaves out the -s option, and the output goes to a folder of
        // its own.
        writeSettings([this](JsonValue& settings) {
            settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("Source")));
            settings.setMember(QStringLiteral("RateMode"), JsonValue::makeInt(1));
            settings.setMember(QStringLiteral("Quality"), JsonValue::makeInt(35));
            settings.setMember(QStringLiteral("OutputDir"),
                               JsonValue::makeString(work(QStringLiteral("phone"))));
        });
        const QString path = QStringLiteral("Devices/Phones/Phone 720p");
        // Saving a preset is a run without files. It copies the current settings record, so the
        // settings must be written before this and may change afterwards.
        CliResult saved =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--save-preset"), path});
        QCOMPARE(saved.exitCode, 0);
        QVERIFY2(saved.out.isEmpty(), qPrintable(saved.out.join(u'\n'))); // nothing converted
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("phone"))));
        writeSettings(); // the settings record differs from the preset from now on

        const CliResult listed =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--list-presets")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out.size(), 1);
        QVERIFY2(listed.out.first().startsWith(path + u'\t'), qPrintable(listed.out.first()));
        // A listed line is the preset's path, a tab and its id. The id is used further down, where
        // the preset is chosen by id instead of by path.
        const QString id = listed.out.first().section(u'\t', 1);
        QVERIFY(!id.isEmpty());

        // Saving at a path already taken is refused and does not overwrite the preset.
        saved = run({QStringLiteral("--settings"), FSettings, QStringLiteral("--save-preset"), path});
        QCOMPARE(saved.exitCode, 2);
        QVERIFY2(saved.err.contains(FormatText(LoadResString(rsPresetExists), {path})),
                 qPrintable(saved.err));

        const QString clip = source(FClip, QStringLiteral("clip.mkv"));
        const CliResult planned = run({QStringLiteral("--settings"), FSettings, QStringLiteral("--dry-run"),
                                       QStringLiteral("--preset"), path, clip});
        QCOMPARE(planned.exitCode, 0);
        // The first printed line names source and output; the command line is the second.
        const QString line = planned.out.value(1);
        QVERIFY2(line.contains(QStringLiteral(":crf=35:")) && !line.contains(QStringLiteral(" -s ")) &&
                     !line.contains(QStringLiteral("bitrate=")),
                 qPrintable(line));
        // The same dry run without the preset has to show the settings record again, with the size
        // it asks for. This proves that using a preset does not change the stored settings.
        const CliResult plain =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--dry-run"), clip});
        QVERIFY2(plain.out.value(1).contains(QStringLiteral(" -s ntsc ")), qPrintable(plain.out.join(u'\n')));

        const CliResult encoded =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--preset"), id, clip});
        QCOMPARE(encoded.exitCode, 0);
        // The source clip measures 160 by 120 and the preset keeps that size. The run without a
        // preset below gives 720 by 480, which is what "ntsc" stands for in ffmpeg.
        QCOMPARE(VideoSize(work(QStringLiteral("phone/clip.mp4"))), QSize(160, 120));
        // The preset replaces the output folder too, so nothing may appear in the folder of the
        // settings record.
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out/clip.mp4"))));
        QCOMPARE(run({QStringLiteral("--settings"), FSettings, clip}).exitCode, 0);
        QCOMPARE(VideoSize(work(QStringLiteral("out/clip.mp4"))), QSize(720, 480));
    }

    // Paths that name no preset or more than one, and bad paths to store at: nothing converted, exit 2.
    void presetPathsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        const QString a = QStringLiteral("A/Name");
        QTest::newRow("unknown") << QStringList{QStringLiteral("--preset"), QStringLiteral("A/Nothing")}
                                 << FormatText(LoadResString(rsPresetUnknown), {QStringLiteral("A/Nothing")});
        QTest::newRow("folder only") << QStringList{QStringLiteral("--preset"), QStringLiteral("A")}
                                     << FormatText(LoadResString(rsPresetUnknown), {QStringLiteral("A")});
        QTest::newRow("ambiguous") << QStringList{QStringLiteral("--preset"), a}
                                   << FormatText(LoadResString(rsPresetAmbiguous), {a});
        QTest::newRow("empty folder in a path to store")
            << QStringList{QStringLiteral("--save-preset"), QStringLiteral("A//B")}
            << FormatText(LoadResString(rsPresetBadPath), {QStringLiteral("A//B")});
        ;
        const auto badPath = [](const char* row, const QString& path) {
            QTest::newRow(row) << QStringList{QStringLiteral("--save-preset"), path}
                               << FormatText(LoadResString(rsPresetBadPath), {path});
        };
        badPath("33 folders", QStringLiteral("F/").repeated(33) + QStringLiteral("Name"));
        badPath("255 folders", QStringLiteral("F/").repeated(255) + QStringLiteral("Name"));
        badPath("a dot folder", QStringLiteral("A/./Name"));
        badPath("a folder up", QStringLiteral("A/../Name"));
        badPath("a tab", QStringLiteral("A/Na\tme"));
        badPath("a line feed", QStringLiteral("A/Name\nB"));
        badPath("another control character", QStringLiteral("A/Na") + QChar(0x1b) + QStringLiteral("me"));
        QTest::newRow("empty --save-preset")
            << QStringList{QStringLiteral("--save-preset"), QString()}
            << FormatText(LoadResString(rsPresetOptionEmpty), {QStringLiteral("save-preset")});
        QTest::newRow("empty --preset")
            << QStringList{QStringLiteral("--preset"), QString()}
            << FormatText(LoadResString(rsPresetOptionEmpty), {QStringLiteral("preset")});
        QTest::newRow("--dry-run with --save-preset")
            << QStringList{QStringLiteral("--dry-run"), QStringLiteral("--save-preset"),
                           QStringLiteral("B/New")}
            << LoadResString(rsCliDryRunSavePreset);
    }

    void presetPathsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        {
            // Two presets of one name in one folder, as two programs may leave them.
            TDbFile store;
            openStore(store);
            QString first;
            QString second;
            QCOMPARE(PresetStore::SavePreset(store, QStringLiteral("A/Name"),
                                             FastSettings(work(QStringLiteral("a"))), first),
                     PresetStore::TSaveResult::saved);
            QCOMPARE(PresetStore::SavePreset(store, QStringLiteral("A/Other"),
                                             FastSettings(work(QStringLiteral("a"))), second),
                     PresetStore::TSaveResult::saved);
            TDbCollectionItem* presets = store.CollectionByName(PresetStore::Collection);
            JsonValue record = presets->GetRecord(second);
            record.setMember(QStringLiteral("Name"), JsonValue::makeString(QStringLiteral("Name")));
            QVERIFY(presets->UpdateRecord(second, record));
        }
        const QString clip = source(FClip, QStringLiteral("clip.mkv"));
        const CliResult result =
            run(QStringList{QStringLiteral("--settings"), FSettings} + args + QStringList{clip});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(shown), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out"))) ||
                QDir(work(QStringLiteral("out"))).isEmpty());

        // Nothing was stored, and the settings still open.
        const CliResult listed =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--list-presets")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out.size(), 2);
    }

    // Programs storing presets at once into one settings file: every preset lands in the one tree.
    void presetsStoredByProgramsAtOnce()
    {
        // Shared pointers, because a QProcess can not be copied into a list.
        QList<std::shared_ptr<QProcess>> processes;
        for (int i = 0; i < 4; ++i) {
            auto process = std::make_shared<QProcess>();
            prepare(*process);
            // Started without waiting, so that the four programs overlap and read and write the
            // same file at once. A program that wrote back an outdated copy would drop a preset or
            // make the folder "Shared" a second time.
            process->start(Cli, {QStringLiteral("--settings"), FSettings, QStringLiteral("--save-preset"),
                                 QStringLiteral("Shared/Preset %1").arg(i)});
            processes << process;
        }
        // The waiting begins only after the last program has been started; waiting in the loop
        // above would run them one after another.
        for (const auto& process : processes) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
        }
        const CliResult listed =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--list-presets")});
        QStringList paths;
        for (const QString& line : listed.out)
            paths << line.section(u'\t', 0, 0);
        // The order in the list depends on which program came first, so the paths are sorted
        // before they are compared.
        paths.sort();
        QCOMPARE(paths, QStringList({QStringLiteral("Shared/Preset 0"), QStringLiteral("Shared/Preset 1"),
                                     QStringLiteral("Shared/Preset 2"), QStringLiteral("Shared/Preset 3")}));
    }

    // Programs storing one path at once: one stores it, every other is told it exists; round after
    // round, as a race shows only now and then.
    void presetPathStoredOnceByProgramsAtOnce()
    {
        for (int round = 0; round < 3; ++round) {
            const QString path = QStringLiteral("Shared/Round %1").arg(round);
            const QList<std::shared_ptr<QProcess>> processes =
                startSavers({QStringLiteral("--settings"), FSettings}, path);
            QCOMPARE(exitsOfSavers(processes, path), QList<int>({0, 2, 2, 2}));
            const CliResult listed =
                run({QStringLiteral("--settings"), FSettings, QStringLiteral("--list-presets")});
            QCOMPARE(listed.out.filter(path + u'\t').size(), 1);
        }
    }

    // The same on a MongoDB server (the peer stands in for one), its tree there already.
    void mongoDbPresetPathStoredOnceByProgramsAtOnce()
    {
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        const QString address = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
        QCOMPARE(run({QStringLiteral("--mongodb"), address, QStringLiteral("--save-preset"),
                      QStringLiteral("First")})
                     .exitCode,
                 0);
        for (int round = 0; round < 3; ++round) {
            const QString path = QStringLiteral("Shared/Round %1").arg(round);
            const QList<std::shared_ptr<QProcess>> processes =
                startSavers({QStringLiteral("--mongodb"), address}, path);
            QCOMPARE(exitsOfSavers(processes, path), QList<int>({0, 2, 2, 2}));
            const CliResult listed =
                run({QStringLiteral("--mongodb"), address, QStringLiteral("--list-presets")});
            QCOMPARE(listed.out.filter(path + u'\t').size(), 1);
        }
    }

    // The same on a server that holds no tree yet: the tree is created once, under its identifier as
    // the server's unique key, and every program that meets it taken is told the path exists;
    // through the legacy messages and through OP_MSG, a server of its own for each round. The peer
    // answers the programs' reads of the tree together, so all four read "no tree" before any
    // creates it, as they may at the worst moment.
    void mongoDbFirstPresetStoredOnceByProgramsAtOnce_data()
    {
        QTest::addColumn<int>("maxWire");
        QTest::newRow("legacy messages") << 13;
        QTest::newRow("OP_MSG") << 17;
    }

    void mongoDbFirstPresetStoredOnceByProgramsAtOnce()
    {
        QFETCH(int, maxWire);
        for (int round = 0; round < 3; ++round) {
            MongoPeerKit::MongoPeer peer(maxWire);
            QVERIFY(peer.Port());
            QVERIFY(peer.GatherFindsIn(QStringLiteral("Trees"), 4));
            const QString address = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
            const QString path = QStringLiteral("Shared/First %1").arg(round);
            const QList<std::shared_ptr<QProcess>> processes =
                startSavers({QStringLiteral("--mongodb"), address}, path);
            QCOMPARE(exitsOfSavers(processes, path), QList<int>({0, 2, 2, 2}));
            QCOMPARE(peer.Count(QStringLiteral("TaviEncoder.Trees")), 1);
            QCOMPARE(peer.Count(QStringLiteral("TaviEncoder.Presets")), 1);
            const CliResult listed =
                run({QStringLiteral("--mongodb"), address, QStringLiteral("--list-presets")});
            QCOMPARE(listed.exitCode, 0);
            QCOMPARE(listed.out.filter(path + u'\t').size(), 1);
        }
    }

    // A read of the presets that fails is not "no presets": exit 2, the failed read told, nothing
    // written.
    void mongoDbPresetReadFailureStoresNothing_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        const QString path = QStringLiteral("Devices/Phone");
        for (const QString& collection : {QStringLiteral("Trees"), QStringLiteral("Presets")}) {
            const QByteArray name = collection.toUtf8();
            QTest::newRow(name + ": --list-presets")
                << collection << QStringList{QStringLiteral("--list-presets")}
                << LoadResString(rsPresetsNotRead);
            QTest::newRow(name + ": --save-preset of an existing path")
                << collection << QStringList{QStringLiteral("--save-preset"), path}
                << LoadResString(rsPresetsNotRead);
            QTest::newRow(name + ": --preset")
                << collection << QStringList{QStringLiteral("--dry-run"), QStringLiteral("--preset"), path}
                << FormatText(LoadResString(rsPresetNotFoundUnread), {path});
        }
    }

    void mongoDbPresetReadFailureStoresNothing()
    {
        QFETCH(QString, collection);
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        MongoPeerKit::MongoPeer peer(17);
        QVERIFY(peer.Port());
        QVERIFY(MongoPeerKit::PutDocument(peer, QStringLiteral("TaviEncoder.Trees"),
                                          "{'_ID': 'Presets', 'Value': [{'text': 'Devices', '_ID': 'f1', "
                                          "'child': [{'_ID': 'p1'}]}], 'Cntr': 3}"));
        QVERIFY(MongoPeerKit::PutDocument(peer, QStringLiteral("TaviEncoder.Presets"),
                                          "{'_ID': 'p1', 'Value': {'Name': 'Phone'}, 'Cntr': 1}"));
        QVERIFY(peer.OnNextFindIn(collection, "hangup"));
        const CliResult result =
            run(QStringList{QStringLiteral("--mongodb"), QStringLiteral("127.0.0.1:%1").arg(peer.Port())} +
                args + QStringList{source(FClip, QStringLiteral("a.mkv"))});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(shown), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QCOMPARE(peer.Writes(), 0);
        QCOMPARE(peer.Count(QStringLiteral("TaviEncoder.Presets")), 1);
        QCOMPARE(peer.Count(QStringLiteral("TaviEncoder.Trees")), 1);
    }

    // Several files at once: every file still gets its own line, numbered as given.
    void jobsConvertSideBySide_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("two") << QStringLiteral("2");
        QTest::newRow("as the machine allows") << QStringLiteral("0");
    }

    // The unusable file is the second of four. Its failure must not stop the files converted
    // beside it or shift their numbers.
    void jobsConvertSideBySide()
    {
        QFETCH(QString, jobs);
        const QString bad = work(QStringLiteral("bad.m2t"));
        QVERIFY(WriteFile(bad, "this is no video"));
        const QStringList files{source(FClip, QStringLiteral("a.mkv")), bad,
                                source(FClip, QStringLiteral("b.mkv")),
                                source(FClip, QStringLiteral("c.mkv"))};
        const CliResult result =
            run(QStringList{QStringLiteral("--jobs"), jobs, QStringLiteral("--settings"), FSettings} + files);
        QCOMPARE(result.exitCode, 1);
        QStringList lines = result.out;
        // Files converted side by side finish in any order, and so do their lines. Each line
        // starts with a single digit here, so sorting as text puts them in the order of the
        // arguments: index 1 is file 2 and index 3 is file 4.
        lines.sort();
        QCOMPARE(lines.size(), 4);
        for (const char* name : {"a", "b", "c"})
            QVERIFY(QFileInfo(work(QStringLiteral("out/%1.mp4").arg(QLatin1String(name)))).size() > 0);
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("2. ") + bad + QStringLiteral(": ")),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(3), QStringLiteral("4. ") + files.at(3) + QStringLiteral(" -> ") +
                                  work(QStringLiteral("out/c.mp4")));
    }

    void aNameThatIsNotTextReachesNoFile_data()
    {
        QTest::addColumn<bool>("lostExists");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<bool>("fromList");
        QTest::newRow("both names exist") << true << false << false;
        QTest::newRow("only the look-alike exists") << false << false << false;
        QTest::newRow("dry run") << false << true << false;
        QTest::newRow("a list, both names exist") << true << false << true;
        QTest::newRow("a list, only the look-alike exists") << false << false << true;
        QTest::newRow("a list, dry run") << true << true << true;
    }

    void aNameThatIsNotTextReachesNoFile()
    {
        QFETCH(bool, lostExists);
        QFETCH(bool, dryRun);
        QFETCH(bool, fromList);
        const QByteArray lost = QFile::encodeName(FWork->path()) + "/movie\xff.mkv";
        if (lostExists) {
            QVERIFY(QFile::copy(FClip, work(QStringLiteral("tmp.mkv"))));
            QCOMPARE(
                ::rename(QFile::encodeName(work(QStringLiteral("tmp.mkv"))).constData(), lost.constData()),
                0);
        }
        const QString asText = QFile::decodeName(lost);
        source(FClip, QFileInfo(asText).fileName()); // the file the text names
        const QString good = source(FClip, QStringLiteral("good.mkv"));
        QProcess process;
        prepare(process);
        if (fromList) {
            QVERIFY(
                WriteFile(work(QStringLiteral("list.txt")), lost + '\n' + QFile::encodeName(good) + '\n'));
            QStringList arguments{QStringLiteral("--settings"), FSettings, QStringLiteral("--files-from"),
                                  work(QStringLiteral("list.txt"))};
            if (dryRun)
                arguments << QStringLiteral("--dry-run");
            process.start(Cli, arguments);
        } else {
            // The name's bytes reach the program as they are only through a shell.
            process.start(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" $3 --settings \"$1\" \"$(printf '%s/movie\\377.mkv' \"$2\")\" "
                                "\"$2/good.mkv\""),
                 Cli, FSettings, FWork->path(), dryRun ? QStringLiteral("--dry-run") : QString()});
        }
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 1);
        const QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        QCOMPARE(out.value(0),
                 QStringLiteral("1. ") + asText +
                     QStringLiteral(": File name is not valid UTF-8 text; the file is not converted"));
        QVERIFY2(out.value(1).startsWith(QStringLiteral("2. ") + good + QStringLiteral(" -> ")),
                 qPrintable(out.value(1)));
        QCOMPARE(QFileInfo::exists(work(QStringLiteral("out/good.mp4"))), !dryRun);
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out/movie\uFFFD.mp4"))));
        if (lostExists)
            QCOMPARE(::unlink(lost.constData()), 0); // beyond the reach of QTemporaryDir
    }

    void interruptEndsFfmpegAndTheRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void interruptEndsFfmpegAndTheRun()
    {
        QFETCH(int, signal);
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QDir().mkpath(work(QStringLiteral("out")));
        QVERIFY(WriteFile(work(QStringLiteral("out/long.mp4")), "the earlier good output"));
        QProcess process;
        prepare(process);
        process.start(Cli,
                      {QStringLiteral("--settings"), FSettings, source(FLong, QStringLiteral("long.mkv")),
                       source(FClip, QStringLiteral("next.mkv"))});
        QVERIFY(process.waitForStarted());
        // ffmpeg runs once the clip's output file has been set aside.
        QTRY_VERIFY_WITH_TIMEOUT(OutputEntries(work(QStringLiteral("out"))).size() == 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds(process.processId()).isEmpty(), 30000);
        const QList<qint64> ffmpeg = ChildProcessIds(process.processId());
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // The file whose turn never came is over too.
        QCOMPARE(out, QStringLiteral("1. ") + work(QStringLiteral("long.mkv")) +
                          QStringLiteral(": Encode canceled\n2. ") + work(QStringLiteral("next.mkv")) +
                          QStringLiteral(": Encode canceled\n"));
        QCOMPARE(ReadFile(work(QStringLiteral("out/long.mp4"))), QByteArray("the earlier good output"));
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("long.mp4")});
        for (qint64 pid : ffmpeg) // ended with the run, not left behind as an orphan
            QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    }

    // Settings another program saves while a run goes on: the file being converted goes on as it
    // started, the files after it take the saved settings.
    void settingsSavedDuringTheRunApplyToTheFilesStartedAfter()
    {
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QProcess process;
        prepare(process);
        process.start(
            Cli, {QStringLiteral("--settings"), FSettings, source(FClip, QStringLiteral("first.mkv")),
                  source(FClip, QStringLiteral("second.mkv")), source(FClip, QStringLiteral("third.mkv"))});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds(process.processId()).isEmpty(),
                                 30000); // ffmpeg of the first
        {
            TDbFile other;
            OpenStore(other, FWork->path(), FastSettings(work(QStringLiteral("later"))));
        }
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("1. ") + work(QStringLiteral("first.mkv")) +
                                  QStringLiteral(" -> ") + work(QStringLiteral("out/first.mp4")),
                              QStringLiteral("2. ") + work(QStringLiteral("second.mkv")) +
                                  QStringLiteral(" -> ") + work(QStringLiteral("later/second.mp4")),
                              QStringLiteral("3. ") + work(QStringLiteral("third.mkv")) +
                                  QStringLiteral(" -> ") + work(QStringLiteral("later/third.mp4"))}));
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("first.mp4")});
        QCOMPARE(OutputEntries(work(QStringLiteral("later"))),
                 QStringList({QStringLiteral("second.mp4"), QStringLiteral("third.mp4")}));
    }

    // --init-settings writes a database that a later run takes as it is, and never a file over
    // another: "@" stands for the work folder.
    void initSettings_data()
    {
        QTest::addColumn<QString>("there"); // what is at the path before: "", "file", "link", "dangling"
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a free name") << "" << QStringList{} << 0 << "";
        const QString exists =
            QStringLiteral("\"@/new.TaviencConfig\" exists already; a new settings database is written only "
                           "where there is no file.");
        QTest::newRow("a file there") << "file" << QStringList{} << 2 << exists;
        QTest::newRow("a link there") << "link" << QStringList{} << 2 << exists;
        QTest::newRow("a dangling link there") << "dangling" << QStringList{} << 2 << exists;
        const QString alone = QStringLiteral("--init-settings is a task of its own");
        QTest::newRow("with a file to convert") << "" << QStringList{QStringLiteral("@/a.mkv")} << 2 << alone;
        QTest::newRow("with --settings")
            << "" << QStringList{QStringLiteral("--settings"), QStringLiteral("@/other")} << 2 << alone;
        QTest::newRow("in a folder that is not there")
            << "folder" << QStringList{} << 2
            << QStringLiteral("The settings database \"@/none/new.TaviencConfig\" could not be written: No "
                              "such file or directory");
    }

    void initSettings()
    {
        QFETCH(QString, there);
        QFETCH(QStringList, more);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        const QString victim = work(QStringLiteral("victim"));
        QVERIFY(WriteFile(victim, "not a settings file"));
        QString path = work(QStringLiteral("new.TaviencConfig"));
        if (there == QStringLiteral("file"))
            QVERIFY(WriteFile(path, "not a settings file"));
        else if (there == QStringLiteral("link"))
            QVERIFY(QFile::link(victim, path));
        else if (there == QStringLiteral("dangling"))
            QVERIFY(QFile::link(work(QStringLiteral("gone")), path));
        else if (there == QStringLiteral("folder"))
            path = work(QStringLiteral("none/new.TaviencConfig"));
        const QStringList before = FolderEntries(FWork->path());
        more.replaceInStrings(QStringLiteral("@"), FWork->path());
        shown.replace(QStringLiteral("@"), FWork->path());
        const CliResult result = run(QStringList{QStringLiteral("--init-settings"), path} + more);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(shown.isEmpty() ? result.err.isEmpty() : result.err.startsWith(shown),
                 qPrintable(result.err));
        QCOMPARE(result.out, QStringList());
        QCOMPARE(ReadFile(victim), QByteArray("not a settings file"));
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("gone"))));
        QStringList after = FolderEntries(FWork->path());
        if (exitCode != 0) {
            QCOMPARE(after, before);
            if (there == QStringLiteral("file"))
                QCOMPARE(ReadFile(path), QByteArray("not a settings file"));
            return;
        }
        after.removeOne(QStringLiteral("new.TaviencConfig"));
        QCOMPARE(after, before); // nothing else beside it

        // The defaults, as a run reads them: the frame size and rate of the encoder's defaults.
        const CliResult dry = run({QStringLiteral("--settings"), path, QStringLiteral("--dry-run"),
                                   QStringLiteral("--output-dir"), work(QStringLiteral("out")),
                                   source(FClip, QStringLiteral("a.mkv"))});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.err, QString());
        QVERIFY2(dry.out.size() == 2 && dry.out.at(1).contains(QStringLiteral("-s hd1080 -r 25")),
                 qPrintable(dry.out.join(u'\n')));
        const CliResult again = run({QStringLiteral("--init-settings"), path});
        QCOMPARE(again.exitCode, 2);
    }

    // Sources ffmpeg takes that the monitor once misread: no video at all, under a second long.
    void sourcesWithoutVideoOrUnderASecond()
    {
        const QString half = work(QStringLiteral("half.mkv"));
        QVERIFY(MakeClip(half, 0.5));
        const QString sound = work(QStringLiteral("sound.mka"));
        QProcess make;
        make.start(Ffmpeg(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"), sound});
        QVERIFY(make.waitForFinished(30000) && make.exitCode() == 0);
        const CliResult result = run({QStringLiteral("--settings"), FSettings, half, sound});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QStringList({QStringLiteral("1. ") + half + QStringLiteral(" -> ") +
                                              work(QStringLiteral("out/half.mp4")),
                                          QStringLiteral("2. ") + sound +
                                              QStringLiteral(": The source has no video stream")}));
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out/sound.mp4"))));
    }

    // A language list that no track of the source matches keeps its first track, and says so under
    // the file's line and in its report line; a choice that is met says nothing.
    void aTrackLanguageNotFoundIsTold_data()
    {
        QTest::addColumn<QString>("tracks");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("first") << "first" << QStringList();
        QTest::newRow("no track in the languages")
            << "rus,eng"
            << QStringList{QStringLiteral("No audio track in rus,eng: the first track is kept.")};
    }

    void aTrackLanguageNotFoundIsTold()
    {
        QFETCH(QString, tracks);
        QFETCH(QStringList, notes);
        const QString input = source(FClip, QStringLiteral("a.mkv"));
        const QString report = work(QStringLiteral("report.jsonl"));
        const CliResult result =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--video-codec"),
                 QStringLiteral("copy"), QStringLiteral("--container"), QStringLiteral("mkv"),
                 QStringLiteral("--audio-tracks"), tracks, QStringLiteral("--report"), report, input});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringList{QStringLiteral("1. ") + input + QStringLiteral(" -> ") +
                                         work(QStringLiteral("out/a.mkv"))});
        QCOMPARE(result.err.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("No audio track")), notes);
        const QJsonObject line = QJsonDocument::fromJson(ReadFile(report)).object();
        QCOMPARE(line.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
        QCOMPARE(line.contains(QStringLiteral("notes")), !notes.isEmpty());
        QCOMPARE(line.value(QStringLiteral("notes")).toVariant().toStringList(), notes);
    }

    // The floor of one run: an output below it fails with the figures and where, and the earlier
    // output is back as it was; the settings stay as they are.
    void aFloorFailsAnOutputBelowIt_data()
    {
        QTest::addColumn<QString>("floor");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("above what the bit rate gives") << QStringLiteral("0.9999") << 1;
        QTest::newRow("below it") << QStringLiteral("0.3") << 0;
    }
    void aFloorFailsAnOutputBelowIt()
    {
        QFETCH(QString, floor);
        QFETCH(int, exitCode);
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        const QString output = work(QStringLiteral("out/a.mp4"));
        QVERIFY(QDir().mkpath(work(QStringLiteral("out"))));
        QVERIFY(WriteFile(output, "the earlier output"));
        const QByteArray settings = ReadFile(FSettings);
        const QString report = work(QStringLiteral("report.jsonl"));
        const CliResult result = run({QStringLiteral("--settings"), FSettings, QStringLiteral("--min-ssim"),
                                      floor, QStringLiteral("--report"), report, a});
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(ReadFile(FSettings), settings);
        // The figures measured, whether the file passed or failed; the size only of a kept output.
        const QJsonObject line = QJsonDocument::fromJson(ReadFile(report)).object();
        QCOMPARE(line.value(QStringLiteral("frames")).toInt(), 50);
        QCOMPARE(line.value(QStringLiteral("expected_seconds")).toDouble(), 2.0);
        const double ssim = line.value(QStringLiteral("ssim_average")).toDouble();
        QVERIFY2(ssim > 0.3 && ssim < 0.9999, qPrintable(QString::fromUtf8(ReadFile(report))));
        QVERIFY(line.value(QStringLiteral("ssim_min")).toDouble() <= ssim);
        QVERIFY(line.value(QStringLiteral("ssim_min_at")).toDouble() < 2);
        QVERIFY(line.value(QStringLiteral("psnr")).toDouble() > 10);
        QVERIFY(!line.contains(QStringLiteral("quality_value")));
        QCOMPARE(line.contains(QStringLiteral("bytes")), exitCode == 0);
        if (exitCode == 0) {
            QCOMPARE(result.out, QStringList{QStringLiteral("1. ") + a + QStringLiteral(" -> ") + output});
            QCOMPARE(line.value(QStringLiteral("bytes")).toInteger(), QFileInfo(output).size());
            QVERIFY(std::abs(line.value(QStringLiteral("measured_seconds")).toDouble() - 2) < 0.1);
            QVERIFY(line.value(QStringLiteral("kbit_per_second")).toDouble() > 0);
            return;
        }
        QCOMPARE(ReadFile(output), QByteArray("the earlier output"));
        QCOMPARE(result.out.size(), 1);
        static const QRegularExpression failed(
            QStringLiteral("^1\\. .*a\\.mkv: SSIM 0\\.\\d{4} below 0\\.9999, lowest at 00:00:0[01]$"));
        QVERIFY2(failed.match(result.out.first()).hasMatch(), qPrintable(result.out.first()));
    }

    // The target mode for one run: the report tells the value chosen, the prediction and the
    // measurement of the whole file, which reaches the target.
    void aTargetRunReportsWhatItChoseAndMeasured()
    {
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        const QString report = work(QStringLiteral("report.jsonl"));
        const CliResult result =
            run({QStringLiteral("--settings"), FSettings, QStringLiteral("--target-ssim"),
                 QStringLiteral("0.95"), QStringLiteral("--report"), report, a});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject line = QJsonDocument::fromJson(ReadFile(report)).object();
        const QString text = QString::fromUtf8(ReadFile(report));
        QVERIFY2(line.value(QStringLiteral("quality_value")).isDouble(), qPrintable(text));
        QVERIFY2(line.value(QStringLiteral("predicted_ssim")).toDouble() >= 0.95, qPrintable(text));
        QVERIFY2(line.value(QStringLiteral("ssim_average")).toDouble() >= 0.95, qPrintable(text));
        QCOMPARE(line.value(QStringLiteral("frames")).toInt(), 50);
    }

    void badQualityOptionsStartNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("unknown check")
            << QStringList{QStringLiteral("--quality-check"), QStringLiteral("most")};
        QTest::newRow("floor above 1") << QStringList{QStringLiteral("--min-ssim"), QStringLiteral("1.5")};
        QTest::newRow("floor no number") << QStringList{QStringLiteral("--min-ssim"), QStringLiteral("high")};
        QTest::newRow("target of 1") << QStringList{QStringLiteral("--target-ssim"), QStringLiteral("1")};
        QTest::newRow("target of 0") << QStringList{QStringLiteral("--target-ssim"), QStringLiteral("0")};
        QTest::newRow("target no number")
            << QStringList{QStringLiteral("--target-ssim"), QStringLiteral("x")};
    }
    void badQualityOptionsStartNothing()
    {
        QFETCH(QStringList, options);
        const QString a = source(FClip, QStringLiteral("a.mkv"));
        const CliResult result =
            run(QStringList{QStringLiteral("--settings"), FSettings} + options + QStringList{a});
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out/a.mp4"))));
    }

    // A window program and a run may use one settings file at the same time. Neither may write
    // back an old copy of it: the window's save must leave the run's record of hidden files alone,
    // and the end of the run must keep what the window saved.
    void settingsSavedBesideARunSurviveIt()
    {
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        // The window program's store, open on the same settings file all along.
        TDbFile window;
        ConfigureSettingsStore(window);
        window.SetFileName(FSettings);
        window.Load();
        QVERIFY(window.DbIsOpen());
        // A record of "Options" as a program started now would read it.
        const auto stored = [this](const QString& id) {
            // A new store for every call reads the file afresh, so the result does not come from
            // something held in memory.
            TDbFile reader;
            ConfigureSettingsStore(reader);
            reader.SetFileName(FSettings);
            reader.Load();
            return reader.CollectionByName(QStringLiteral("Options"))->GetRecord(id);
        };
        // The run's entries, in its journal of its own.
        const auto setAsideItems = [&] {
            // Adds up the items in all journal files, so the test need not know what the run named
            // its own. No journal at all counts as 0.
            qsizetype items = 0;
            const QString journals = work(QStringLiteral("state/taviencoder"));
            for (const QString& name : FolderEntries(journals))
                items +=
                    JsonValue::parse(ReadFile(journals + u'/' + name)).member(QStringLiteral("Items")).size();
            return items;
        };
        QProcess process;
        prepare(process);
        process.start(Cli,
                      {QStringLiteral("--settings"), FSettings, source(FLong, QStringLiteral("long.mkv"))});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!ChildProcessIds(process.processId()).isEmpty(), 30000);
        // One file is being converted, so one output is recorded as set aside.
        QCOMPARE(setAsideItems(), 1);

        const JsonValue record = JsonValue::parse(QByteArray(R"({"Left": 7})"));
        QVERIFY(window.CollectionByName(QStringLiteral("Options"))
                    ->NewOrUpdateRecord(QStringLiteral("EncoderWindow"), record));
        QCOMPARE(setAsideItems(), 1); // the run's entry outlives the window's save
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        // The run removes its entry on an interrupt as well, as nothing is left to be restored.
        QCOMPARE(setAsideItems(), 0);
        QVERIFY(stored(QStringLiteral("EncoderWindow")).deepEquals(record)); // and the save outlives the run
    }

    // SIGKILL gives the program no chance to tidy up, so the earlier output stays hidden and a
    // partial one stands in its place. The journal on disk is what lets the next start, even one
    // for another file, undo this.
    void theNextStartRestoresWhatAKilledRunLeftHidden()
    {
        writeSettings([](JsonValue& s) {
            s.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        });
        QDir().mkpath(work(QStringLiteral("out")));
        const QString earlier = work(QStringLiteral("out/long.mp4"));
        QVERIFY(WriteFile(earlier, "the earlier good output"));
        QProcess process;
        prepare(process);
        process.start(Cli,
                      {QStringLiteral("--settings"), FSettings, source(FLong, QStringLiteral("long.mkv"))});
        QVERIFY(process.waitForStarted());
        // The earlier output is 23 bytes long, so a size above 1000 can only come from ffmpeg
        // writing the new file under the same name.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(earlier).size() > 1000, 30000); // ffmpeg is writing
        const QList<qint64> ffmpeg = ChildProcessIds(process.processId());
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(30000));
        // Tried repeatedly, because the killed program can not wait for ffmpeg: it may still exist
        // for a moment after its parent is gone.
        for (qint64 pid : ffmpeg) // ffmpeg goes with it
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 30000);
        QCOMPARE(OutputEntries(work(QStringLiteral("out"))).size(), 2); // the hidden one and the partial one

        // Any later run puts the earlier output back first, and says so once.
        const QString message = QStringLiteral("These earlier output files have been restored:\n") + earlier;
        const QString other = source(FClip, QStringLiteral("other.mkv"));
        writeSettings(); // a plain run: no longer slowed
        // Another source is given on purpose: the restored file must not depend on being converted
        // again.
        CliResult result = run({QStringLiteral("--settings"), FSettings, other});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(ReadFile(earlier), QByteArray("the earlier good output"));
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))),
                 QStringList({QStringLiteral("long.mp4"), QStringLiteral("other.mp4")}));
        // By now the journal entry has been dealt with, so a further run must not restore or
        // report anything.
        result = run({QStringLiteral("--settings"), FSettings, other});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(!result.err.contains(QStringLiteral("restored")), qPrintable(result.err));
    }
};

// Creates an application object without a window system; the tests only start processes and so run
// without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
