// taviencoder-cli as one of several programs that share a batch: the list read from a file, each
// run's share of it, the skipping of files an earlier run has done, outputs that keep their
// folders, and the report and log. Run as real child processes: by GNU parallel, and as the tasks of
// a Slurm job array on a one-node cluster that the test starts for itself.

#include "engine/batch/TSplitRun.h"
#include "engine/ffmpeg/TVideoPackets.h"
#include "tests/ProcessTestKit.h"
#include "tests/app/CliTestKit.h"
#include "tests/engine/EncodeTestKit.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <numeric>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CliTestKit;
using namespace EncodeTestKit;

namespace {

// Drives the command line program from outside and judges it by exit code, output, report lines
// and the files it leaves. RunProgram starts a process and collects its results, and OneNodeSlurm
// builds on it to run a temporary cluster. The test class makes its clips once, while init and
// cleanup give each test or data row its own work folder, into which clips are copied. Helpers
// then check whole rounds: checkRound for batches of short files, checkParts and
// checkWholeSplitOutput for a long file converted in parts. Settings, lists and cluster must be in
// place before the program starts.
const QString ArrayScript = QStringLiteral(TAVI_SOURCE_DIR "/contrib/slurm/taviencoder-array.sbatch");

struct RunResult
{
    // Stays -1 when the program could not start, crashed, was ended by a signal or ran out of
    // time, so it can not be taken for a real exit code.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program` to its end with `input` on its standard input.
RunResult RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
                     const QByteArray& input = {}, const QString& folder = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // An empty folder leaves the child in the test's own working directory.
    process.setWorkingDirectory(folder);
    process.start(program, args);
    RunResult result;
    // A program that is not there ends here with QProcess's reason in err, so callers can print
    // err whatever went wrong.
    if (!process.waitForStarted()) {
        result.err = process.errorString();
        return result;
    }
    process.write(input);
    // Gives the child the end of its input after the data. Without it, a program that reads a list
    // from standard input would wait for more until the time limit.
    process.closeWriteChannel();
    // The limit is 120 s. waitForFinished also drains both output pipes meanwhile, so a talkative
    // child does not block on a full one. After kill the second wait collects the process, and it
    // counts as crashed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    // QProcess's exitCode means something only after a normal exit, hence the check of the status
    // first.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The duration ffprobe reads from `path`; negative when it reads none.
double ProbeSeconds(const QString& path)
{
    // The output options strip section markers and key names, so ffprobe prints the bare number,
    // such as "60.000000".
    const RunResult probe =
        RunProgram(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("format=duration"), QStringLiteral("-of"),
                    QStringLiteral("default=noprint_wrappers=1:nokey=1"), path},
                   QProcessEnvironment::systemEnvironment());
    // ffprobe may print text such as "N/A" for an unknown duration; ok then stays false and the
    // result is -1. Callers compare with a positive length, so -1 fails their check without a
    // special case.
    bool ok = false;
    const double seconds = probe.out.trimmed().toDouble(&ok);
    return probe.exitCode == 0 && ok ? seconds : -1;
}

// Every JSON line of the files `paths`; a line that is not one JSON object fails the test.
QList<QJsonObject> ReadReports(const QStringList& paths)
{
    QList<QJsonObject> lines;
    for (const QString& path : paths) {
        // A file that ends in a line feed yields an empty last piece, which is skipped rather than
        // counted as a report line.
        for (const QByteArray& line : ReadFile(path).split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            // A line that is not one object shows in the comparisons of its fields.
            const bool object = error.error == QJsonParseError::NoError && document.isObject();
            lines << (object ? document.object()
                             : QJsonObject{{QStringLiteral("not an object"), QString::fromUtf8(line)}});
        }
    }
    return lines;
}

// Builds a list from literals read as UTF-8, which keeps the data rows short.
QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromUtf8(name);
    return list;
}

quint16 FreePort()
{
    // Listening without a port number makes the system pick an unused one. The server closes on
    // return, which gives the port up for the daemon that is to use it; 0 means that listening
    // failed.
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}

// A Slurm cluster of one node on 127.0.0.1, private to the test: its own munge key and socket,
// configuration, state and ports in `folder`, never the system's. Its daemons run in the foreground
// as children of the test, are stopped by their process ids when it goes, and end with the test
// should it die first. Root only: slurmd starts each job as its submitter.
class OneNodeSlurm
{
public:
    // Starts nothing yet; the daemons run from Start on.
    explicit OneNodeSlurm(const QString& folder) : FFolder(folder) {}
    // Also reached when Start gave up halfway or a check returned early from the test, so daemons
    // already running are stopped then too.
    ~OneNodeSlurm() { Stop(); }

    // Empty once the node takes jobs; else why not.
    QString Start()
    {
        // munged refuses a socket in a folder that not everyone may pass through.
        QFile::setPermissions(FFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
        // The key is 1024 random bytes, left uninitialized because the next line fills all of
        // them: fillRange counts in 32-bit numbers, 1024 / 4 = 256.
        QByteArray key(1024, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
        // munged insists on a key that others can not read, so the file is cut down to owner-read
        // before the daemon starts.
        if (!WriteFile(path("munge.key"), key) ||
            !QFile::setPermissions(path("munge.key"), QFileDevice::ReadOwner))
            return QStringLiteral("cannot write the munge key");
        // The configuration below names both folders, so they are made before the daemons look for
        // them.
        for (const char* folder : {"state", "spool"})
            QDir().mkpath(path(folder));
        // Ports picked at run time keep clear of a Slurm already on this machine. A 0 from either
        // call is caught before the configuration is written.
        const quint16 controllerPort = FreePort();
        const quint16 nodePort = FreePort();
        // Slurm goes by the short host name: "node7.example" becomes "node7". The same name must
        // stand in SlurmctldHost, NodeName, the partition and slurmd's -N option.
        const QString node = QSysInfo::machineHostName().section(u'.', 0, 0);
        // The whole slurm.conf, one setting a line. Accounting and job completion records are off,
        // so no database is needed. config_overrides makes Slurm believe the 16 CPUs given for the
        // node even on a smaller machine, where it would otherwise take the node out of service.
        // ReturnToService=2 lets a node marked down come back once it registers.
        const QStringList conf{
            QStringLiteral("ClusterName=tavitest"),
            QStringLiteral("SlurmctldHost=%1(127.0.0.1)").arg(node),
            QStringLiteral("SlurmctldPort=%1").arg(controllerPort),
            QStringLiteral("SlurmdPort=%1").arg(nodePort),
            QStringLiteral("SlurmUser=root"),
            QStringLiteral("SlurmdUser=root"),
            QStringLiteral("AuthType=auth/munge"),
            QStringLiteral("CredType=cred/munge"),
            QStringLiteral("AuthInfo=socket=") + path("munge.socket"),
            QStringLiteral("StateSaveLocation=") + path("state"),
            QStringLiteral("SlurmdSpoolDir=") + path("spool"),
            QStringLiteral("SlurmctldPidFile=") + path("slurmctld.pid"),
            QStringLiteral("SlurmdPidFile=") + path("slurmd.pid"),
            QStringLiteral("ProctrackType=proctrack/linuxproc"),
            QStringLiteral("TaskPlugin=task/none"),
            QStringLiteral("JobAcctGatherType=jobacct_gather/none"),
            QStringLiteral("AccountingStorageType=accounting_storage/none"),
            QStringLiteral("JobCompType=jobcomp/none"),
            // One CPU a task rather than the whole node, so that the tasks of an array run at once.
            QStringLiteral("SelectType=select/cons_tres"),
            QStringLiteral("SelectTypeParameters=CR_CPU"),
            QStringLiteral("SlurmdParameters=config_overrides"),
            QStringLiteral("MpiDefault=none"),
            QStringLiteral("ReturnToService=2"),
            QStringLiteral("NodeName=%1 NodeAddr=127.0.0.1 CPUs=16 State=UNKNOWN").arg(node),
            QStringLiteral("PartitionName=tavi Nodes=%1 Default=YES MaxTime=INFINITE State=UP").arg(node),
        };
        if (!controllerPort || !nodePort || !WriteFile(path("slurm.conf"), conf.join(u'\n').toUtf8() + '\n'))
            return QStringLiteral("cannot write the configuration");

        // munged goes first, because the controller and the node daemon authenticate to each other
        // through its socket.
        start(FMunge, QStringLiteral("munged"),
              {QStringLiteral("--foreground"), QStringLiteral("--key-file=") + path("munge.key"),
               QStringLiteral("--socket=") + path("munge.socket"),
               QStringLiteral("--pid-file=") + path("munged.pid"),
               QStringLiteral("--log-file=") + path("munged.log"),
               QStringLiteral("--seed-file=") + path("munged.seed")},
              path("munged.out"));
        // The socket appearing is the sign that munged can be reached. On failure the daemon's own
        // output becomes the reason.
        if (!waitFor([this] { return QFileInfo::exists(path("munge.socket")); }) || !running(FMunge))
            return QStringLiteral("munged did not start: ") + QString::fromUtf8(ReadFile(path("munged.out")));
        // -D keeps slurmctld in the foreground, so that its process id is the one QProcess knows.
        // -i lets it pass over errors in its saved state, which a new state folder does not have.
        start(FController, QStringLiteral("slurmctld"),
              {QStringLiteral("-D"), QStringLiteral("-i"), QStringLiteral("-f"), path("slurm.conf")},
              path("slurmctld.out"));
        // -N tells slurmd which node of the configuration it is, instead of leaving it to look up
        // the host name.
        start(FNode, QStringLiteral("slurmd"),
              {QStringLiteral("-D"), QStringLiteral("-f"), path("slurm.conf"), QStringLiteral("-N"), node},
              path("slurmd.out"));
        // sinfo prints the node's state in one word. "idle" means that the node has registered and
        // can take jobs; a node that does not answer gets a mark such as "idle*", which does not
        // match, so the wait goes on.
        const bool idle = waitFor([this] {
            return running(FController) && running(FNode) &&
                   Command(QStringLiteral("sinfo"),
                           {QStringLiteral("-h"), QStringLiteral("-o"), QStringLiteral("%T")})
                           .out.trimmed() == QStringLiteral("idle");
        });
        // Both daemons' outputs go into the reason, since either may be why the node stayed down.
        // What runs already is left for Stop.
        if (!idle)
            return QStringLiteral("the node did not come up:\n") +
                   QString::fromUtf8(ReadFile(path("slurmctld.out"))) +
                   QString::fromUtf8(ReadFile(path("slurmd.out")));
        return {};
    }

    // Cancels what is left of the jobs, then ends the daemons.
    void Stop()
    {
        // Jobs are cancelled while the controller is still there to do it. They belong to root
        // because the test, and so sbatch, runs as root.
        if (running(FController)) {
            Command(QStringLiteral("scancel"), {QStringLiteral("--user=root")});
            // Waits for the queue to empty, so that the node can end its job processes before its
            // daemon goes. The result is not looked at: after 30 s the daemons are stopped all the
            // same.
            waitFor(
                [this] { return Command(QStringLiteral("squeue"), {QStringLiteral("-h")}).out.isEmpty(); });
        }
        // The reverse of the start order: the node, then the controller, then munged, whose socket
        // the other two use to the end.
        for (QProcess* daemon : {&FNode, &FController, &FMunge}) {
            // Passes over daemons that Start did not get to, whose process id would be 0: a kill
            // with id 0 signals the test's own process group.
            if (daemon->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(daemon->processId()), SIGTERM);
            // A daemon gets 20 s to end by itself after SIGTERM, then SIGKILL.
            if (!daemon->waitForFinished(20000)) {
                daemon->kill();
                daemon->waitForFinished();
            }
        }
    }

    QProcessEnvironment Environment(QProcessEnvironment environment) const
    {
        // SLURM_CONF leads the client commands, and the batch jobs submitted with this
        // environment, to this cluster instead of the system's configuration.
        environment.insert(QStringLiteral("SLURM_CONF"), path("slurm.conf"));
        return environment;
    }

    // The way all Slurm client calls of the tests go, so that none of them misses SLURM_CONF.
    RunResult Command(const QString& program, const QStringList& args,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        return RunProgram(program, args, Environment(environment));
    }

    // Submits `args` to sbatch and waits until the job (every task of an array) has ended; its id, or
    // empty when it could not be submitted.
    QString SubmitAndWait(const QStringList& args, const QProcessEnvironment& environment) const
    {
        // With --parsable sbatch prints "ID" or "ID;CLUSTER". Taking the part before the semicolon
        // turns "12;tavitest" into "12".
        const RunResult submitted =
            Command(QStringLiteral("sbatch"), QStringList{QStringLiteral("--parsable")} + args, environment);
        const QString job = submitted.out.trimmed().section(u';', 0, 0);
        // The empty id fails the caller's check; the reason goes to the test's log as a warning.
        if (submitted.exitCode != 0 || job.isEmpty()) {
            qWarning("sbatch: %s", qPrintable(submitted.err));
            return {};
        }
        const bool ended = waitFor(
            [&] {
                // squeue lists a job while tasks of it are pending, running or completing, so
                // empty output stands for the end of all its tasks.
                return Command(QStringLiteral("squeue"), {QStringLiteral("-h"), QStringLiteral("-j"), job})
                    .out.isEmpty();
            },
            120000);
        // A job still queued after 120 s gives an empty id as well, so a caller can read an id as
        // a job that has ended.
        return ended ? job : QString();
    }

    // Places a file of the cluster in its folder. Names are plain ASCII, as QLatin1String requires
    // of them.
    QString path(const char* name) const { return FFolder + u'/' + QLatin1String(name); }

private:
    static bool running(const QProcess& process) { return process.state() == QProcess::Running; }

    static void start(QProcess& process, const QString& program, const QStringList& args,
                      const QString& output)
    {
        // Output goes to a file and not a pipe: nothing reads from the daemons while the tests
        // run, and a full pipe would block them. The files also serve Start's error messages.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(output);
        process.setStandardInputFile(QProcess::nullDevice());
        // Should the test itself be killed, its daemons go with it.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(program, args);
        // The result is not checked here. A daemon that could not be started shows in Start's
        // waits, which then run out.
        process.waitForStarted();
    }

    template <typename Condition> static bool waitFor(Condition condition, int timeoutMs = 30000)
    {
        // The condition is tried at least once, and the time is looked at only between tries, so a
        // slow condition can overrun the limit by its own duration.
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            // Blocks the thread without running an event loop; conditions have to find out what
            // they need by themselves, by a file or a command.
            QThread::msleep(100);
        }
        return true;
    }

    const QString FFolder;
    // Declared in the order they start; Stop goes through them in the opposite order.
    QProcess FMunge;
    QProcess FController;
    QProcess FNode;
};

// `seconds` of a moving test picture with its frame number drawn in (25 frames/s, a keyframe every
// second) and a tone: a frame dropped or doubled at a seam shifts every frame after it.
bool MakeLongClip(const QString& path, int seconds)
{
    const QString length = QString::number(seconds);
    // keyint and min-keyint at 25 with scenecut off put keyframes at frames 0, 25, 50 and so on. A
    // cut every 10 s therefore falls on a keyframe: frame 250, 500, up to 1250 in a clip of 60 s.
    return RunProgram(Ffmpeg(),
                      {QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-y"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=320x240:rate=25:duration=") + length,
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=") + length,
                       QStringLiteral("-c:v"),
                       QStringLiteral("libx264"),
                       QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"),
                       QStringLiteral("-x264-params"),
                       QStringLiteral("keyint=25:min-keyint=25:scenecut=0"),
                       QStringLiteral("-c:a"),
                       QStringLiteral("pcm_s16le"),
                       path},
                      QProcessEnvironment::systemEnvironment())
               .exitCode == 0;
}

// The SSIM of each frame of `output` against the frame of `source` at the same time, the output
// scaled back to the source's size; empty when ffmpeg cannot compare them.
QList<double> FrameSsim(const QString& output, const QString& source, const QString& statsFile)
{
    // scale2ref brings the first picture to the size of the second, which ssim needs, and the null
    // output drops the pictures. The path of the statistics file stands inside the filter text, so
    // it must hold no character with a meaning there, such as a colon or a comma.
    const RunResult run =
        RunProgram(Ffmpeg(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                    QStringLiteral("-i"), source, QStringLiteral("-lavfi"),
                    QStringLiteral("[0:v][1:v]scale2ref[a][b];[a][b]ssim=stats_file=") + statsFile,
                    QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                   QProcessEnvironment::systemEnvironment());
    QList<double> values;
    if (run.exitCode != 0)
        return values;
    // Each statistics line holds values by colour plane and then the overall one: " All:0.987654"
    // gives 0.987654.
    static const QRegularExpression all(QStringLiteral(" All:([0-9.]+)"));
    // Lines without the value, such as the empty one after the last line feed, add nothing, so the
    // size of the list is the number of frames compared.
    for (const QByteArray& line : ReadFile(statsFile).split('\n'))
        if (const QRegularExpressionMatch match = all.match(QString::fromUtf8(line)); match.hasMatch())
            values << match.captured(1).toDouble();
    return values;
}

} // namespace

// Functions that are no slots, above "private slots", are helpers which Qt Test does not run. One
// object serves all tests, so a member set in one test is still set in the next unless it is
// filled anew.
class TestManyMachines : public QObject, private TCliWork
{
    Q_OBJECT

    QString FSplitClip;   // 60 s, six parts of 10 s
    // The position in this list decides which share a file falls into: entry i goes to share i % 4
    // when four programs run.
    QStringList FSources; // the batch of ManyClips, in the order of its list

    // The test's environment without any Slurm job it may itself run in.
    QProcessEnvironment environment(const QStringList& slurm = {}) const
    {
        QProcessEnvironment environment = cliEnvironment();
        // keys() returns a list of its own, so removing variables inside the loop does not disturb
        // it. Left in place, the variables of an outer job would lend their ids to --shard auto
        // and to the reports.
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QStringLiteral("SLURM_")))
                environment.remove(name);
        }
        // Applied after the removal, so the SLURM_ variables a test passes survive. The value is
        // everything after the first "=", further equals signs included.
        for (const QString& setting : slurm)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        return environment;
    }

    RunResult cli(const QStringList& args, const QByteArray& input = {}, const QStringList& slurm = {}) const
    {
        // Runs in the work folder, so relative names in arguments and lists are resolved there.
        // The settings come first, and the test's own arguments follow.
        return RunProgram(Cli, QStringList{QStringLiteral("--settings"), FSettings} + args,
                          environment(slurm), input, FWork->path());
    }

    // The dry run's output lines "N. SOURCE -> OUTPUT" are those of `sources`, in order, and no more.
    // A name may hold a line feed, so the lines are found by their beginnings.
    static bool drySources(const QString& out, const QStringList& sources)
    {
        qsizetype at = 0;
        for (qsizetype i = 0; i < sources.size(); ++i) {
            // Searching from the previous match on enforces the order. For two sources it looks
            // for "1. A -> " and then, from there, "2. B -> ".
            at = out.indexOf(QStringLiteral("%1. %2 -> ").arg(i + 1).arg(sources.at(i)), at);
            // The match must open the output or follow a line feed; the same text in the middle of
            // a line does not count.
            if (at < 0 || (at > 0 && out.at(at - 1) != u'\n'))
                return false;
        }
        // No line may carry the next number: after two sources, one that begins with "3. " fails.
        // With no sources the loop is skipped and even "1. " is refused, which is how an empty
        // share is checked.
        return !out.contains(QRegularExpression(QStringLiteral("(^|\n)%1\\. ").arg(sources.size() + 1)));
    }

    // Eight clips in nested folders below work("in") and their list, one path a line.
    void makeBatch()
    {
        // The list would otherwise still hold the paths of an earlier test, whose work folder is
        // gone.
        FSources.clear();
        for (const char* name :
             {"cam1/00001.mkv", "cam1/00002.mkv", "cam2/00001.mkv", "cam2/00002.mkv", "cam2/day 2/00001.mkv",
              "cam3/00001.mkv", "cam3/deep/er/00001.mkv", "top.mkv"}) {
            // The same file names occur in several folders, so outputs put flat into one folder
            // would collide. A space in a folder name and a deeper path are there for the list's
            // parsing and the mirroring.
            const QString source = work(QStringLiteral("in/") + QLatin1String(name));
            QDir().mkpath(QFileInfo(source).path());
            FSources << CopyClip(FClip, source);
        }
        // Written in the order of FSources, which makes a file's line in the list its index in
        // FSources.
        QVERIFY(WriteFile(work(QStringLiteral("list")), FSources.join(u'\n').toUtf8() + '\n'));
    }

    QString mirrored(const QString& source) const
    {
        // in/cam1/00001.mkv becomes out/cam1/00001.mp4: the output that --keep-folders must
        // produce for the source.
        QString output = source;
        output.replace(work(QStringLiteral("in/")), work(QStringLiteral("out/")));
        return output.replace(QStringLiteral(".mkv"), QStringLiteral(".mp4"));
    }

    // Every file of the batch has one report line among `reports` with the result `expected` gives
    // it, and its output is whole in its mirrored folder.
    void checkRound(const QStringList& reports, const std::function<QString(const QString&)>& expected,
                    const QString& slurmJob = {})
    {
        // A failed check here returns from this helper and marks the test as failed, but the
        // calling test goes on with its next line.
        const QList<QJsonObject> lines = ReadReports(reports);
        // Comes before the details: a file left out or converted by two programs shows at once as
        // a wrong number of lines.
        QCOMPARE(lines.size(), FSources.size());
        QStringList reported;
        for (const QJsonObject& line : lines) {
            const QString source = line.value(QStringLiteral("source")).toString();
            reported << source;
            // `expected` is asked by source, so one function can demand "skipped" for some files
            // and "done" for the rest.
            QCOMPARE(line.value(QStringLiteral("result")).toString(), expected(source));
            QCOMPARE(line.value(QStringLiteral("output")).toString(), mirrored(source));
            QCOMPARE(line.value(QStringLiteral("error")).toString(), QString());
            QCOMPARE(line.value(QStringLiteral("host")).toString(), QSysInfo::machineHostName());
            QVERIFY(line.value(QStringLiteral("seconds")).toDouble() > 0);
            checkTimes(line);
            // A field that is not there reads as an empty string, so the empty default also
            // demands that a run outside Slurm reports no job.
            QCOMPARE(line.value(QStringLiteral("slurm_job")).toString(), slurmJob);
            // toString gives an empty string for a JSON number, so the task id has to be written
            // as text.
            if (!slurmJob.isEmpty())
                QVERIFY(Names({"0", "1", "2", "3"})
                            .contains(line.value(QStringLiteral("slurm_task")).toString()));
            // The short clip lasts about one second. Skipped files are measured too, which would
            // expose a damaged output that was passed over; an unreadable one gives -1 and fails
            // as well.
            const double seconds = ProbeSeconds(mirrored(source));
            QVERIFY2(qAbs(seconds - 1) < 0.2, qPrintable(mirrored(source)));
        }
        // Programs running at once finish in no fixed order, so both lists are sorted. Duplicates
        // are kept: one file reported twice in place of another still fails.
        reported.sort();
        QStringList sources = FSources;
        sources.sort();
        QCOMPARE(reported, sources);
        QVERIFY(
            !QFileInfo::exists(work(QStringLiteral("settings out")))); // the settings' folder stays unused
    }

    // A line's "schema", and its "started" and "finished": UTC to the millisecond, in order, lately.
    static void checkTimes(const QJsonObject& line)
    {
        // toInt gives 0 for a field that is missing or no number, so that fails here as well.
        QCOMPARE(line.value(QStringLiteral("schema")).toInt(), 1);
        static const QRegularExpression utc(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
        const QString started = line.value(QStringLiteral("started")).toString();
        const QString finished = line.value(QStringLiteral("finished")).toString();
        QVERIFY2(utc.match(started).hasMatch(), qPrintable(started));
        QVERIFY2(utc.match(finished).hasMatch(), qPrintable(finished));
        // Comparing text is enough: with fixed widths from year to millisecond and the same "Z" at
        // the end, the order of the strings is the order of the times.
        QVERIFY(started <= finished);
        const QDateTime end = QDateTime::fromString(finished, Qt::ISODateWithMs);
        // An hour leaves room for slow runs and still catches a wrong date.
        QVERIFY(qAbs(end.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    }

    // Deletes two outputs and damages one: the files the next round must convert again.
    QStringList breakThree()
    {
        // Entries 1, 4 and 6 belong to the shares 1, 0 and 2 of four, so in the next round three
        // different programs have work and one has nothing to convert.
        QFile::remove(mirrored(FSources.at(1)));
        QFile::remove(mirrored(FSources.at(4)));
        QFile damaged(mirrored(FSources.at(6)));
        // Half the file remains, so a check that merely asks whether the output exists would take
        // it for done.
        damaged.resize(damaged.size() / 2);
        // Returned as sources, which is what the report lines of the next round are looked up by.
        return {FSources.at(1), FSources.at(4), FSources.at(6)};
    }

    // The options every task of a round takes, besides its share and report.
    QStringList batchOptions() const
    {
        // --skip-done is given in the first round too, where there are no outputs yet and nothing
        // may be skipped; both rounds can then use the same command.
        return {QStringLiteral("--files-from"),   work(QStringLiteral("list")),
                QStringLiteral("--output-dir"),   work(QStringLiteral("out")),
                QStringLiteral("--keep-folders"), work(QStringLiteral("in")),
                QStringLiteral("--skip-done")};
    }

    QStringList reportsIn(const QString& folder, const QString& pattern) const
    {
        QStringList paths;
        // Sorted by name and limited to files; a folder that does not exist gives an empty list,
        // which the callers' counts then catch.
        for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
            paths << folder + u'/' + name;
        return paths;
    }

    // The one-node cluster's folder. munged wants every folder above its socket open to all to pass
    // through.
    bool makeClusterFolder()
    {
        // The work folder keeps its permissions and gains the right to pass through for group and
        // others. The cluster's own folder is opened in the same way by OneNodeSlurm::Start.
        return QDir().mkpath(work(QStringLiteral("slurm"))) &&
               QFile::setPermissions(FWork->path(), QFile::permissions(FWork->path()) |
                                                        QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }

    // Parts are meant for a constant quality: at a bit rate, the rate control of each part starts
    // afresh, and the first frames after a seam come out visibly worse than the rest.
    void useConstantQuality()
    {
        // Writes settings anew over those that init made, so it has to run before the program
        // under test starts and reads them. The output folder stays the same.
        TDbFile store;
        JsonValue settings = FastSettings(work(QStringLiteral("settings out")));
        settings.setMember(QStringLiteral("RateMode"), JsonValue::makeInt(1));
        OpenStore(store, FWork->path(), settings);
    }

    // The reports `reports` hold one "done" line for each of the parts numbered `parts` of the
    // long clip, and one for the whole file joined into `output`.
    void checkParts(const QStringList& reports, const QList<int>& parts, const QString& output)
    {
        QList<int> reported;
        int joined = 0;
        // Reads all reports together: which program converted which part is left open here, and
        // only the sum of their lines counts.
        for (const QJsonObject& line : ReadReports(reports)) {
            QCOMPARE(line.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
            const QString written = line.value(QStringLiteral("output")).toString();
            // Separates lines of parts from the line of the joined file by the output path:
            // ".../part-0002.mp4" gives "0002" and so part 2.
            static const QRegularExpression part(QStringLiteral("/part-(\\d+)\\.mp4$"));
            if (const QRegularExpressionMatch match = part.match(written); match.hasMatch()) {
                reported << match.captured(1).toInt();
                continue;
            }
            // A line that is not about a part must be about the joined output; any other path
            // fails.
            QCOMPARE(written, output);
            ++joined;
        }
        // The reports come in the order of programs and not of parts. `parts` has to be given in
        // ascending order, since the comparison is by position.
        std::sort(reported.begin(), reported.end());
        QCOMPARE(reported, parts);
        // Exactly one program may join: none leaves no output, and two would have done the work
        // twice.
        QCOMPARE(joined, 1);
    }

    // The joined output of the long clip has its 1500 frames, and its parts are gone.
    void checkWholeSplitOutput(const QString& output)
    {
        const std::optional<TVideoPackets> packets = TVideoPackets::Read(output);
        QVERIFY(packets);
        // 60 s at 25 frames/s make 1500 frames. A frame lost or doubled at any seam changes the
        // count.
        QCOMPARE(packets->Times.size(), qsizetype(1500));
        // The output must be alone in its folder, so a caller whose reports are written beside it
        // has to remove them first.
        QCOMPARE(FolderEntries(QFileInfo(output).path()), QStringList{QFileInfo(output).fileName()});
        QVERIFY(!QFileInfo::exists(TSplitRun::PartsFolderFor(output)));
    }

private slots:
    // Encoding the clips is slow, so it is done once for the whole class; tests work on copies and
    // leave the originals as they are.
    void initTestCase()
    {
        QVERIFY2(makeClips(1, 20), qPrintable(Cli));
        FSplitClip = FClips.filePath(QStringLiteral("split.mkv"));
        // 60 s are enough for six parts of 10 s, so that four programs share them unevenly: two
        // get two parts and two get one.
        QVERIFY(MakeLongClip(FSplitClip, 60));
    }

    // Runs before each test and each data row. The settings name "settings out" as output folder,
    // and several tests check that it never appears, as proof that nothing was converted or that
    // --output-dir took its place.
    void init() { QVERIFY(makeWork(QStringLiteral("settings out"))); }

    // Also runs after a failed test, so no row meets the files of the one before.
    void cleanup() { FWork.reset(); }

    void badBatchOptionsStartNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("slurm");
        QTest::addColumn<QString>("shown");
        // Shares count from 0, so 4/4 is just out of range and 1/0 has no shares at all. Signs,
        // blanks, fractions and left-out numbers must be refused too, instead of being read as a
        // nearby valid share: a mistyped share would leave files unconverted without a word.
        for (const char* shard :
             {"4/4", "1/0", "-1/4", "+1/4", "a/4", "1/", "/4", "1", " 1/4", "1/4/2", "1.0/4", ""})
            QTest::addRow("shard \"%s\"", shard)
                << QStringList{QStringLiteral("--shard"), QLatin1String(shard)} << QStringList{}
                << QStringLiteral("\"%1\" is not a share of the list: I/N with 0 <= I < N, or auto.")
                       .arg(QLatin1String(shard));
        // A job id alone does not make an array, so "auto" has nothing to work out a share from.
        QTest::newRow("auto outside an array")
            << QStringList{QStringLiteral("--shard"), QStringLiteral("auto")}
            << QStringList{QStringLiteral("SLURM_JOB_ID=7")}
            << "--shard auto works only in a Slurm job array task (SLURM_ARRAY_TASK_ID is not set).";
        // From 1 to 7 in steps of 1 there would be seven ids, but the count says three. The place
        // of id 3 among them can not be worked out from these numbers, so the run must refuse it.
        QTest::newRow("auto in an array of ids 1,3,7")
            << QStringList{QStringLiteral("--shard"), QStringLiteral("auto")}
            << QStringList{QStringLiteral("SLURM_ARRAY_TASK_ID=3"),
                           QStringLiteral("SLURM_ARRAY_TASK_COUNT=3"),
                           QStringLiteral("SLURM_ARRAY_TASK_MIN=1"), QStringLiteral("SLURM_ARRAY_TASK_MAX=7"),
                           QStringLiteral("SLURM_ARRAY_TASK_STEP=1")}
            << "--shard auto needs an array of evenly spaced task ids, as --array=MIN-MAX[:STEP] makes them.";
        QTest::newRow("--null alone")
            << QStringList{QStringLiteral("--null")} << QStringList{} << "--null goes with --files-from.";
        // The expected text stops before the system's reason, which is left open.
        QTest::newRow("a list that is not there")
            << QStringList{QStringLiteral("--files-from"), QStringLiteral("/nonexistent/list")}
            << QStringList{} << "The file list \"/nonexistent/list\" can not be read: ";
        // a.mp4 is a file, so no folder of that name can be made for the report, not even by root.
        // A test by permissions would not hold for root.
        QTest::newRow("a report that cannot be written")
            << QStringList{QStringLiteral("--report"), QStringLiteral("@/a.mp4/report.jsonl")}
            << QStringList{} << "\"@/a.mp4/report.jsonl\" can not be written: Not a directory";
        QTest::newRow("a log that cannot be written")
            << QStringList{QStringLiteral("--log"), QStringLiteral("@/a.mp4/failed.log")} << QStringList{}
            << "\"@/a.mp4/failed.log\" can not be written: Not a directory";
    }

    void badBatchOptionsStartNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, slurm);
        QFETCH(QString, shown);
        // "@" stands for the work folder, where a file stands in the way of a folder.
        const QString file = CopyClip(FClip, work(QStringLiteral("a.mp4")));
        args.replaceInStrings(QStringLiteral("@"), FWork->path());
        shown.replace(QStringLiteral("@"), FWork->path());
        // The source is a valid clip, so the bad option alone can be the reason that nothing is
        // converted.
        const RunResult result = cli(args << work(QStringLiteral("a.mp4")), {}, slurm);
        // Exit code 2 stands for a run refused before it began; 1 is what the other tests expect
        // when single files fail.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(shown), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("settings out"))));
        // The source itself must be untouched, compared byte by byte with the clip it was copied
        // from.
        QCOMPARE(ReadFile(file), ReadFile(FClip));
    }

    // A list that cannot be taken as it stands starts nothing: "@" stands for the work folder, where
    // a.mp4 and a.mp4junk both exist.
    void listsThatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        // Cut at the NUL, the second line would read "a.mp4", a file that exists. The run would
        // then convert a file the list does not name, so it has to refuse the list.
        QTest::newRow("a NUL inside a line")
            << QByteArray("@/a.mp4junk\n@/a.mp4") + '\0' + QByteArray("junk\n") << QStringList{}
            << "Line 2 of the file list \"@/list\" holds a NUL character; a list of NUL-separated names "
               "needs "
               "--null.";
        // 5000 bytes are over the limit of 4096. The first line is good, and it must not be
        // converted before the second is found to be bad.
        QTest::newRow("a line longer than a path")
            << QByteArray("@/a.mp4\n") + QByteArray(5000, 'a') + '\n'
            << QStringList{} << "Line 2 of the file list \"@/list\" is longer than 4096 bytes.";
        // No separator ends this name, so the limit has to hold for an unfinished last entry as
        // well.
        QTest::newRow("a NUL-separated name longer than a path")
            << QByteArray(5000, 'a') << QStringList{QStringLiteral("--null")}
            << "Line 1 of the file list \"@/list\" is longer than 4096 bytes.";
        // /dev/zero never ends. Read as lines, it is refused at its first NUL, without waiting for
        // a line feed that does not come.
        QTest::newRow("a device of NULs") << QByteArray() << QStringList{QStringLiteral("/dev/zero")}
                                          << "Line 1 of the file list \"/dev/zero\" holds a NUL character";
        // With --null each NUL is a separator and all names are empty, so neither the NUL rule nor
        // the length limit ever applies. The limit on the whole size is what ends the reading.
        QTest::newRow("a device of NULs, NUL-separated")
            << QByteArray() << QStringList{QStringLiteral("/dev/zero"), QStringLiteral("--null")}
            << "The file list \"/dev/zero\" is larger than 256 MiB.";
    }

    void listsThatAreRefused()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        const QString file = CopyClip(FClip, work(QStringLiteral("a.mp4")));
        CopyClip(FClip, work(QStringLiteral("a.mp4junk")));
        // The list is bytes and not text, so the folder goes in as the file system encodes it.
        list.replace('@', QFile::encodeName(FWork->path()));
        shown.replace(QStringLiteral("@"), FWork->path());
        QVERIFY(WriteFile(work(QStringLiteral("list")), list));
        QStringList given{QStringLiteral("--files-from")};
        // A row whose arguments begin with a path brings its own list, such as /dev/zero. For the
        // other rows the file written above is put in as the value of --files-from, ahead of any
        // option like --null.
        if (args.isEmpty() || args.front().startsWith(QStringLiteral("--")))
            given << work(QStringLiteral("list"));
        const RunResult result = cli(given + args);
        QCOMPARE(result.exitCode, 2);
        // The message must be the first thing on the error output, with nothing told before it.
        QVERIFY2(result.err.startsWith(shown), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("settings out"))));
    }

    // A list written on Windows ends its names with a carriage return, which belongs to the name:
    // the line that tells why the file was not found shows it.
    void aCarriageReturnOfAListIsShown()
    {
        const QString source = CopyClip(FClip, work(QStringLiteral("a.mkv")));
        // a.mkv exists but "a.mkv" followed by a carriage return does not, so the run fails on
        // that one file with exit code 1 and does not refuse the list.
        QVERIFY(WriteFile(work(QStringLiteral("list")), "a.mkv\r\n"));
        const RunResult result = cli({QStringLiteral("--files-from"), work(QStringLiteral("list"))});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.startsWith(QStringLiteral("1. ") + source + QStringLiteral("\\r: ")),
                 qPrintable(result.out));
        // A raw carriage return would send a terminal's cursor back to the start of the line and
        // hide the cause; it must appear as a backslash and an r.
        QVERIFY(!result.out.contains(u'\r'));
    }

    // A report or log that is a named pipe whose reader holds it open and reads nothing: once the
    // pipe is full the run can write no more, and an interrupt still ends it.
    void aPipeNobodyReadsDoesNotHoldAnInterruptedRun_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("report") << "--report";
        QTest::newRow("log") << "--log";
    }

    void aPipeNobodyReadsDoesNotHoldAnInterruptedRun()
    {
        QFETCH(QString, option);
        const QString pipe = work(QStringLiteral("pipe"));
        // The pipe takes the place of the file, so the option's value is an ordinary path to the
        // program.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // Opened without blocking, the reading end does not wait for a writer. With a reader
        // present, the program's own opening for writing does not wait either.
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        // The checks below can return early, and the descriptor is then closed as well.
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        // The smallest pipe, 4096 bytes, fills after a few files rather than after the usual 64
        // KiB.
        QVERIFY(::fcntl(reader, F_SETPIPE_SZ, 4096) > 0);
        QStringList sources;
        // Broken files cost almost no time, and 40 of them write more than the pipe can hold,
        // whether to the report or to the log.
        for (int i = 0; i < 40; ++i) { // each fails at once, with a line and its ffmpeg output
            sources << work(QStringLiteral("bad%1.m2t").arg(i));
            QVERIFY(WriteFile(sources.last(), "this is no video"));
        }
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(Cli, QStringList{QStringLiteral("--settings"), FSettings, option, pipe} + sources);
        QVERIFY(process.waitForStarted());
        // Asks how many bytes wait in the pipe without taking any out; reading them would make
        // room and let the run go on.
        const auto waiting = [reader] {
            int bytes = 0;
            return ::ioctl(reader, FIONREAD, &bytes) == 0 ? bytes : -1;
        };
        // Half full, then the program stops telling of further files: the next line or output found
        // no room.
        QTRY_VERIFY_WITH_TIMEOUT(waiting() > 2048, 60000);
        QByteArray told;
        // Collects output until 2 s pass without any. The timer starts in the first round and
        // again with each new piece, so a slow but moving run is not mistaken for a blocked one.
        for (QElapsedTimer quiet; !quiet.isValid() || !quiet.hasExpired(2000);) {
            if (!quiet.isValid())
                quiet.start();
            process.waitForReadyRead(100);
            if (const QByteArray more = process.readAllStandardOutput(); !more.isEmpty()) {
                told += more;
                quiet.restart();
            }
        }
        // Fewer lines than sources, with the process still alive, shows that the run is held up by
        // the pipe and has not simply finished.
        QVERIFY(told.count('\n') < sources.size());
        QVERIFY(process.state() == QProcess::Running);
        ::kill(pid_t(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(20000);
        // Ends a process that did not react before the check reports it, so a failing test leaves
        // no program behind.
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY(ended);
        // A normal exit shows that the program handled the signal and ended by its own path
        // instead of being cut off by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
    }

    void theLogIsMadeByTheFirstFailure()
    {
        // The folder "logs" does not exist yet either, so the program has to make it along with
        // the file.
        const QString log = work(QStringLiteral("logs/failed.log"));
        const QString good = CopyClip(FClip, work(QStringLiteral("good.mkv")));
        RunResult result = cli({QStringLiteral("--log"), log, good});
        QCOMPARE(result.exitCode, 0);
        // A run without failures leaves no empty log behind: the file's existence alone tells that
        // something failed.
        QVERIFY(!QFileInfo::exists(log));
        const QString bad = work(QStringLiteral("bad.m2t"));
        QVERIFY(WriteFile(bad, "this is no video"));
        result = cli({QStringLiteral("--log"), log, good, bad});
        QCOMPARE(result.exitCode, 1);
        // The good file comes first in the run, yet the log opens with the bad one: successful
        // files leave nothing in it.
        QVERIFY(QString::fromUtf8(ReadFile(log)).startsWith(QStringLiteral("ffmpeg output: ") + bad));
    }

    // Which files a run takes, and in what order: the arguments, then the list, then its share.
    void theListAndItsShare_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("slurm");
        QTest::addColumn<QStringList>("expected"); // below the work folder
        // The empty line in the middle must not become a file, and the blank in "c d.mkv" belongs
        // to the name.
        const QByteArray lines = "b.mkv\n\nc d.mkv\n";
        QTest::newRow("lines of a file, after the arguments")
            << QStringList{QStringLiteral("a.mkv"), QStringLiteral("--files-from"), QStringLiteral("list")}
            << lines << QStringList{} << Names({"a.mkv", "b.mkv", "c d.mkv"});
        QTest::newRow("lines of standard input")
            << QStringList{QStringLiteral("--files-from"), QStringLiteral("-")} << lines << QStringList{}
            << Names({"b.mkv", "c d.mkv"});
        // The length is given because the bytes contain NULs: 7 for the first name, 2 NULs, 5 for
        // the second name and a last NUL make 15. The pair of NULs holds an empty name, which is
        // passed over.
        QTest::newRow("NUL-separated, a line feed inside a name")
            << QStringList{QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--null")}
            << QByteArray("b\nc.mkv\0\0d.mkv\0", 15) << QStringList{} << Names({"b\nc.mkv", "d.mkv"});
        // Arguments and list are counted as one: a, b, c, d have the places 0 to 3, and share 1 of
        // 2 takes places 1 and 3, which are b and d.
        QTest::newRow("a share of the whole list")
            << QStringList{QStringLiteral("a.mkv"), QStringLiteral("--files-from"), QStringLiteral("-"),
                           QStringLiteral("--shard"), QStringLiteral("1/2")}
            << QByteArray("b.mkv\nc.mkv\nd.mkv\n") << QStringList{} << Names({"b.mkv", "d.mkv"});
        // Ids 1, 3, 5 are the shares 0, 1, 2, so id 5 gives (5 - 1) / 2 = 2 of 3. Of the places 0
        // to 6 it takes 2 and 5: c and f.
        QTest::newRow("the share of an array task, ids 1, 3, 5")
            << QStringList{QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--shard"),
                           QStringLiteral("auto")}
            << QByteArray("a.mkv\nb.mkv\nc.mkv\nd.mkv\ne.mkv\nf.mkv\ng.mkv\n")
            << QStringList{QStringLiteral("SLURM_ARRAY_TASK_ID=5"),
                           QStringLiteral("SLURM_ARRAY_TASK_COUNT=3"),
                           QStringLiteral("SLURM_ARRAY_TASK_MIN=1"), QStringLiteral("SLURM_ARRAY_TASK_MAX=5"),
                           QStringLiteral("SLURM_ARRAY_TASK_STEP=2")}
            << Names({"c.mkv", "f.mkv"});
        // With one file, the share at place 3 has nothing to do. That is a success, since an array
        // may well have more tasks than the list has files.
        QTest::newRow("an empty share")
            << QStringList{QStringLiteral("a.mkv"), QStringLiteral("--shard"), QStringLiteral("3/4")}
            << QByteArray() << QStringList{} << QStringList{};
    }

    void theListAndItsShare()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, slurm);
        QFETCH(QStringList, expected);
        // The same bytes are put in a file and on standard input; the row's arguments decide which
        // of them is read.
        QVERIFY(WriteFile(work(QStringLiteral("list")), input));
        // Names relative to the caller's folder (the work folder), as in a list that find . makes.
        const RunResult result = cli(QStringList{QStringLiteral("--dry-run")} + args, input, slurm);
        QCOMPARE(result.exitCode, 0);
        QStringList sources;
        // Names are given relative to the work folder, but the dry run has to print them as full
        // paths.
        for (const QString& name : expected)
            sources << work(name);
        QVERIFY2(drySources(result.out, sources), qPrintable(result.out));
    }

    void theOutputPlaceLeavesTheSettingsAlone()
    {
        // None of these files exists: the dry run has to work out the output names from the paths
        // alone.
        const QStringList sources{work(QStringLiteral("in/cam1/a.mkv")), work(QStringLiteral("in/b.mkv")),
                                  work(QStringLiteral("elsewhere/c.mkv")),
                                  work(QStringLiteral("input/d.mkv"))};
        // The folder is given in a roundabout form with a slash at the end; it has to be brought
        // to its plain form before sources are compared with it.
        const RunResult result =
            cli(QStringList{QStringLiteral("--dry-run"), QStringLiteral("--output-dir"),
                            work(QStringLiteral("out")), QStringLiteral("--keep-folders"),
                            work(QStringLiteral("in/../in/"))} +
                sources);
        // Two sources lie outside the folder, which makes the whole run count as failed although
        // the other two have their lines.
        QCOMPARE(result.exitCode, 1);
        const QString outside =
            QStringLiteral(": The source file is not inside ") + work(QStringLiteral("in"));
        const QStringList lines = result.out.split(u'\n');
        QVERIFY(lines.contains(QStringLiteral("1. ") + sources.at(0) + QStringLiteral(" -> ") +
                               work(QStringLiteral("out/cam1/a.mp4"))));
        QVERIFY(lines.contains(QStringLiteral("2. ") + sources.at(1) + QStringLiteral(" -> ") +
                               work(QStringLiteral("out/b.mp4"))));
        QVERIFY(lines.contains(QStringLiteral("3. ") + sources.at(2) + outside));
        QVERIFY(
            lines.contains(QStringLiteral("4. ") + sources.at(3) + outside)); // a name that only begins alike
        // Telling where outputs would go must not make the folder.
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out"))));

        // Read back from the disk with a store of its own: --output-dir counts for that run and
        // must not be saved into the user's settings.
        TDbFile store;
        ConfigureSettingsStore(store);
        store.SetFileName(FSettings);
        store.Load();
        QCOMPARE(store.CollectionByName(QStringLiteral("Options"))
                     ->GetRecord(QStringLiteral("Options"))
                     .member(QStringLiteral("OutputDir"))
                     .asString(),
                 work(QStringLiteral("settings out")));
    }

    void failedFilesAreReportedAndLogged()
    {
        QVERIFY(QDir().mkpath(work(QStringLiteral("in"))));
        const QString good = CopyClip(FClip, work(QStringLiteral("in/good.mkv")));
        const QString bad = work(QStringLiteral("in/bad.m2t"));
        QVERIFY(WriteFile(bad, "this is no video"));
        const QString outside = CopyClip(FClip, work(QStringLiteral("outside.mkv")));
        // The three sources meet three ends: one is converted, one fails in ffmpeg, and one is
        // refused before ffmpeg because it lies outside the kept folder.
        const RunResult result =
            cli({QStringLiteral("--output-dir"), work(QStringLiteral("out")),
                 QStringLiteral("--keep-folders"), work(QStringLiteral("in")), QStringLiteral("--report"),
                 work(QStringLiteral("reports/%h-%a%%.jsonl")), QStringLiteral("--log"),
                 work(QStringLiteral("failed.log")), good, bad, outside});
        QCOMPARE(result.exitCode, 1);
        // Shows how the report's name is filled in: %h becomes the host name, %a is empty because
        // the run has no share or array task, and %% becomes one percent sign.
        const QString reportPath =
            work(QStringLiteral("reports/") + QSysInfo::machineHostName() + QStringLiteral("-%.jsonl"));
        const QList<QJsonObject> lines = ReadReports({reportPath});
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).value(QStringLiteral("result")).toString(), QStringLiteral("done"));
        QCOMPARE(lines.at(1).value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        // A file that ffmpeg failed on still reports the output it was meant to have.
        QCOMPARE(lines.at(1).value(QStringLiteral("output")).toString(), work(QStringLiteral("out/bad.mp4")));
        // The text is not fixed here, but it must not be empty, and the same words must appear on
        // the file's line of the standard output.
        const QString badError = lines.at(1).value(QStringLiteral("error")).toString();
        QVERIFY(!badError.isEmpty());
        QVERIFY2(result.out.contains(QStringLiteral("2. ") + bad + QStringLiteral(": ") + badError + u'\n'),
                 qPrintable(result.out));
        QCOMPARE(lines.at(2).value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        // For a source outside the folder no output place can be worked out, so the field is
        // empty.
        QCOMPARE(lines.at(2).value(QStringLiteral("output")).toString(), QString());
        QCOMPARE(lines.at(2).value(QStringLiteral("error")).toString(),
                 QStringLiteral("The source file is not inside ") + work(QStringLiteral("in")));
        // Looked at by key, since an empty value would read the same as no value: outside a Slurm
        // job the field must be left out.
        QVERIFY(!lines.at(0).contains(QStringLiteral("slurm_job")));

        // Only the file that ffmpeg failed on has its output there, whole.
        const QString log = QString::fromUtf8(ReadFile(work(QStringLiteral("failed.log"))));
        QVERIFY2(log.startsWith(QStringLiteral("ffmpeg output: ") + bad + u'\n'), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Invalid data found when processing input")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("ffmpeg version")));
        QVERIFY(!log.contains(good));
        QVERIFY(!log.contains(outside));
    }

    void anInterruptedFileIsReportedCancelled()
    {
        TDbFile store;
        JsonValue slow = FastSettings(work(QStringLiteral("settings out")));
        // At playing speed the long clip is surely still being converted when the signal arrives.
        slow.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
        OpenStore(store, FWork->path(), slow);
        const QString source = CopyClip(FLong, work(QStringLiteral("long.mkv")));
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(Cli, {QStringLiteral("--settings"), FSettings, QStringLiteral("--report"),
                            work(QStringLiteral("report.jsonl")), source,
                            CopyClip(FClip, work(QStringLiteral("next.mkv")))});
        QVERIFY(process.waitForStarted());
        // Bytes in the output show that ffmpeg has begun. A signal sent sooner could meet the
        // program before its first file, and the checks of the times below would not hold.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(work(QStringLiteral("settings out/long.mp4"))).size() > 0, 30000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(30000));
        // An interrupted run ends by itself with code 1 and writes its report lines first; it may
        // not just vanish.
        QCOMPARE(process.exitCode(), 1);
        const QList<QJsonObject> lines = ReadReports({work(QStringLiteral("report.jsonl"))});
        QCOMPARE(lines.size(), 2); // the file that never started too
        QCOMPARE(lines.at(0).value(QStringLiteral("source")).toString(), source);
        QCOMPARE(lines.at(1).value(QStringLiteral("source")).toString(), work(QStringLiteral("next.mkv")));
        for (const QJsonObject& line : lines) {
            QCOMPARE(line.value(QStringLiteral("result")).toString(), QStringLiteral("cancelled"));
            QCOMPARE(line.value(QStringLiteral("error")).toString(), QStringLiteral("Encode canceled"));
            checkTimes(line);
        }
        // The pass under way ran for a while; the file after it never started.
        QVERIFY(lines.at(0).value(QStringLiteral("started")).toString() <
                lines.at(0).value(QStringLiteral("finished")).toString());
        // A file that never started carries the same moment twice and 0 seconds, which tells it
        // apart from one stopped under way.
        QCOMPARE(lines.at(1).value(QStringLiteral("started")), lines.at(1).value(QStringLiteral("finished")));
        QCOMPARE(lines.at(1).value(QStringLiteral("seconds")).toDouble(), 0.0);
    }

    // The parts of one long file, at once in one program: one output as long as the source, with
    // its frames, no frame lost or doubled at a seam, and nothing else left.
    void oneLongFileConvertedAsParts()
    {
        useConstantQuality();
        const QString source = CopyClip(FSplitClip, work(QStringLiteral("long.mkv")));
        // 60 s in parts of 10 s make six parts, of which up to four are converted at once, so
        // parts can finish out of order and must still be joined in order.
        const RunResult result =
            cli({QStringLiteral("--split"), QStringLiteral("10"), QStringLiteral("--jobs"),
                 QStringLiteral("4"), QStringLiteral("--output-dir"), work(QStringLiteral("out")), source});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        const QString output = work(QStringLiteral("out/long.mp4"));
        // The line for the whole file comes last, after the lines of the parts.
        QVERIFY2(result.out.endsWith(QStringLiteral("1. %1 -> %2\n").arg(source, output)),
                 qPrintable(result.out));
        QCOMPARE(result.out.count(QStringLiteral(".parts/part-")), 6);
        const std::optional<TVideoPackets> packets = TVideoPackets::Read(output);
        QVERIFY(packets);
        QCOMPARE(packets->Times.size(), qsizetype(1500));
        // One frame lasts 0.04 s, so 0.05 s allows for a rounding of one frame but not for two.
        QVERIFY2(qAbs(ProbeSeconds(output) - 60) < 0.05, qPrintable(QString::number(ProbeSeconds(output))));
        QCOMPARE(FolderEntries(work(QStringLiteral("out"))), QStringList{QStringLiteral("long.mp4")});
        // Hidden folders are listed too, so a folder of parts left behind under a dotted name
        // would show.
        QCOMPARE(
            QDir(work(QStringLiteral("out"))).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());

        const QList<double> ssim = FrameSsim(output, source, work(QStringLiteral("ssim.log")));
        // One value for every frame: this also makes the indexes below valid and the division by
        // the size sound.
        QCOMPARE(ssim.size(), qsizetype(1500));
        const double average = std::accumulate(ssim.begin(), ssim.end(), 0.0) / double(ssim.size());
        // Seams lie at frames 250, 500, 750, 1000 and 1250. Two frames on each side are compared
        // with the average: a lost or doubled frame would set the drawn number and the moving
        // picture off against the source and pull the value down.
        for (int seam = 250; seam < 1500; seam += 250)
            for (int frame = seam - 2; frame < seam + 2; ++frame)
                QVERIFY2(qAbs(ssim.at(frame) - average) <= 0.01,
                         qPrintable(QStringLiteral("frame %1: SSIM %2, average %3")
                                        .arg(frame)
                                        .arg(ssim.at(frame))
                                        .arg(average)));
    }

    // Four programs under GNU parallel over a list of one long file: they share out its six parts,
    // each converted once; the one that ends the last part joins, the others say so and end well.
    void fourProgramsShareTheParts()
    {
        useConstantQuality();
        const QString source = CopyClip(FSplitClip, work(QStringLiteral("long.mkv")));
        QVERIFY(WriteFile(work(QStringLiteral("list")), source.toUtf8() + '\n'));
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        QVERIFY2(!parallel.isEmpty(), "GNU parallel is not installed");
        // parallel puts 0 to 3 in place of {} and runs four programs at once, each with its own
        // share and report. "--halt never" lets the others go on when one fails, and the exit
        // status is 0 only when all succeeded.
        const RunResult result = RunProgram(parallel,
                                            {QStringLiteral("--will-cite"),
                                             QStringLiteral("--halt"),
                                             QStringLiteral("never"),
                                             QStringLiteral("-j4"),
                                             Cli,
                                             QStringLiteral("--settings"),
                                             FSettings,
                                             QStringLiteral("--files-from"),
                                             work(QStringLiteral("list")),
                                             QStringLiteral("--output-dir"),
                                             work(QStringLiteral("out")),
                                             QStringLiteral("--split"),
                                             QStringLiteral("10"),
                                             QStringLiteral("--shard"),
                                             QStringLiteral("{}/4"),
                                             QStringLiteral("--report"),
                                             work(QStringLiteral("report-{}.jsonl")),
                                             QStringLiteral(":::"),
                                             QStringLiteral("0"),
                                             QStringLiteral("1"),
                                             QStringLiteral("2"),
                                             QStringLiteral("3")},
                                            environment());
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        const QString output = work(QStringLiteral("out/long.mp4"));
        // The line for the joined file may appear once in the output of all four programs
        // together.
        QCOMPARE(result.out.count(QStringLiteral("-> %1\n").arg(output)), 1);
        QCOMPARE(result.out.count(QStringLiteral("parts done, join left to another program")), 3);
        checkParts(reportsIn(FWork->path(), QStringLiteral("report-*.jsonl")), {1, 2, 3, 4, 5, 6}, output);
        checkWholeSplitOutput(output);
    }

    // One of four programs killed while it converts a part: the others end their parts and leave
    // the join; the same program run again redoes only its own parts and joins.
    void aKilledProgramsPartsAreRedoneAndJoined()
    {
        useConstantQuality();
        const QString source = CopyClip(FSplitClip, work(QStringLiteral("long.mkv")));
        // Used for the first run and for the repetition, so that both have the same share, report
        // and options. With one job the order of the parts inside a program is fixed.
        const auto args = [&](int shard) {
            return QStringList{QStringLiteral("--settings"),
                               FSettings,
                               QStringLiteral("--output-dir"),
                               work(QStringLiteral("out")),
                               QStringLiteral("--split"),
                               QStringLiteral("10"),
                               QStringLiteral("--jobs"),
                               QStringLiteral("1"),
                               QStringLiteral("--skip-done"),
                               QStringLiteral("--shard"),
                               QStringLiteral("%1/4").arg(shard),
                               QStringLiteral("--report"),
                               work(QStringLiteral("report-%1.jsonl").arg(shard)),
                               source};
        };
        std::array<QProcess, 4> programs;
        for (int shard = 0; shard < 4; ++shard) {
            programs[size_t(shard)].setProcessEnvironment(environment());
            // All four run at once. They are started directly and not through parallel, because
            // the test needs the process id of the one to be killed.
            programs[size_t(shard)].start(Cli, args(shard));
        }
        // Program 1 has parts 2 and 6, one at a time: killed with its ffmpeg during part 2.
        const QString part2 = TSplitRun::PartsFolderFor(work(QStringLiteral("out/long.mp4"))) +
                              QStringLiteral("/part-0002.mp4");
        // A file with content shows that part 2 is under way, which is the moment the test needs.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part2).size() > 0, 60000);
        // Taken before the kill: once the program is dead, its ffmpeg gets another parent and
        // could no longer be found through it.
        const QList<qint64> children = ProcessTestKit::ChildProcessIds(programs[1].processId());
        ::kill(pid_t(programs[1].processId()), SIGKILL);
        // ffmpeg would otherwise run on without its program and might finish part 2, and then
        // there would be nothing broken to redo.
        for (const qint64 child : children)
            ::kill(pid_t(child), SIGKILL);
        QString out;
        // The others must end well even though parts are missing: a join left open is no failure
        // of theirs.
        for (int shard : {0, 2, 3}) {
            QVERIFY(programs[size_t(shard)].waitForFinished(120000));
            QCOMPARE(programs[size_t(shard)].exitCode(), 0);
            out += QString::fromUtf8(programs[size_t(shard)].readAllStandardOutput());
        }
        // Collects the killed program before its command is run again on the same files.
        programs[1].waitForFinished();
        QCOMPARE(out.count(QStringLiteral("parts done, join left to another program")), 3);
        QVERIFY(!QFileInfo::exists(work(QStringLiteral("out/long.mp4"))));

        // The first run may have written lines already; without them the report shows what the
        // repetition alone did.
        QFile::remove(work(QStringLiteral("report-1.jsonl")));
        const RunResult again = RunProgram(Cli, args(1), environment());
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        // Share 1 of 4 holds parts 2 and 6, the places 1 and 5 counted from 0. Other parts among
        // the lines would mean that finished work was redone.
        checkParts({work(QStringLiteral("report-1.jsonl"))}, {2, 6}, work(QStringLiteral("out/long.mp4")));
        checkWholeSplitOutput(work(QStringLiteral("out/long.mp4")));
    }

    // Four programs on one machine, each taking its share of one list, as GNU parallel starts them;
    // then again after outputs went missing or broken, this time all reporting into one file.
    void parallelProgramsShareTheList()
    {
        makeBatch();
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        QVERIFY2(!parallel.isEmpty(), "GNU parallel is not installed");
        // The two rounds differ only in where they report. {} is replaced by parallel with the
        // share number, while %a in a report name is left to the program.
        const auto round = [&](const QString& report) {
            return RunProgram(
                parallel,
                QStringList{QStringLiteral("--will-cite"), QStringLiteral("--halt"), QStringLiteral("never"),
                            QStringLiteral("-j4"), Cli, QStringLiteral("--settings"), FSettings} +
                    batchOptions() +
                    QStringList{QStringLiteral("--shard"), QStringLiteral("{}/4"), QStringLiteral("--report"),
                                report, QStringLiteral(":::"), QStringLiteral("0"), QStringLiteral("1"),
                                QStringLiteral("2"), QStringLiteral("3")},
                environment());
        };
        // With %a each program has a file of its own, named by its share: report-0.jsonl to
        // report-3.jsonl.
        RunResult result = round(work(QStringLiteral("out/report-%a.jsonl")));
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        const QStringList reports = reportsIn(work(QStringLiteral("out")), QStringLiteral("report-*.jsonl"));
        QCOMPARE(reports.size(), 4);
        checkRound(reports, [](const QString&) { return QStringLiteral("done"); });
        for (int shard = 0; shard < 4; ++shard) { // each took the files at its places of the list
            for (const QJsonObject& line :
                 ReadReports({work(QStringLiteral("out/report-%1.jsonl").arg(shard))}))
                QCOMPARE(FSources.indexOf(line.value(QStringLiteral("source")).toString()) % 4, shard);
        }

        // Must come after the first round's checks, since those measure all outputs.
        const QStringList broken = breakThree();
        // One name without %a: four programs append to the same file at once, and a line torn or
        // mixed with another would fail in ReadReports or in the count.
        result = round(work(QStringLiteral("all.jsonl")));
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        checkRound({work(QStringLiteral("all.jsonl"))}, [&](const QString& source) {
            return broken.contains(source) ? QStringLiteral("done") : QStringLiteral("skipped");
        });
    }

    // The contributed batch script as the tasks of a job array on a cluster of one node, as the
    // README's recipe runs it on a fresh machine: the shared settings made by --init-settings first.
    void slurmArrayConvertsWhatIsMissing()
    {
        if (::geteuid() != 0)
            QSKIP("The one-node Slurm cluster needs root: slurmd starts every job as the user who submitted "
                  "it.");
        makeBatch();
        QVERIFY(makeClusterFolder());
        // Made after the batch and destroyed on leaving the test, so the daemons are stopped
        // before cleanup removes the folder they work in.
        OneNodeSlurm cluster(work(QStringLiteral("slurm")));
        const QString failure = cluster.Start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The settings come from the program itself, not from the test's store, so the script is
        // tried with the defaults a new user gets.
        const QString shared = work(QStringLiteral("shared/settings.TaviencConfig"));
        QVERIFY(QDir().mkpath(QFileInfo(shared).path()));
        const RunResult init =
            RunProgram(Cli, {QStringLiteral("--init-settings"), shared}, environment(), {}, FWork->path());
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));

        QProcessEnvironment submitter = environment();
        // sbatch hands its environment on to the tasks, which is how the script learns which
        // program to run.
        submitter.insert(QStringLiteral("TAVIENCODER_CLI"), Cli);
        // What stands before the script is for sbatch, with %A_%a as array job id and task id in
        // the output's name; what follows goes to the script: the list, the output folder and
        // further options for the program.
        const QStringList args{QStringLiteral("--array=0-3"),
                               QStringLiteral("--output=") + work(QStringLiteral("slurm/task-%A_%a.out")),
                               ArrayScript,
                               work(QStringLiteral("list")),
                               work(QStringLiteral("out")),
                               QStringLiteral("--settings"),
                               shared,
                               QStringLiteral("--keep-folders"),
                               work(QStringLiteral("in"))};
        // Gathers what the tasks printed, as the explanation when a job did not end properly.
        const auto tasksOutput = [&] {
            QString text;
            for (const QString& path : reportsIn(work(QStringLiteral("slurm")), QStringLiteral("task-*.out")))
                text += QString::fromUtf8(ReadFile(path));
            return text;
        };
        // Every task of the job ended with exit status 0.
        const auto checkJob = [&](const QString& job) {
            QVERIFY2(!job.isEmpty(), qPrintable(tasksOutput()));
            // scontrol can still be asked about a job that has just left the queue, because the
            // controller keeps finished jobs for a while. It prints one record for each of the
            // four tasks.
            const QString shown =
                cluster
                    .Command(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("job"), job})
                    .out;
            QCOMPARE(shown.count(QStringLiteral("JobState=COMPLETED")), 4);
            // The blank in front keeps longer field names that end in the same letters, such as
            // DerivedExitCode, from being counted.
            QCOMPARE(shown.count(QStringLiteral(" ExitCode=0:0")), 4);
        };

        const QString first = cluster.SubmitAndWait(args, submitter);
        checkJob(first);
        const QStringList reports = reportsIn(work(QStringLiteral("out")), QStringLiteral("report-*.jsonl"));
        QCOMPARE(reports.size(), 4);
        // The id sbatch gave is demanded in every line: tasks have job ids of their own, but the
        // reports must name the array's, which ties the lines of one submission together.
        checkRound(
            reports, [](const QString&) { return QStringLiteral("done"); }, first);

        const QStringList broken = breakThree();
        // Old reports would add their eight lines to those of the second job and spoil the count.
        for (const QString& report : reports)
            QVERIFY(QFile::remove(report));
        // The same command again, as a user would repeat it; what is left to do must be found from
        // the outputs alone.
        const QString second = cluster.SubmitAndWait(args, submitter);
        checkJob(second);
        checkRound(
            reportsIn(work(QStringLiteral("out")), QStringLiteral("report-*.jsonl")),
            [&](const QString& source) {
                return broken.contains(source) ? QStringLiteral("done") : QStringLiteral("skipped");
            },
            second);
    }

    // The contributed batch script with four array tasks over a list of one long file, --split
    // passed through: the tasks share out its parts, and one whole output comes of it.
    void slurmArraySplitsOneFile()
    {
        if (::geteuid() != 0)
            QSKIP("The one-node Slurm cluster needs root: slurmd starts every job as the user who submitted "
                  "it.");
        // Changes the store behind FSettings, which this test passes to the tasks in place of
        // settings made by --init-settings.
        useConstantQuality();
        const QString source = CopyClip(FSplitClip, work(QStringLiteral("long.mkv")));
        QVERIFY(WriteFile(work(QStringLiteral("list")), source.toUtf8() + '\n'));
        QVERIFY(makeClusterFolder());
        OneNodeSlurm cluster(work(QStringLiteral("slurm")));
        const QString failure = cluster.Start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QProcessEnvironment submitter = environment();
        submitter.insert(QStringLiteral("TAVIENCODER_CLI"), Cli);
        // --split stands among the script's further arguments. The list has one file, so the four
        // tasks must divide parts and not files.
        const QString job = cluster.SubmitAndWait(
            {QStringLiteral("--array=0-3"),
             QStringLiteral("--output=") + work(QStringLiteral("slurm/task-%A_%a.out")), ArrayScript,
             work(QStringLiteral("list")), work(QStringLiteral("out")), QStringLiteral("--settings"),
             FSettings, QStringLiteral("--split"), QStringLiteral("10")},
            submitter);
        QVERIFY(!job.isEmpty());
        const QString shown =
            cluster.Command(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("job"), job})
                .out;
        // The three tasks that leave the join to another must end with 0 too, or Slurm would show
        // them as failed.
        QCOMPARE(shown.count(QStringLiteral(" ExitCode=0:0")), 4);
        const QString output = work(QStringLiteral("out/long.mp4"));
        // Read before the reports are removed below; the removal in turn has to come before the
        // check that the output is alone in its folder.
        checkParts(reportsIn(work(QStringLiteral("out")), QStringLiteral("report-*.jsonl")),
                   {1, 2, 3, 4, 5, 6}, output);
        // The reports lie beside the output.
        for (const QString& report : reportsIn(work(QStringLiteral("out")), QStringLiteral("report-*.jsonl")))
            QVERIFY(QFile::remove(report));
        checkWholeSplitOutput(output);
    }
};

// No window is opened here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestManyMachines)
#include "test_many_machines.moc"
