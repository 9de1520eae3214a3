// TffmpegEncoder: progress texts, success rule and volume measurement, with real ffmpeg on clips
// made here, and with scripts that print ffmpeg-like output for the cases real ffmpeg does not
// produce on demand (no duration, progress beyond the duration, a maximum equal to the mean).

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/IDebugLogSink.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/settings/OptionDefaults.h"
#include "platform/CommandLine.h"
#include "tests/ProcessTestKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ProcessTestKit;

namespace {

// The tests built on real encodes use this fixed path rather than a search of PATH. initTestCase
// checks it first, so a machine without it fails there and not in every test.
const QString Ffmpeg = QStringLiteral("/usr/bin/ffmpeg");

// The ffmpeg processes this test has started (children of this process), zombies left out.
QList<qint64> ffmpegChildren()
{
    QList<qint64> pids;
    for (const qint64 pid : ChildProcessIds()) {
        // The kernel keeps the program name in comm followed by a newline, hence the trim below. A
        // process that ends between the listing and this open has no such file any more and is
        // simply left out. A script run through its #! line is named after the script, so the
        // fakes called "ffmpeg" count here too.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ffmpeg" && ProcState(pid) != 'Z')
            pids.append(pid);
    }
    return pids;
}

// Prepares material for the tests and does not go through the encoder under test. Standard input
// is the null device so that ffmpeg cannot wait for a key, and -y keeps it from asking before it
// overwrites a file.
void runFfmpeg(const QStringList& args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Ffmpeg, QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                      QStringLiteral("error"), QStringLiteral("-y")} +
                              args);
    // waitForFinished is also false when the program did not start. qFatal ends the whole run, as
    // a QVERIFY in a helper would only leave the helper and let the test go on without its clip.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("ffmpeg failed: %s", process.readAllStandardError().constData());
}

// The encoder takes its arguments as one command line, so a path with spaces has to stand in
// quotes to stay one argument. The path must not contain a double quote itself, since nothing is
// escaped here.
QString quoted(const QString& path)
{
    return u'"' + path + u'"';
}

// A log window of the program, as far as the encoder sees it. The real one is a widget of app/,
// which the engine's tests cannot build; this sink keeps the lines in plain objects instead.
class RecordingSink : public IDebugLogSink
{
public:
    // One entry per window opened. The lines are kept apart from the window object, so they can
    // still be compared after the window has gone.
    struct Log
    {
        // Turns null by itself when the object is deleted, whether by CloseDebugLog or by the test
        // playing the user, and so tells whether the window is still open.
        QPointer<QObject> window;
        QString caption;
        QStringList lines;
    };
    // Entries are only added, so the index is the order of opening: at(1) is the second window
    // even after the first has been closed.
    QList<Log> logs;
    // Counts closings asked for through the interface. A window the test deletes itself is not
    // counted, which lets logWindow tell the two apart.
    int closed = 0;

    // The object has no parent, so it lives until CloseDebugLog, the test or the sink's destructor
    // deletes it. The encoder gets a plain pointer to it.
    QObject* OpenDebugLog(const QString& caption) override
    {
        auto* window = new QObject;
        logs.append({window, caption, {}});
        return window;
    }
    // Text with several lines becomes several entries, and a closing newline gives an empty one:
    // "a\nb\n" is stored as "a", "b" and "". The entry is found by its window, so lines for one
    // log do not reach another that is open.
    void AddDebugLines(QObject* log, const QString& lines) override
    {
        for (Log& entry : logs) {
            if (entry.window == log)
                entry.lines += lines.split(u'\n');
        }
    }
    // Deleting the object clears the QPointer in its entry, while the entry and its lines stay for
    // the test to look at.
    void CloseDebugLog(QObject* log) override
    {
        ++closed;
        delete log;
    }
    // Windows already closed have a null pointer here, and deleting null does nothing, so only
    // those still open are freed.
    ~RecordingSink()
    {
        for (Log& entry : logs)
            delete entry.window.data();
    }
};

// What one call of DoEncode led to. `starts` counts the processes started, not the passes: 2 means
// that the first attempt failed and was repeated, 0 that the program could not be started.
struct Pass
{
    TExtenalAppExecuteResult result = E_Error;
    QStringList messages;
    int starts = 0;
};

// Runs one pass to its end and collects its signals. The spies are connected before DoEncode, so
// messages sent while it is still starting are caught too. An unexpected refusal or a pass that
// hangs ends the test program, so callers can rely on a complete Pass.
Pass runPass(TffmpegEncoder& encoder, const QString& args, bool volumeDetect, int timeoutMs = 120000,
             const TOutputCheck& check = {})
{
    QSignalSpy started(&encoder, &TExtenalAppExecute::OnStartEvent);
    QSignalSpy messages(&encoder, &TExtenalAppExecute::OnMsgEvent);
    QSignalSpy stopped(&encoder, &TExtenalAppExecute::OnStopEvent);
    if (!encoder.DoEncode(args, volumeDetect, check))
        qFatal("pass refused");
    // wait() runs the event loop, which the encoder needs for its work, and returns on a stop
    // signal sent after this call. The encoder therefore has to report the end from the event loop
    // and not from inside DoEncode, even when the program is missing.
    if (!stopped.wait(timeoutMs))
        qFatal("pass did not end");
    Pass pass;
    pass.result = stopped.at(0).at(0).value<TExtenalAppExecuteResult>();
    for (const QList<QVariant>& message : messages)
        pass.messages.append(message.at(0).toString());
    pass.starts = int(started.size());
    return pass;
}

} // namespace

// QtTest runs the private slots in the order they are declared: initTestCase once before the
// others, and cleanup after each test function and each data row. A slot ending in _data only
// fills the table for its namesake. The clips made at the start are shared and only read, while
// each test writes its results under names of its own in the same temporary folder.
class TestFfmpegEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void encodingPass();
    void measuringPass();
    void outputCheck_data();
    void outputCheck();
    void outputFileRead_data();
    void outputFileRead();
    void lengthVerdict_data();
    void lengthVerdict();
    void aTrimStartBeyondTheSourceEndsThePassAtOnce();
    void shortClipFails();
    void unreadableInputFails();
    void errorTextWhateverTheReads_data();
    void errorTextWhateverTheReads();
    void sameFailureSameTextEveryRun_data();
    void sameFailureSameTextEveryRun();
    void shortSources_data();
    void shortSources();
    void missingProgram();
    void pauseStopsFfmpegAndCancelEndsIt();
    void output_data();
    void output();
    void logWindow();

private:
    QString fakeFfmpeg(const QString& body);
    QString clip(double seconds, bool audio);

    // Removed with its contents when the test object goes. Paths built from it are absolute, so
    // they stay valid while outputFileRead changes the working folder.
    QTemporaryDir m_dir;
    QString m_clip;  // 2 s, audio peak at -6.4 dB
    QString m_short; // one picture, whose only progress time is 0
    QString m_ten;   // 10 s
    // Numbers the folders of the fake programs, so that each gets a path of its own although the
    // file is called "ffmpeg" every time.
    int m_fakes = 0;
};

// A failure in here makes QtTest skip the other tests, which could do nothing without the clips.
void TestFfmpegEncoder::initTestCase()
{
    QVERIFY(QFile::exists(Ffmpeg));
    // The expected messages have times such as 0:00:01, so the locale is set here and not left to
    // the machine the test runs on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // long time format h:mm:ss AP
    m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
    m_short = m_dir.filePath(QStringLiteral("short.mkv"));
    // The amplitude sets the peak: 20 * log10(0.47863) = -6.4 dB, the value measuringPass expects.
    // The sound is stored as PCM below, because a lossy codec could move the peak.
    const QString audio = QStringLiteral("aevalsrc=0.4786300923*sin(2*PI*440*t):s=44100:d=%1");
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=size=96x64:rate=25:duration=2"), QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"), audio.arg(2), QStringLiteral("-c:v"),
               QStringLiteral("mpeg2video"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), m_clip});
    // 0.04 s at 25 pictures a second is exactly one picture.
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=size=96x64:rate=25:duration=0.04"), QStringLiteral("-c:v"),
               QStringLiteral("mpeg2video"), m_short});
    m_ten = m_dir.filePath(QStringLiteral("ten.mkv"));
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("testsrc=size=96x64:rate=25:duration=10"), QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"), audio.arg(10), QStringLiteral("-c:v"),
               QStringLiteral("mpeg2video"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), m_ten});
}

// Runs after every test and every data row, so an ffmpeg left running is reported with the row
// that left it. Passes must therefore have ended, not just been asked to end, when a test returns.
void TestFfmpegEncoder::cleanup()
{
    QCOMPARE(ffmpegChildren(), QList<qint64>());
}

// A clip of `seconds` (MPEG-2 in a transport stream), with a tone or without audio.
QString TestFfmpegEncoder::clip(double seconds, bool audio)
{
    // The name holds both parameters, so different clips do not overwrite each other: 0.5 s with a
    // tone is "0.5sa.ts", without one "0.5s.ts".
    const QString path =
        m_dir.filePath(QStringLiteral("%1s%2.ts").arg(seconds).arg(audio ? QStringLiteral("a") : QString()));
    if (QFile::exists(path))
        return path;
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=duration=%1:size=320x240:rate=25").arg(seconds)};
    // ffmpeg applies options to the file that follows them. The second input has to be named
    // before the codec options, which belong to the output.
    if (audio) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds) << QStringLiteral("-c:a")
             << QStringLiteral("mp2");
    }
    runFfmpeg(args << QStringLiteral("-c:v") << QStringLiteral("mpeg2video") << path);
    return path;
}

// Makes an executable shell script that stands in for ffmpeg and returns its path. The script gets
// the encoder's arguments but may ignore them, so a test decides exactly what is printed and when.
QString TestFfmpegEncoder::fakeFfmpeg(const QString& body)
{
    // The file itself must be called "ffmpeg": ffmpegChildren goes by that name, so cleanup
    // notices a fake left running as well.
    const QString path = m_dir.filePath(QStringLiteral("fake%1/ffmpeg").arg(++m_fakes));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    // Without the execute bit the encoder could not start the script. The file is closed when
    // `file` goes at the return, which also writes out its buffer; Linux refuses to run a file
    // still open for writing.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

void TestFfmpegEncoder::encodingPass()
{
    TffmpegEncoder encoder(Ffmpeg);
    const QString output = m_dir.filePath(QStringLiteral("out.m2t"));
    // -re reads at the clip's own pace, so that progress lines come as they do for real material.
    const Pass pass =
        runPass(encoder,
                QStringLiteral("-re -i %1 -acodec aac -ac 2 -ab 128k -vcodec mpeg2video -f mpegts -y %2")
                    .arg(quoted(m_clip), quoted(output)),
                false);
    QCOMPARE(pass.result, E_ok);
    // A successful pass is one start. A second would mean that the encoder took the first attempt
    // for a failure.
    QCOMPARE(pass.starts, 1);
    QCOMPARE(pass.messages.first(), QStringLiteral("&EncEncoded 0%"));
    QCOMPARE(pass.messages.last(), QStringLiteral("&EncEncoded 100%"));
    // The percentage is padded to two places, so a space may stand for the first digit: " 5%",
    // "50%" and "100%" match. The opening "0%" and closing "100%" carry no times and would not
    // match, so they are cut off below.
    const QRegularExpression progress(
        QStringLiteral("^&EncEncoded [ \\d]\\d+%, elapsed \\d:\\d\\d:\\d\\d, remaining \\d:\\d\\d:\\d\\d$"));
    const QStringList between = pass.messages.mid(1, pass.messages.size() - 2);
    // Without this check the loop would pass on an empty list. Two seconds at the clip's own pace
    // leave ffmpeg time for at least one report.
    QVERIFY(!between.isEmpty());
    for (const QString& message : between)
        QVERIFY2(progress.match(message).hasMatch(), qPrintable(message));
    QVERIFY(QFileInfo(output).size() > 0);
    // Volumes are read only when the pass is asked for them, so after a plain encode the value
    // still says that there is none.
    QCOMPARE(encoder.MaxVolume(), TffmpegEncoder::NotMeasured);
}

void TestFfmpegEncoder::measuringPass()
{
    TffmpegEncoder encoder(Ffmpeg);
    const Pass pass =
        runPass(encoder,
                QStringLiteral("-re -i %1 -af \"volumedetect\" -f null /dev/null").arg(quoted(m_clip)), true);
    QCOMPARE(pass.result, E_ok);
    QCOMPARE(pass.messages.first(), QStringLiteral("&EncMeasured 0%"));
    QCOMPARE(pass.messages.last(), QStringLiteral("&EncMeasured 100%"));
    // ffmpeg prints volumes with one decimal, so the tolerance accepts -6.4 and rejects its
    // neighbours -6.3 and -6.5, which are 0.1 away.
    QVERIFY2(qAbs(encoder.MaxVolume() - -6.4) < 0.051, qPrintable(QString::number(encoder.MaxVolume())));
    // The mean is a root mean square, which for a sine lies about 3 dB below its peak: near -9.4
    // dB here. The two bounds catch swapped values and a mean that was not read, without fixing
    // the exact figure.
    QVERIFY(encoder.MeanVolume() < encoder.MaxVolume());
    QVERIFY(encoder.MeanVolume() > -20);
}

// The source lasts 10 s. `options` is what ffmpeg is told, `start` and `length` what the check is
// told, and a row fails where the two disagree. A length of -1 means that no trim length is set.
void TestFfmpegEncoder::outputCheck_data()
{
    QTest::addColumn<QString>("options"); // between the input and the output
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("passes");
    QTest::newRow("as long as its source") << "" << 0.0 << -1.0 << true << true;
    // ffmpeg stops at 3 s but the check knows of no trim, expects 10 s and rejects the file. This
    // is how an output cut short looks.
    QTest::newRow("cut short") << "-t 3" << 0.0 << -1.0 << true << false;
    QTest::newRow("trim length") << "-t 3" << 0.0 << 3.0 << true << true;
    // A length past the end cannot be reached: the expectation is limited to the 10 s the source
    // has, not 60.
    QTest::newRow("trim length beyond the source") << "" << 0.0 << 60.0 << true << true;
    // With the start at 7 s, 10 - 7 = 3 s are left to expect.
    QTest::newRow("trim start") << "-ss 7" << 7.0 << -1.0 << true << true;
    QTest::newRow("trim start and length") << "-ss 2 -t 5" << 2.0 << 5.0 << true << true;
    QTest::newRow("nothing written") << "" << 0.0 << -1.0 << false << false;
}

void TestFfmpegEncoder::outputCheck()
{
    QFETCH(QString, options);
    QFETCH(double, start);
    QFETCH(double, length);
    QFETCH(bool, written);
    QFETCH(bool, passes);
    TffmpegEncoder encoder(Ffmpeg);
    const QString output = m_dir.filePath(QStringLiteral("checked.m2t"));
    // All rows use the same output name. Without the removal the row that writes nothing would
    // find the file of the row before it and pass.
    QFile::remove(output);
    TOutputCheck check;
    check.Output = output;
    check.Start = start;
    check.Length = length;
    // For the row without a file ffmpeg succeeds but writes to /dev/null, so only the check of
    // `output` can make the pass fail.
    const QString target = written ? quoted(output) : QStringLiteral("/dev/null");
    const Pass pass = runPass(
        encoder,
        QStringLiteral("-i %1 %2 -vcodec mpeg2video -an -f mpegts -y %3").arg(quoted(m_ten), options, target),
        false, 120000, check);
    QCOMPARE(pass.result, passes ? E_ok : E_Error);
    QCOMPARE(pass.starts, 1); // a bad output is not made again
    // The closing message must wait for the check: a rejected output may not be reported as 100%
    // first.
    QCOMPARE(pass.messages.last() == QStringLiteral("&EncEncoded 100%"), passes);
    if (!passes) {
        QCOMPARE(encoder.ErrorMsg(), QStringLiteral("The output file is missing or incomplete: ") + output);
    }
}

void TestFfmpegEncoder::outputFileRead_data()
{
    // Files as ffmpeg leaves them, made from the 10 s clip: what the check reads from each of them.
    QTest::addColumn<QString>("file"); // in the folder of checked files
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("duration"); // read from it; negative: nothing read
    QTest::addColumn<bool>("passes");
    QTest::newRow("transport stream") << "whole.m2t" << -1.0 << 10.0 << true;
    QTest::newRow("MP4") << "whole.mp4" << -1.0 << 10.0 << true;
    QTest::newRow("trimmed") << "three.m2t" << 3.0 << 3.0 << true;
    QTest::newRow("shorter than the source") << "three.m2t" << -1.0 << 3.0 << false;
    QTest::newRow("trim length beyond the source") << "whole.m2t" << 60.0 << 10.0 << true;
    // The pictures are much alike in size, so half the bytes of the stream hold about half its
    // time, 5 s. A transport stream can be read without its end, so the length is what gives the
    // cut away.
    QTest::newRow("transport stream cut in half") << "half.m2t" << -1.0 << 5.0 << false;
    // ffmpeg puts the index of an MP4 at the end of the file by default. Half the file has none,
    // and no duration can be read at all.
    QTest::newRow("MP4 cut before its index") << "half.mp4" << -1.0 << -1.0 << false;
    QTest::newRow("nothing written") << "missing.m2t" << -1.0 << -1.0 << false;
    QTest::newRow("empty") << "empty.m2t" << -1.0 << -1.0 << false;
    QTest::newRow("not media") << "text.m2t" << -1.0 << -1.0 << false;
    // ffmpeg takes what stands before a colon for a protocol, here "take". The file is good, so
    // the check has to read it as a file all the same.
    QTest::newRow("name that reads as a protocol") << "take:2.m2t" << -1.0 << 10.0 << true;
}

void TestFfmpegEncoder::outputFileRead()
{
    QFETCH(QString, file);
    QFETCH(double, length);
    QFETCH(double, duration);
    QFETCH(bool, passes);
    const QDir dir(m_dir.filePath(QStringLiteral("checked")));
    // The files are made by whichever row runs first and reused by the others, so a single row can
    // be run alone as well.
    if (!dir.exists()) {
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString video = QStringLiteral("-an -vcodec mpeg2video");
        // The options are split into arguments as a command line would be. Empty options leave
        // just the video ones, so the whole 10 s are converted.
        const auto make = [&](const QString& name, const QString& options) {
            runFfmpeg(QStringList{QStringLiteral("-i"), m_ten} +
                      QProcess::splitCommand(options + u' ' + video) + QStringList{dir.filePath(name)});
        };
        make(QStringLiteral("whole.m2t"), QString());
        make(QStringLiteral("whole.mp4"), QString());
        make(QStringLiteral("three.m2t"), QStringLiteral("-t 3"));
        for (const QString& name : {QStringLiteral("whole.m2t"), QStringLiteral("whole.mp4")}) {
            QFile whole(dir.filePath(name));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            // Only the name changes and the extension stays: "whole.mp4" gives "half.mp4". Both
            // files close at the end of each turn of the loop, so the halves are on disk before
            // they are read.
            QFile half(dir.filePath(name).replace(QStringLiteral("whole"), QStringLiteral("half")));
            QVERIFY(half.open(QIODevice::WriteOnly));
            QVERIFY(half.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2);
        }
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("whole.m2t")),
                            dir.filePath(QStringLiteral("take:2.m2t"))));
        QFile empty(dir.filePath(QStringLiteral("empty.m2t")));
        // Opening for writing is enough to create a file of no bytes. This file and the next close
        // at the end of the block, before the check reads them.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QFile text(dir.filePath(QStringLiteral("text.m2t")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        QVERIFY(text.write(QByteArray(4096, 'x')) == 4096);
    }
    // Relative to the working folder, so that the name's head could be taken for a protocol's.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    TOutputCheck check;
    check.Output = file;
    check.Length = length;
    // The duration and the verdict are taken separately, so that a wrong verdict can be told from
    // a wrong reading. The 10 passed below is the source's duration in seconds.
    const double read = TOutputCheck::ReadDuration(file);
    const bool verdict = check.Passes(10);
    // Restored before the results are compared: a failing QVERIFY2 or QCOMPARE returns at once and
    // would leave the later tests in this folder.
    QVERIFY(QDir::setCurrent(previous));
    if (duration < 0)
        QVERIFY2(read < 0, qPrintable(QString::number(read)));
    else
        QVERIFY2(qAbs(read - duration) < 0.2, qPrintable(QString::number(read)));
    QCOMPARE(verdict, passes);
}

void TestFfmpegEncoder::lengthVerdict_data()
{
    // The output may differ from what is expected by a second, or by 2 % of a longer expectation.
    QTest::addColumn<double>("source");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("checkLength");
    QTest::addColumn<double>("actual");
    QTest::addColumn<bool>("passes");
    // For 10 s, 2 % would be 0.2 s, so the whole second counts: 9.0 to 11.0 passes, while 8.9 and
    // 11.1 do not.
    QTest::newRow("a second short") << 10.0 << -1.0 << true << 9.0 << true;
    QTest::newRow("over a second short") << 10.0 << -1.0 << true << 8.9 << false;
    QTest::newRow("a second long") << 10.0 << -1.0 << true << 11.0 << true;
    QTest::newRow("over a second long") << 10.0 << -1.0 << true << 11.1 << false;
    // For 200 s, 2 % is 4 s and more than a second, so 196.0 is the shortest that passes.
    QTest::newRow("2 % of 200 s short") << 200.0 << -1.0 << true << 196.0 << true;
    QTest::newRow("over 2 % of 200 s short") << 200.0 << -1.0 << true << 195.9 << false;
    // A source of 0 s means that its duration is not known. The trim length alone is then the
    // expectation, and 30.5 is within a second of 30.
    QTest::newRow("trim length of an unknown source") << 0.0 << 30.0 << true << 30.5 << true;
    // With neither a source duration nor a trim length there is nothing to compare with, so any
    // duration that was read will do.
    QTest::newRow("nothing to expect") << 0.0 << -1.0 << true << 1234.0 << true;
    QTest::newRow("length not checked") << 10.0 << -1.0 << false << 2.0 << true;
    // A negative duration means that nothing could be read from the file. That fails even with the
    // length check off, unlike the 2 s of the row above.
    QTest::newRow("no duration read") << 10.0 << -1.0 << false << -1.0 << false;
}

void TestFfmpegEncoder::lengthVerdict()
{
    QFETCH(double, source);
    QFETCH(double, length);
    QFETCH(bool, checkLength);
    QFETCH(double, actual);
    QFETCH(bool, passes);
    // Accepts works on the numbers alone, so no file is needed and the limits can be tried
    // exactly, which real encodes could not hit to a tenth of a second.
    TOutputCheck check;
    check.Length = length;
    check.CheckLength = checkLength;
    QCOMPARE(check.Accepts(actual, source), passes);
}

void TestFfmpegEncoder::aTrimStartBeyondTheSourceEndsThePassAtOnce()
{
    // Known once ffmpeg shows the source's duration; ffmpeg, reading at the clip's pace, would
    // otherwise take the whole ten seconds to find nothing, and again at the retry.
    TffmpegEncoder encoder(Ffmpeg);
    TOutputCheck check;
    check.Output = m_dir.filePath(QStringLiteral("beyond.m2t"));
    check.Start = 30;
    // The check compares with the seconds in `Start`; this text is what the error message quotes,
    // in the form the user would have typed it.
    check.StartText = QStringLiteral("0:30");
    const Pass pass = runPass(encoder,
                              QStringLiteral("-re -i %1 -ss 0:30 -vcodec mpeg2video -f mpegts -y %2")
                                  .arg(quoted(m_ten), quoted(check.Output)),
                              false, 120000, check);
    QCOMPARE(pass.result, E_Error);
    // Another attempt would meet the same end of the source, so this failure is not repeated,
    // unlike the one in shortClipFails.
    QCOMPARE(pass.starts, 1);
    QCOMPARE(encoder.ErrorMsg(),
             QStringLiteral("The trim start \"0:30\" is beyond the end of the source, which lasts 10.00 s."));
}

void TestFfmpegEncoder::shortClipFails()
{
    // The only progress time of a clip of one picture is 0: nothing shows that ffmpeg converted it.
    TffmpegEncoder encoder(Ffmpeg);
    const Pass pass = runPass(encoder,
                              QStringLiteral("-i %1 -vcodec mpeg2video -f mpegts -y %2")
                                  .arg(quoted(m_short), quoted(m_dir.filePath(QStringLiteral("short.m2t")))),
                              false);
    QCOMPARE(pass.result, E_Error);
    // A failed attempt is repeated once, so two starts are the mark of an ordinary failure.
    QCOMPARE(pass.starts, 2);
    QVERIFY(!pass.messages.contains(QStringLiteral("&EncEncoded 100%")));
    // ffmpeg's last line (its closing statistics) when it came with another line in the last read,
    // else the monitor's own text.
    QVERIFY2(encoder.ErrorMsg().startsWith(QStringLiteral("video:")) ||
                 encoder.ErrorMsg() == QStringLiteral("Encode failed!"),
             qPrintable(encoder.ErrorMsg()));
}

void TestFfmpegEncoder::unreadableInputFails()
{
    TffmpegEncoder encoder(Ffmpeg);
    const QString missing = m_dir.filePath(QStringLiteral("missing.m2t"));
    const Pass pass = runPass(
        encoder, QStringLiteral("-i %1 -y %2").arg(quoted(missing), quoted(missing + QStringLiteral(".mp4"))),
        false);
    QCOMPARE(pass.result, E_Error);
    QCOMPARE(pass.starts, 2);
    const QStringList texts{missing + QStringLiteral(": No such file or directory"),
                            QStringLiteral("Encode failed!")}; // as in shortClipFails
    QVERIFY2(texts.contains(encoder.ErrorMsg()), qPrintable(encoder.ErrorMsg()));
}

namespace {

// What ffmpeg writes (both channels, as the encoder reads them) for `args`.
QByteArray ffmpegOutput(const QStringList& args)
{
    // Records output for replaying. The exit code is not looked at, since the commands recorded
    // here are meant to fail; only a program that does not end stops the test.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Ffmpeg, args);
    if (!process.waitForFinished(60000))
        qFatal("ffmpeg did not end");
    return process.readAll();
}

// Where the reads are cut, as offsets into `output`: none, before each of the last lines' first
// character and in the middle of each of them, before the very last byte, at every line, and
// every 100 bytes.
QList<QList<qsizetype>> cutsOf(const QByteArray& output)
{
    // Offsets at which a line starts, without the first line at 0, where a cut would separate
    // nothing. A final newline starts no line: for "ab\ncd\n" the list is just 3. `output` must
    // not be empty, because the cut before its last byte would otherwise be at -1.
    QList<qsizetype> lineStarts;
    for (qsizetype at = 0; (at = output.indexOf('\n', at)) >= 0 && at + 1 < output.size(); ++at)
        lineStarts.append(at + 1);
    // Begins with one empty list: no cut, the whole output in a single read.
    QList<QList<qsizetype>> cuts{{}};
    for (qsizetype i = std::max<qsizetype>(0, lineStarts.size() - 4); i < lineStarts.size(); ++i) {
        // The end of the line is the start of the next or, for the last one, the end of the
        // output. For "ab\ncd\n" the last line gives the cuts 3 and (3 + 6) / 2 = 4, between c and
        // d.
        const qsizetype next = i + 1 < lineStarts.size() ? lineStarts.at(i + 1) : output.size();
        cuts.append(QList<qsizetype>{lineStarts.at(i)});
        cuts.append(QList<qsizetype>{(lineStarts.at(i) + next) / 2});
    }
    cuts.append(QList<qsizetype>{output.size() - 1});
    cuts.append(lineStarts);
    QList<qsizetype> even;
    // Cuts without regard to lines: 250 bytes are cut at 100 and 200. The end itself is left out,
    // since pieceWriter adds it.
    for (qsizetype at = 100; at < output.size(); at += 100)
        even.append(at);
    cuts.append(even);
    return cuts;
}

// A program that writes `file` in pieces cut at `cuts`, each piece in a read of its own.
QString pieceWriter(const QString& file, const QList<qsizetype>& cuts, qsizetype size)
{
    // The offsets must rise, as each piece runs from the cut before to the next. The helper
    // between two pieces waits for the runner to read; without it the pipe could join them into
    // one read and the cut would be lost.
    QString script;
    qsizetype from = 0;
    // The size is added as the last cut, so that the bytes after the final cut are written too.
    // With no cuts at all this leaves one piece, the whole file.
    for (qsizetype to : cuts + QList<qsizetype>{size}) {
        // tail counts bytes from 1, hence from + 1. Cut at 3, six bytes become "tail -c +1 | head
        // -c 3" and "tail -c +4 | head -c 3". The quotes are needed because the recorded file has
        // a space in its name.
        script += QStringLiteral("tail -c +%1 '%2' | head -c %3; \"" TAVI_DRAIN_HELPER "\"\n")
                      .arg(from + 1)
                      .arg(file)
                      .arg(to - from);
        from = to;
    }
    return script;
}

} // namespace

void TestFfmpegEncoder::errorTextWhateverTheReads_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("errorMsg");
    const QString missing = m_dir.filePath(QStringLiteral("nothing here.m2t"));
    QTest::newRow("missing source")
        << QStringLiteral("-i %1 -y %2").arg(quoted(missing), quoted(missing + QStringLiteral(".mp4")))
        << missing + QStringLiteral(": No such file or directory");
    // The closing statistics and the encoders' figures after them are no error text.
    QTest::newRow("source of one picture")
        << QStringLiteral("-i %1 -c:v libx264 -acodec aac -f mp4 -y %2")
               .arg(quoted(m_short), quoted(m_dir.filePath(QStringLiteral("cut.mp4"))))
        << QStringLiteral("Encode failed!");
    // A source with a tone and no picture, made here because only this row needs it.
    const QString sound = m_dir.filePath(QStringLiteral("sound.mka"));
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
               QStringLiteral("pcm_s16le"), sound});
    // ffmpeg would convert the sound alone and call that a success.
    QTest::newRow("source without video")
        << QStringLiteral("-i %1 -c:v libx264 -acodec aac -f mp4 -y %2")
               .arg(quoted(sound), quoted(m_dir.filePath(QStringLiteral("sound.mp4"))))
        << QStringLiteral("The source has no video stream");
}

void TestFfmpegEncoder::errorTextWhateverTheReads()
{
    // The same output of ffmpeg, the pipe's reads cut anywhere: one error text.
    QFETCH(QString, args);
    QFETCH(QString, errorMsg);
    // The arguments are split by the program's own splitter, which expects a program name in
    // front; mid(1) drops it again. Real ffmpeg runs once per row, and the fakes repeat its output
    // byte for byte.
    const QByteArray output = ffmpegOutput(SplitCommandLine(QStringLiteral("ffmpeg ") + args).mid(1));
    const QString file = m_dir.filePath(QStringLiteral("recorded output"));
    QFile recorded(file);
    QVERIFY(recorded.open(QIODevice::WriteOnly) && recorded.write(output) == output.size());
    // Closed before the fakes start, so that all of the recording is on disk when they read it.
    recorded.close();
    for (const QList<qsizetype>& cuts : cutsOf(output)) {
        // A new encoder for each set of cuts, so that no error text can be left over from the one
        // before. The "-i x" below is never looked at by the script.
        TffmpegEncoder encoder(fakeFfmpeg(pieceWriter(file, cuts, output.size())));
        const Pass pass = runPass(encoder, QStringLiteral("-i x"), false);
        QCOMPARE(pass.result, E_Error);
        QStringList at;
        for (const qsizetype cut : cuts)
            at.append(QString::number(cut));
        // The message lists the offsets, so a failing cut can be found again in the recording.
        QVERIFY2(encoder.ErrorMsg() == errorMsg,
                 qPrintable(QStringLiteral("cut at [%1]: %2").arg(at.join(u' '), encoder.ErrorMsg())));
    }
}

namespace {

// The error texts of `runs` passes of `args`, one after another (passes side by side are the
// queue's business).
QStringList errorTexts(const QString& args, int runs)
{
    // One encoder serves all the runs, so a text carried over from an earlier pass would show as
    // well.
    TffmpegEncoder encoder(Ffmpeg);
    QStringList texts;
    for (int i = 0; i < runs; ++i) {
        const Pass pass = runPass(encoder, args, false);
        // A success goes into the list as a text of its own, so a command that only sometimes
        // fails makes the comparison of the texts fail.
        texts.append(pass.result == E_ok ? QStringLiteral("done") : encoder.ErrorMsg());
    }
    return texts;
}

} // namespace

void TestFfmpegEncoder::sameFailureSameTextEveryRun_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("errorMsg"); // the text, or a part of it that names the cause

    const QString out = quoted(m_dir.filePath(QStringLiteral("again.m2t")));
    const QString mpeg2 = QStringLiteral("-i %1 -vcodec mpeg2video -f mpegts -y %2");
    const QString missing = m_dir.filePath(QStringLiteral("gone.m2t"));
    QTest::newRow("missing source") << mpeg2.arg(quoted(missing), out)
                                    << missing + QStringLiteral(": No such file or directory");
    const QString junk = m_dir.filePath(QStringLiteral("junk.m2t"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray("this is no video ").repeated(300)) > 0);
    file.close();
    // Only the file name and colon are asked for, as the wording of the reason is ffmpeg's own.
    // That the whole text is the same each time is checked separately.
    QTest::newRow("junk source") << mpeg2.arg(quoted(junk), out) << junk + QStringLiteral(": ");
    // A plain file stands where the output path needs a folder, so the system refuses the path
    // with "Not a directory".
    const QString notFolder = m_dir.filePath(QStringLiteral("a file"));
    QVERIFY(QFile(notFolder).open(QIODevice::WriteOnly));
    QTest::newRow("output folder that is a file")
        << mpeg2.arg(quoted(m_clip), quoted(notFolder + QStringLiteral("/out.m2t")))
        << QStringLiteral("Not a directory");
    QTest::newRow("one picture") << QStringLiteral("-i %1 -c:v libx264 -acodec aac -f mp4 -y %2")
                                        .arg(quoted(m_short),
                                             quoted(m_dir.filePath(QStringLiteral("one.mp4"))))
                                 << QStringLiteral("Encode failed!");
}

void TestFfmpegEncoder::sameFailureSameTextEveryRun()
{
    QFETCH(QString, args);
    QFETCH(QString, errorMsg);
    // Which lines arrive together varies from run to run with the timing of the pipe. Many runs in
    // a row make a text that depends on it likely to show.
    const QStringList texts = errorTexts(args, 20);
    // When as many texts equal the first as there are texts, they are all the same.
    QCOMPARE(texts.count(texts.first()), texts.size());
    QVERIFY2(texts.first().contains(errorMsg), qPrintable(texts.first()));
}

void TestFfmpegEncoder::shortSources_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("done");
    for (const bool audio : {false, true}) {
        const char* const with = audio ? "with audio" : "video only";
        // Under a second the duration is read with its hundredths.
        QTest::addRow("0.5 s, %s", with) << 0.5 << audio << true;
        QTest::addRow("1 s, %s", with) << 1.0 << audio << true;
        QTest::addRow("1.5 s, %s", with) << 1.5 << audio << true;
        QTest::addRow("2 s, %s", with) << 2.0 << audio << true;
    }
}

void TestFfmpegEncoder::shortSources()
{
    // The program's own command and output check, in both formats.
    QFETCH(double, seconds);
    QFETCH(bool, audio);
    QFETCH(bool, done);
    const QString source = clip(seconds, audio);
    // Both formats run for one source, and the command builder reports through `mp4` which
    // container the settings led to. The output's extension has to follow it, so the name is
    // chosen after the template is built.
    for (const int format : {0, 1}) {
        JsonValue settings = JsonValue::makeObject();
        settings.setMember(QStringLiteral("Resolution"),
                           JsonValue::makeString(QStringLiteral("NTSC 720x480")));
        settings.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(300));
        settings.setMember(QStringLiteral("VFormat"), JsonValue::makeInt(format));
        // Fills in the settings not given above, so the command is built from a complete set as in
        // the program.
        FillOptionDefaults(settings);
        bool mp4 = false;
        const QString commandTemplate = BuildCommandTemplate(settings, mp4);
        TOutputCheck check;
        check.Output = m_dir.filePath(mp4 ? QStringLiteral("short.mp4") : QStringLiteral("short.m2t"));
        TffmpegEncoder encoder(Ffmpeg);
        const Pass pass = runPass(encoder, BuildFileCommand(commandTemplate, source, 0, check.Output), false,
                                  120000, check);
        QVERIFY2(pass.result == (done ? E_ok : E_Error),
                 qPrintable(QStringLiteral("%1: %2").arg(check.Output, encoder.ErrorMsg())));
        if (!done)
            QCOMPARE(encoder.ErrorMsg(), QStringLiteral("Encode failed!"));
    }
}

// The encoder accepts the pass and reports the failure through the stop signal, which is why
// runPass can be used here. No process runs, so no start is counted.
void TestFfmpegEncoder::missingProgram()
{
    TffmpegEncoder encoder(m_dir.filePath(QStringLiteral("nowhere/ffmpeg")));
    const Pass pass = runPass(encoder, QStringLiteral("-i x"), false);
    QCOMPARE(pass.result, E_exception);
    QCOMPARE(pass.starts, 0);
    QCOMPARE(encoder.ErrorMsg(), QStringLiteral("Encode failed!"));
    // The working folder is the program's own, with its closing slash, and is set even though that
    // folder does not exist.
    QCOMPARE(encoder.WorkDir(), m_dir.filePath(QStringLiteral("nowhere/")));
    QCOMPARE(encoder.CommandLine(),
             QStringLiteral("\"%1\" -i x").arg(m_dir.filePath(QStringLiteral("nowhere/ffmpeg"))));
}

// Works with its own spies instead of runPass, because it has to act while the pass is running.
// The source is generated and the output discarded, so no files are involved; -re spreads the 30 s
// over real time and leaves room for the pauses.
void TestFfmpegEncoder::pauseStopsFfmpegAndCancelEndsIt()
{
    TffmpegEncoder encoder(Ffmpeg);
    QSignalSpy messages(&encoder, &TExtenalAppExecute::OnMsgEvent);
    QSignalSpy stopped(&encoder, &TExtenalAppExecute::OnStopEvent);
    QVERIFY(encoder.DoEncode(QStringLiteral("-re -f lavfi -i testsrc=size=320x240:rate=25:duration=30 "
                                            "-vcodec mpeg2video -f null /dev/null"),
                             false));
    QTRY_VERIFY_WITH_TIMEOUT(messages.size() >= 2, 30000); // a percentage after "0%"
    const QList<qint64> children = ffmpegChildren();
    QCOMPARE(children.size(), 1);
    const qint64 pid = children.first();

    encoder.SetPause(true);
    // "T" is the state Linux shows for a process stopped by a signal. value(0) gives an empty text
    // if the process has gone, so the comparison goes on waiting instead of reading past the list.
    QTRY_COMPARE_WITH_TIMEOUT(ProcStat(pid).value(0), QByteArray("T"), 30000);
    // Lets output written just before the stop be read, so that it is counted in `seen` and not
    // mistaken for work done during the pause.
    QTest::qWait(100);
    const qint64 ticks = CpuTicks(pid);
    const qsizetype seen = messages.size();
    QTest::qWait(700); // ffmpeg reports twice a second
    QCOMPARE(CpuTicks(pid), ticks);
    QCOMPARE(messages.size(), seen);

    encoder.SetPause(false);
    QTRY_VERIFY_WITH_TIMEOUT(messages.size() > seen, 30000);
    // The first message after the pause may come from output written before it, still unread:
    // ffmpeg's own work shows in its processor time, which a busy machine may not advance at once.
    QTRY_VERIFY_WITH_TIMEOUT(CpuTicks(pid) > ticks, 30000);

    encoder.DoCancel();
    QVERIFY(stopped.wait(30000));
    QCOMPARE(stopped.at(0).at(0).value<TExtenalAppExecuteResult>(), E_Cancel);
    QCOMPARE(encoder.ErrorMsg(), QStringLiteral("Encode canceled"));
    // A process that has ended but was not waited for would still have its entry as a zombie. An
    // empty result shows that the encoder has collected it.
    QCOMPARE(ProcStat(pid), QList<QByteArray>()); // ended and reaped
}

// Each row is a fake ffmpeg with the messages, texts and volumes expected of it. `messages` covers
// one attempt; the test repeats the list where a failure leads to a second. The error text "Encode
// failed!" also stands after a success, so it is no sign of failure by itself.
void TestFfmpegEncoder::output_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("volumeDetect");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("messages"); // of each attempt, times as T
    QTest::addColumn<QString>("errorMsg");
    QTest::addColumn<double>("maxVolume");
    QTest::addColumn<double>("meanVolume");

    // Each printf is one read: the helper returns once the runner has read what came before.
    const auto lines = [](const QStringList& writes) {
        // Each text becomes the format of a shell printf, which turns the \n and \r in it into
        // line ends. A percent sign would be read as a format there, so the texts must not contain
        // one.
        QString script;
        for (const QString& write : writes)
            script += QStringLiteral("printf '%1'; \"" TAVI_DRAIN_HELPER "\"\n").arg(write);
        return script;
    };
    // With 20 s in all, each second of progress is 5 %.
    const QString duration = QStringLiteral("  Duration: 00:00:20.00, start: 0.0, bitrate: 1 kb/s\\n");
    const double none = TffmpegEncoder::NotMeasured;

    // The time 00:00:19.40 is expected to give 95%, as 19 / 20, and not 97%: the hundredths of a
    // progress time do not count. The lines end in \r as well as \n, the way ffmpeg rewrites its
    // status line.
    QTest::newRow("encoding") << lines({duration,
                                        QStringLiteral("frame=  1 fps=0 time=00:00:01.00 bitrate=1\\r"),
                                        QStringLiteral("frame=  2 fps=0 time=00:00:19.40 bitrate=1\\r"),
                                        QStringLiteral("frame=  3 fps=0 time=00:00:20.00 bitrate=1\\n"),
                                        QStringLiteral("video:1kB audio:1kB muxing overhead\\n")})
                              << false << int(E_ok)
                              << QStringList{QStringLiteral("&EncEncoded 0%"),
                                             QStringLiteral("&EncEncoded  5%, elapsed T, remaining T"),
                                             QStringLiteral("&EncEncoded 95%, elapsed T, remaining T"),
                                             QStringLiteral("&EncEncoded 100%, elapsed T, remaining T"),
                                             QStringLiteral("&EncEncoded 100%")}
                              << QStringLiteral("Encode failed!") << none << none;
    // 21 / 20 gives 105%, which is passed on as it is and not held at 100. The closing message is
    // 100% all the same.
    QTest::newRow("progress beyond the duration")
        << lines({duration, QStringLiteral("frame=  1 time=00:00:21.00\\n"), QStringLiteral("video:1kB\\n")})
        << false << int(E_ok)
        << QStringList{QStringLiteral("&EncEncoded 0%"),
                       QStringLiteral("&EncEncoded 105%, elapsed T, remaining T"),
                       QStringLiteral("&EncEncoded 100%")}
        << QStringLiteral("Encode failed!") << none << none;
    // Without a duration there is no percentage, so "--%" is shown without times, and the closing
    // statistics do not make it a success. The last read has two lines, so the last of them,
    // "Exiting", becomes the error text.
    QTest::newRow("duration not available")
        << lines({QStringLiteral("  Duration: N/A, bitrate: N/A\\n"),
                  QStringLiteral("frame=  1 time=00:00:05.00\\n"), QStringLiteral("video:1kB\\nExiting\\n")})
        << false << int(E_Error)
        << QStringList{QStringLiteral("&EncEncoded 0%"), QStringLiteral("&EncEncoded --%")}
        << QStringLiteral("Exiting") << none << none;
    QTest::newRow("progress time that does not read")
        << lines({duration, QStringLiteral("frame=  1 time=N/A bitrate=N/A\\n"),
                  QStringLiteral("video:1kB\\n")})
        << false << int(E_Error) << QStringList{QStringLiteral("&EncEncoded 0%")}
        << QStringLiteral("Encode failed!") << none << none; // a last block of one line is no error text
    // Progress at 10 / 20 = 50% is not enough: without the closing "video:" line the pass has
    // failed. The last line came together with another one and is taken as the error text.
    QTest::newRow("no closing statistics")
        << lines({duration, QStringLiteral("frame=  1 time=00:00:10.00\\nConversion failed!\\n")}) << false
        << int(E_Error)
        << QStringList{QStringLiteral("&EncEncoded 0%"),
                       QStringLiteral("&EncEncoded 50%, elapsed T, remaining T")}
        << QStringLiteral("Conversion failed!") << none << none;
    // No "video:" line comes here; a measuring pass is judged by its volume lines instead.
    QTest::newRow("measuring")
        << lines({duration, QStringLiteral("frame=  1 time=00:00:20.00\\n"),
                  QStringLiteral("[Parsed_volumedetect_0 @ 0x1] mean_volume: -21.3 dB\\n"),
                  QStringLiteral("[Parsed_volumedetect_0 @ 0x1] max_volume: -6.4 dB\\n")})
        << true << int(E_ok)
        << QStringList{QStringLiteral("&EncMeasured 0%"),
                       QStringLiteral("&EncMeasured 100%, elapsed T, remaining T"),
                       QStringLiteral("&EncMeasured 100%")}
        << QStringLiteral("Encode failed!") << -6.4 << -21.3;
    // A maximum equal to the mean is not accepted as a measurement and stays NotMeasured, while
    // the mean is kept. The pass itself still succeeds.
    QTest::newRow("maximum equal to mean")
        << lines({duration, QStringLiteral("frame=  1 time=00:00:20.00\\n"),
                  QStringLiteral("mean_volume: -6.0 dB\\nmax_volume: -6.0 dB\\n")})
        << true << int(E_ok)
        << QStringList{QStringLiteral("&EncMeasured 0%"),
                       QStringLiteral("&EncMeasured 100%, elapsed T, remaining T"),
                       QStringLiteral("&EncMeasured 100%")}
        << QStringLiteral("Encode failed!") << none << -6.0;
    // 0 dB is a real maximum and must be told apart from "not measured".
    QTest::newRow("maximum 0 dB") << lines({duration, QStringLiteral("frame=  1 time=00:00:20.00\\n"),
                                            QStringLiteral("mean_volume: -3.5 dB\\nmax_volume: 0.0 dB\\n")})
                                  << true << int(E_ok)
                                  << QStringList{QStringLiteral("&EncMeasured 0%"),
                                                 QStringLiteral("&EncMeasured 100%, elapsed T, remaining T"),
                                                 QStringLiteral("&EncMeasured 100%")}
                                  << QStringLiteral("Encode failed!") << 0.0 << -3.5;
    // The volume lines are there, so the pass succeeds, but neither value can be read as a number
    // and both stay NotMeasured.
    QTest::newRow("volumes that do not read")
        << lines({duration, QStringLiteral("frame=  1 time=00:00:20.00\\n"),
                  QStringLiteral("mean_volume: -inf dB\\nmax_volume: loud\\n")})
        << true << int(E_ok)
        << QStringList{QStringLiteral("&EncMeasured 0%"),
                       QStringLiteral("&EncMeasured 100%, elapsed T, remaining T"),
                       QStringLiteral("&EncMeasured 100%")}
        << QStringLiteral("Encode failed!") << none << none;
    // The counterpart of a plain encode: the closing statistics that are enough there do not help
    // a pass that was to measure and found no volumes.
    QTest::newRow("measuring pass without volumes")
        << lines({duration, QStringLiteral("frame=  1 time=00:00:20.00\\n"), QStringLiteral("video:1kB\\n")})
        << true << int(E_Error)
        << QStringList{QStringLiteral("&EncMeasured 0%"),
                       QStringLiteral("&EncMeasured 100%, elapsed T, remaining T")}
        << QStringLiteral("Encode failed!") << none << none;
}

void TestFfmpegEncoder::output()
{
    QFETCH(QString, script);
    QFETCH(bool, volumeDetect);
    QFETCH(int, result);
    QFETCH(QStringList, messages);
    QFETCH(QString, errorMsg);
    QFETCH(double, maxVolume);
    QFETCH(double, meanVolume);

    TffmpegEncoder encoder(fakeFfmpeg(script));
    const Pass pass = runPass(encoder, QStringLiteral("-i x"), volumeDetect);
    QCOMPARE(int(pass.result), result);
    // A failing script fails again at the repeat with the same messages, the opening 0% included,
    // so the expected list is doubled.
    const int attempts = result == E_ok ? 1 : 2;
    QStringList expected;
    for (int i = 0; i < attempts; ++i)
        expected += messages;
    QStringList received = pass.messages;
    // Elapsed and remaining times depend on the machine, so each is replaced by T: "elapsed
    // 0:00:01" becomes "elapsed T".
    received.replaceInStrings(QRegularExpression(QStringLiteral("\\d+:\\d\\d:\\d\\d")), QStringLiteral("T"));
    QCOMPARE(received, expected);
    QCOMPARE(encoder.ErrorMsg(), errorMsg);
    QCOMPARE(encoder.MaxVolume(), maxVolume);
    QCOMPARE(encoder.MeanVolume(), meanVolume);
}

void TestFfmpegEncoder::logWindow()
{
    // The third pass holds its first attempt until the test has closed the window.
    const QString closed = m_dir.filePath(QStringLiteral("window closed"));
    // The second argument is the word after -i, so only "-i three" waits for the file. The mark is
    // still there at the repeat, which therefore runs straight through. The script prints no
    // duration and no statistics, so every pass here fails and makes two attempts.
    const QString fake = fakeFfmpeg(
        QStringLiteral("printf 'first line\\n'; sleep 0.1; printf 'second\\nthird\\n'; sleep 0.1\n"
                       "if [ \"$2\" = three ]; then while [ ! -e '%1' ]; do sleep 0.01; done; fi\n")
            .arg(closed));
    // Declared before the encoder's block, so the sink outlives the encoder that holds a pointer
    // to it.
    RecordingSink sink;
    QStringList expectedLines;
    {
        TffmpegEncoder encoder(fake);
        encoder.SetDebugLogSink(&sink);
        encoder.SetDebug(true);
        runPass(encoder, QStringLiteral("-i one"), false);
        QCOMPARE(sink.logs.size(), 1);
        const QString firstCommand = QStringLiteral("\"%1\" -i one").arg(fake);
        QCOMPARE(sink.logs.at(0).caption, firstCommand);
        const QStringList attempt{QStringLiteral("first line"), QStringLiteral("second"),
                                  QStringLiteral("third")};
        // 2 lines for the command and the empty line after it, then 3 for each of the two
        // attempts: 8 in all.
        expectedLines = QStringList{firstCommand, QString()} + attempt + attempt; // the retry appends too
        QCOMPARE(sink.logs.at(0).lines, expectedLines);
        QCOMPARE(encoder.DebugForm(), sink.logs.at(0).window.data());

        // The next pass writes on in the same window.
        runPass(encoder, QStringLiteral("-i two"), false);
        QCOMPARE(sink.logs.size(), 1);
        // Two attempts of 3 lines add 6, which makes 14. The command is written only when a window
        // is opened, so the second pass does not add its own.
        QCOMPARE(sink.logs.at(0).lines.size(), expectedLines.size() + 6);

        // The user closes the window during a pass: the pass goes on, the retry opens a new one.
        QSignalSpy messages(&encoder, &TExtenalAppExecute::OnMsgEvent);
        QSignalSpy stopped(&encoder, &TExtenalAppExecute::OnStopEvent);
        QVERIFY(encoder.DoEncode(QStringLiteral("-i three"), false));
        // A first message shows that the attempt has begun and its window is in use; closing it
        // earlier would not test a close during a pass.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 30000);
        delete sink.logs.at(0).window.data();
        QFile mark(closed);
        // Opening for writing creates the file, which ends the script's waiting loop. It has to
        // come after the window is deleted, or the first attempt could end before that.
        QVERIFY(mark.open(QIODevice::WriteOnly));
        QVERIFY(stopped.wait(60000));
        // The window deleted by the test is not brought back for the rest of the attempt. The
        // repeat opens the second one, which starts with the command again.
        QCOMPARE(sink.logs.size(), 2);
        QCOMPARE(sink.logs.at(1).lines.mid(0, 2),
                 (QStringList{QStringLiteral("\"%1\" -i three").arg(fake), QString()}));

        // Debug off: the window goes at the next attempt.
        encoder.SetDebug(false);
        runPass(encoder, QStringLiteral("-i four"), false);
        // Only this window was closed through the sink; the first was deleted by the test and is
        // not counted.
        QCOMPARE(sink.closed, 1);
        QVERIFY(!sink.logs.at(1).window);
        QCOMPARE(encoder.DebugForm(), nullptr);

        // A window left open when the encoder goes.
        encoder.SetDebug(true);
        runPass(encoder, QStringLiteral("-i five"), false);
        QCOMPARE(sink.logs.size(), 3);
    }
    // The block above has ended and the encoder with it. The window is the user's to close, so the
    // encoder may not take it along.
    QVERIFY(sink.logs.at(2).window); // outlives the encoder, and closing it touches nothing of it
    delete sink.logs.at(2).window.data();
}

// Makes a main without a GUI application, so the test runs without a display while the event loop
// that processes and signals need is still there.
QTEST_GUILESS_MAIN(TestFfmpegEncoder)
#include "test_TffmpegEncoder.moc"
