/*
 * Checks how an encoded video is compared with its source by SSIM and PSNR, and how a quality
 * value is searched for that reaches an SSIM target. The tests generate synthetic clips in one
 * temporary folder, then measure them directly, run a single encoding pass with a floor, or
 * convert them in a full session with a store of its own. Some clips are shared between tests or
 * data rows by file name and made by whichever needs them first, so their lengths must agree.
 * Encoders and sessions report through signals, which is why spies are set up before the work
 * starts and waits run the event loop.
 */
#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/output/TQualityMeasure.h"
#include "engine/output/TQualitySearch.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "tests/engine/EncodeTestKit.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The comparison of a finished output with its source, on real clips that the tests make and real
// ffmpeg passes.
class TestQuality final : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so clips outlast the function that made them. Two tests
    // that use the same name here share the file.
    QTemporaryDir FFolder;

    QString Path(const QString& name) const { return FFolder.filePath(name); }

    // Runs ffmpeg with `args` after the common options; true when it succeeded.
    static bool Ffmpeg(const QStringList& args)
    {
        QProcess ffmpeg;
        // Forwarding stderr puts ffmpeg's own error lines into the test's output, where they
        // explain a false result.
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // ffmpeg reads key presses from its standard input; the null device keeps it from taking
        // or waiting for the test's.
        ffmpeg.setStandardInputFile(QProcess::nullDevice());
        ffmpeg.start(EncodeTestKit::Ffmpeg(),
                     QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
        // Waiting returns false after two minutes or when ffmpeg could not start. The exit status
        // is tested besides the code, because the code means nothing after a crash.
        return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
               ffmpeg.exitCode() == 0;
    }

    // `seconds` of a moving picture, lossless, so that a copy compares as identical.
    bool MakeSource(const QString& path, int seconds, const QString& filter = QStringLiteral("null"))
    {
        // libx264 at -qp 0 is lossless for 8-bit yuv420p, so decoding gives back exactly the
        // frames it was fed. At 25 frames a second, 3 seconds make the 75 frames that tests count.
        return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(seconds),
                       QStringLiteral("-vf"), filter, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                       QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), path});
    }

    // Codec arguments for one CRF value; a lower value spends more bits. The search takes this
    // function as its argument builder and the whole-file encode uses it too, so samples and file
    // are encoded alike.
    static QStringList X264(int quality)
    {
        return {QStringLiteral("-c:v"),     QStringLiteral("libx264"), QStringLiteral("-preset"),
                QStringLiteral("veryfast"), QStringLiteral("-crf"),    QString::number(quality),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    }

    // `seconds` is the clip's length as the caller knows it; nothing here reads it from the file.
    TQualityReading Measure(const QString& source, const QString& output, TQualityMode mode, double seconds)
    {
        return TQualityMeasure(EncodeTestKit::Ffmpeg(), source, output).Measure(mode, seconds);
    }

    // A lossless clip of `picture`, an ffmpeg source filter graph.
    bool MakePicture(const QString& path, const QString& picture)
    {
        // At -qp 0 the preset changes speed and file size but not the decoded picture, so the
        // fastest one costs nothing in accuracy.
        return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture,
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"),
                       QStringLiteral("0"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    }

    // Settings of a real run in the target mode: H.264 at the source's size into `folder`.
    static JsonValue TargetSettings(const QString& folder, double target)
    {
        // Keeping the source's size means no scaling loss enters the SSIM that the target is held
        // against.
        JsonValue settings = EncodeTestKit::FastSettings(folder);
        settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("Source")));
        settings.setMember(QStringLiteral("TargetSsim"), JsonValue::makeDouble(target));
        return settings;
    }

    // What Convert hands back after its session is gone: a copy of the outcome, and a count of
    // passes that does not include the search's sample encodes.
    struct TRun
    {
        TJobOutcome Outcome;
        int Passes = 0; // ffmpeg's encoding passes that started
    };

    // Converts `source` with `settings` in a session of its own, as the programs do.
    TRun Convert(const QString& source, const JsonValue& settings)
    {
        // Declared first so that it is destroyed last: the session and the open file go before the
        // folder they use is deleted.
        QTemporaryDir store;
        TDbFile file;
        EncodeTestKit::OpenStore(file, store.path(), settings);
        TEncodeSession session(&file, EncodeTestKit::Ffmpeg());
        // Connected before the file is added, so that the first pass cannot start uncounted.
        QSignalSpy started(&session, &TEncodeSession::PassStarted);
        const TJobId id = session.AddFiles({source}).first();
        // Runs the event loop, which the session needs to make progress, for up to five minutes.
        // On a timeout the caller gets a run with no passes and a default outcome.
        if (!QTest::qWaitFor([&] { return !session.Running(); }, 300000))
            return {};
        return {session.Job(id)->Outcome, int(started.size())};
    }

private slots:
    // Qt Test calls this first and runs none of the tests if it fails, so a missing ffmpeg shows
    // up once and not as a failure in every test.
    void initTestCase()
    {
        QVERIFY(FFolder.isValid());
        QVERIFY(!EncodeTestKit::Ffmpeg().isEmpty());
    }

    void windowsCoverTheFileAsAsked_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("windows");
        QTest::newRow("full, a minute") << int(TQualityMode::full) << 60.0 << 1;
        QTest::newRow("sampled, too short to sample") << int(TQualityMode::sampled) << 15.0 << 1;
        // From a minute to ten minutes the count follows one window per 20 seconds: 60 / 20 = 3
        // and 600 / 20 = 30. Two hours still give 30, so there the windows must grow longer to
        // keep their share of the file.
        QTest::newRow("sampled, a minute") << int(TQualityMode::sampled) << 60.0 << 3;
        QTest::newRow("sampled, ten minutes") << int(TQualityMode::sampled) << 600.0 << 30;
        QTest::newRow("sampled, two hours") << int(TQualityMode::sampled) << 7200.0 << 30;
        QTest::newRow("off") << int(TQualityMode::off) << 60.0 << 0;
    }
    void windowsCoverTheFileAsAsked()
    {
        QFETCH(int, mode);
        QFETCH(double, duration);
        QFETCH(int, windows);
        const QList<TQualityWindow> found = TQualityMeasure::Windows(TQualityMode(mode), duration);
        QCOMPARE(found.size(), windows);
        double covered = 0;
        // Where the previous window ended. Requiring each start to be at or after it proves that
        // windows are in order, do not overlap and do not begin before 0.
        double end = 0;
        for (const TQualityWindow& window : found) {
            QVERIFY(window.Start >= end);
            end = window.Start + window.Length;
            covered += window.Length;
        }
        // The small allowance absorbs rounding in the sums. The windows must cover at least a
        // tenth of the file: for two hours that is 720 seconds, so 30 windows average 24 seconds
        // or more.
        QVERIFY(end <= duration + 1e-9);
        if (windows > 0)
            QVERIFY2(covered >= 0.1 * duration - 1e-9, qPrintable(QString::number(covered)));
    }

    void aCopyOfTheSourceMeasuresAsIdentical()
    {
        const QString source = Path(QStringLiteral("copy-source.mp4"));
        QVERIFY(MakeSource(source, 3));
        const QString copy = Path(QStringLiteral("copy.mp4"));
        QVERIFY(QFile::copy(source, copy));
        const TQualityReading reading = Measure(source, copy, TQualityMode::full, 3);
        QVERIFY2(reading.Measured, qPrintable(reading.Error));
        // 3 seconds at 25 frames a second: each frame was compared, none dropped or repeated.
        QCOMPARE(reading.Frames, 75);
        QVERIFY(reading.SsimAverage >= 0.9999);
        QVERIFY(reading.SsimMin >= 0.9999);
        // Identical frames have no error, which makes PSNR infinite; the reading is expected to
        // hold its upper limit instead.
        QCOMPARE(reading.PsnrAverage, TQualityReading::MaxPsnr);
    }

    // A second of black frames in an otherwise faithful output: the lowest frame lies in it, and
    // the source is scaled to the output's size before frames are compared.
    void theLowestFrameLiesInTheDamage()
    {
        const QString source = Path(QStringLiteral("damage-source.mp4"));
        QVERIFY(MakeSource(source, 6));
        const QString damaged = Path(QStringLiteral("damaged.mp4"));
        // Frames are 0.04 s apart and between() includes both ends, so 3 to 3.96 blackens the 25
        // frames numbered 75 to 99. Scaling to 160x120 makes the output smaller than its source.
        QVERIFY(Ffmpeg({QStringLiteral("-i"), source, QStringLiteral("-vf"),
                        QStringLiteral("scale=160:120,drawbox=enable='between(t,3,3.96)':c=black:t=fill"),
                        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"),
                        QStringLiteral("18"), damaged}));
        const TQualityReading reading = Measure(source, damaged, TQualityMode::full, 6);
        QVERIFY2(reading.Measured, qPrintable(reading.Error));
        QVERIFY2(reading.SsimMinAt >= 3 && reading.SsimMinAt < 4,
                 qPrintable(QString::number(reading.SsimMinAt)));
        QVERIFY(reading.SsimMin < 0.5);
        QVERIFY(reading.SsimAverage > reading.SsimMin);
        // The lowest frame may lie anywhere from 3 up to 4 seconds, so this text fits only if the
        // fraction is dropped and not rounded.
        QCOMPARE(TQualityMeasure::TimeText(reading.SsimMinAt), QStringLiteral("00:00:03"));
    }

    // The windows of a sampled measurement tell the same average as every frame of a file whose
    // quality does not change much along it.
    void sampledAgreesWithFull()
    {
        const QString source = Path(QStringLiteral("long-source.mp4"));
        QVERIFY(MakeSource(source, 40));
        const QString output = Path(QStringLiteral("long-output.mp4"));
        QVERIFY(Ffmpeg({QStringLiteral("-i"), source, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                        QStringLiteral("-crf"), QStringLiteral("30"), output}));
        // Both modes read the same pair of files, so a difference between the averages comes from
        // which frames were compared.
        const TQualityReading full = Measure(source, output, TQualityMode::full, 40);
        const TQualityReading sampled = Measure(source, output, TQualityMode::sampled, 40);
        QVERIFY2(full.Measured && sampled.Measured, qPrintable(full.Error + sampled.Error));
        QCOMPARE(full.Frames, 1000);
        // 100 frames are a tenth of the 1000; staying below 1000 shows that the sampled mode did
        // leave frames out.
        QVERIFY(sampled.Frames >= 100 && sampled.Frames < 1000);
        QVERIFY2(std::abs(full.SsimAverage - sampled.SsimAverage) <= 0.003,
                 qPrintable(QStringLiteral("%1 %2").arg(full.SsimAverage).arg(sampled.SsimAverage)));
        // Staying below the limit shows that the output really lost something, so the agreement
        // above is not that of two perfect copies.
        QVERIFY(full.PsnrAverage > 20 && full.PsnrAverage < TQualityReading::MaxPsnr);
    }

    // The floor on a real encoding pass: an output below it fails with what was measured and where
    // (the session then puts the earlier output back, as for any failed pass); one above it passes.
    void anEncodingPassFailsBelowItsFloor_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("floor");
        QTest::addColumn<bool>("passes");
        QTest::newRow("starved") << QStringLiteral("-b:v 8k") << 0.99 << false;
        QTest::newRow("sane") << QStringLiteral("-crf 18") << 0.9 << true;
        // The same starved rate as in the first row, now passing: it is the floor that fails a
        // pass, not the low rate itself.
        QTest::newRow("no floor") << QStringLiteral("-b:v 8k") << 0.0 << true;
    }
    void anEncodingPassFailsBelowItsFloor()
    {
        QFETCH(QString, rate);
        QFETCH(double, floor);
        QFETCH(bool, passes);
        const QString source = Path(QStringLiteral("floor-source.mp4"));
        // The rows share one source, while the output is overwritten by each of them through -y in
        // the command.
        if (!QFile::exists(source))
            QVERIFY(MakeSource(source, 3));
        const QString output = Path(QStringLiteral("floor-output.mp4"));
        // The check travels with the encode: the encoder compares Output with Quality.Source after
        // the pass and holds the average against MinSsim.
        TOutputCheck check;
        check.Output = output;
        check.Quality.Mode = TQualityMode::full;
        check.Quality.MinSsim = floor;
        check.Quality.Source = source;
        TffmpegEncoder encoder(EncodeTestKit::Ffmpeg());
        QSignalSpy stopped(&encoder, &TExtenalAppExecute::OnStopEvent);
        // The command is one string, which lets `rate` carry an option and its value together.
        QVERIFY(encoder.DoEncode(QStringLiteral("-y -i %1 -c:v libx264 %2 %3").arg(source, rate, output),
                                 false, check));
        QVERIFY(stopped.wait(120000));
        // The spy keeps one argument list per emission: the result comes first, the error text
        // second.
        const auto result = stopped.at(0).at(0).value<TExtenalAppExecuteResult>();
        const QString error = stopped.at(0).at(1).toString();
        // A reading is expected in each row, the failing one and the one without a floor included,
        // so a caller can show the figures either way.
        QVERIFY2(encoder.Quality().Measured, qPrintable(error));
        QCOMPARE(result == E_ok, passes);
        if (!passes) {
            QVERIFY2(error.startsWith(QStringLiteral("SSIM 0.")), qPrintable(error));
            // The floor is written with four decimals, 0.99 as 0.9900. The last digit of the time
            // stays open, since any second of the short clip may hold the lowest frame.
            QVERIFY2(error.contains(QStringLiteral(" below 0.9900, lowest at 00:00:0")), qPrintable(error));
            QVERIFY(error.contains(QString::number(encoder.Quality().SsimAverage, 'f', 4)));
        }
    }

    // The target mode's search, then the whole file at the value found, measured in full and, when
    // it falls short, once more at the corrected value: the whole file reaches the target, and
    // content that is harder to encode gets a value that spends more bits.
    void theSearchFindsAValuePerContent()
    {
        const double target = 0.95;
        // Ordered from easy to hard to encode: still colour bars, a moving test picture, then
        // random noise in luma. The comparison at the end of the test relies on this order.
        const QStringList sources{QStringLiteral("smptebars=size=320x240:rate=25:duration=9"),
                                  QStringLiteral("testsrc2=size=320x240:rate=25:duration=9"),
                                  QStringLiteral("nullsrc=size=320x240:rate=25:duration=9,"
                                                 "geq=lum='random(1)*255':cb=128:cr=128")};
        QList<int> chosen;
        for (const QString& picture : sources) {
            // The size of `chosen` serves as the clip's number, 0 to 2, because a value is
            // appended only at the end of each round.
            const QString source = Path(QStringLiteral("search-%1.mkv").arg(chosen.size()));
            QVERIFY(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture,
                            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"),
                            QStringLiteral("0"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source}));
            TQualitySearch search(EncodeTestKit::Ffmpeg(), source, 9, &X264);
            const TQualitySearch::TResult found = search.Find(target);
            QVERIFY2(found.Found, qPrintable(found.Error));
            // Holds the search to a small number of trial encodes, so that it stays cheap beside
            // converting the file.
            QVERIFY(found.Encodes <= 6);
            int quality = found.Quality;
            TQualityReading whole;
            // The first round encodes at the value the search found. If the whole file misses the
            // target, the second uses the corrected value and has to reach it.
            for (int pass = 0; pass < 2; ++pass) {
                const QString output =
                    Path(QStringLiteral("searched-%1-%2.mkv").arg(chosen.size()).arg(pass));
                QVERIFY(
                    Ffmpeg(QStringList{QStringLiteral("-i"), source} + X264(quality) + QStringList{output}));
                whole = Measure(source, output, TQualityMode::full, 9);
                QVERIFY2(whole.Measured, qPrintable(whole.Error));
                if (whole.SsimAverage >= target)
                    break;
                // The correction starts from what the whole file really scored at this value,
                // which the samples could only estimate.
                quality = search.Corrected(quality, whole.SsimAverage, target);
            }
            QVERIFY2(
                whole.SsimAverage >= target,
                qPrintable(QStringLiteral("%1: %2 at %3").arg(picture).arg(whole.SsimAverage).arg(quality)));
            // The search's own value is kept, not a corrected one, so the ordering below judges
            // the search alone. CRF must fall strictly as the content gets harder.
            chosen.append(found.Quality);
        }
        QVERIFY2(chosen[0] > chosen[1] && chosen[1] > chosen[2],
                 qPrintable(QStringLiteral("%1 %2 %3").arg(chosen[0]).arg(chosen[1]).arg(chosen[2])));
    }

    // An output is compared in its encoder's own format, so that a 10-bit picture keeps its steps;
    // its PSNR is then on the 10-bit scale (a peak of 255 there would take about 12 dB off).
    void theComparisonTakesTheEncodersFormat_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("format");
        QTest::newRow("H.264") << QStringLiteral("h264") << QStringLiteral("yuv420p");
        QTest::newRow("HEVC 10-bit") << QStringLiteral("hevc10") << QStringLiteral("yuv420p10le");
        QTest::newRow("AV1") << QStringLiteral("av1") << QStringLiteral("yuv420p10le");
        QTest::newRow("copy") << QStringLiteral("copy") << QStringLiteral("yuv420p");
        QTest::newRow("the classic settings") << QString() << QStringLiteral("yuv420p");
    }
    void theComparisonTakesTheEncodersFormat()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, format);
        // A row without an encoder name passes a null pointer, for which the 8-bit format is
        // expected.
        QCOMPARE(TEncodeRunSetup::ComparisonFormat(encoder.isEmpty() ? nullptr : FindVideoEncoder(encoder)),
                 format);
        // Rows with an 8-bit format are finished here; the 10-bit ones go on to measure a real
        // pair of files.
        if (format != u"yuv420p10le")
            return;
        const QString source = Path(QStringLiteral("ten-bit-source.mkv"));
        const QString output = Path(QStringLiteral("ten-bit-output.mkv"));
        // Shared by the two 10-bit rows. The source is FFV1, which is lossless and can hold 10
        // bits, so the steps of the picture are lost in the x265 encode alone.
        if (!QFile::exists(output)) {
            QVERIFY(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc2=size=160x120:rate=25:duration=1"),
                            QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p10le"), source}));
            QVERIFY(Ffmpeg({QStringLiteral("-i"), source, QStringLiteral("-c:v"), QStringLiteral("libx265"),
                            QStringLiteral("-crf"), QStringLiteral("28"), QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p10le"), output}));
        }
        // The same pair is measured twice: `eight` keeps the default format, `ten` is told to
        // compare in the encoder's.
        TQualityMeasure eight(EncodeTestKit::Ffmpeg(), source, output);
        TQualityMeasure ten(EncodeTestKit::Ffmpeg(), source, output);
        ten.SetPixelFormat(format);
        const TQualityReading inEight = eight.Measure(TQualityMode::full, 1);
        const TQualityReading inTen = ten.Measure(TQualityMode::full, 1);
        QVERIFY2(inEight.Measured && inTen.Measured, qPrintable(inEight.Error + inTen.Error));
        QCOMPARE(inTen.Frames, 25);
        // A peak of 255 in place of 1023 shifts PSNR by 20 * log10(1023 / 255), about 12 dB. A
        // limit of 2 dB leaves room for real differences between the formats and still catches
        // that shift.
        QVERIFY2(std::abs(inTen.PsnrAverage - inEight.PsnrAverage) < 2,
                 qPrintable(QStringLiteral("%1 %2").arg(inTen.PsnrAverage).arg(inEight.PsnrAverage)));
        QVERIFY(inTen.SsimAverage > 0.8 && inTen.SsimAverage < 1);
    }

    // A sampled check of a real pass: the pass puts a keyframe just before each window, so that
    // no window decodes the output from a keyframe seconds before it, and what the windows measure
    // still agrees with every frame.
    void aSampledCheckComparesFromKeyframesPlacedForIt()
    {
        // The clip of sampledAgreesWithFull, with the same 40 seconds; it is made here when this
        // test runs on its own.
        const QString source = Path(QStringLiteral("long-source.mp4"));
        if (!QFile::exists(source))
            QVERIFY(MakeSource(source, 40));
        const QString folder = Path(QStringLiteral("sampled-out"));
        JsonValue settings = EncodeTestKit::FastSettings(folder);
        settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("Source")));
        settings.setMember(QStringLiteral("QualityCheck"), JsonValue::makeInt(int(TQualityMode::sampled)));
        // x265 places a keyframe only every 250 frames of its own accord.
        settings.setMember(QStringLiteral("VideoCodec"), JsonValue::makeString(QStringLiteral("hevc")));
        const TRun run = Convert(source, settings);
        QVERIFY2(run.Outcome.Code == TJobCode::done, qPrintable(run.Outcome.ErrorText));
        const TQualityReading& sampled = run.Outcome.Figures.Reading;
        QVERIFY(sampled.Measured);
        // Recomputed from the same duration to learn where the keyframes should be. 40 seconds
        // give 2 windows, and the 100 frames compared are 4 seconds, a tenth of the file.
        const QList<TQualityWindow> windows = TQualityMeasure::Windows(TQualityMode::sampled, 40);
        QCOMPARE(windows.size(), 2);
        QCOMPARE(sampled.Frames, 100);

        const QString output = folder + QStringLiteral("/long-source.mp4");
        QProcess probe;
        // With -skip_frame nokey the decoder returns keyframes only, and the csv form without a
        // section name prints one time in seconds per line.
        probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                     QStringLiteral("v:0"), QStringLiteral("-skip_frame"), QStringLiteral("nokey"),
                     QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), output});
        QVERIFY(probe.waitForFinished(60000) && probe.exitCode() == 0);
        QList<double> keyframes;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            // The output ends in a line break, so the split leaves an empty last piece; converted,
            // it would read as a keyframe at 0.
            if (!line.trimmed().isEmpty())
                keyframes << line.trimmed().toDouble();
        }
        for (const TQualityWindow& window : windows) {
            const bool placed = std::any_of(keyframes.cbegin(), keyframes.cend(), [&window](double at) {
                // At or before the window's start and less than 0.15 s ahead of it, which is 3
                // frames at 25 a second: for a window at 10 s, 9.88 counts and 9.84 does not.
                return at <= window.Start && at > window.Start - 0.15;
            });
            QVERIFY2(placed, qPrintable(QStringLiteral("%1 among %2")
                                            .arg(window.Start)
                                            .arg(QString::fromUtf8(probe.readAllStandardOutput()))));
        }
        // Two windows of x265 output, whose frame threads vary the result a little from run to run
        // on a loaded machine: the sampled figure is held to its whole-file figure more loosely than
        // the x264 comparison above.
        const TQualityReading full = Measure(source, output, TQualityMode::full, 40);
        QVERIFY2(std::abs(full.SsimAverage - sampled.SsimAverage) <= 0.005,
                 qPrintable(QStringLiteral("%1 %2").arg(full.SsimAverage).arg(sampled.SsimAverage)));
    }

    // The target mode as the programs run it: the search, the whole file at the value found,
    // measured in full. Content that is harder to encode gets a value that spends more bits.
    void theTargetModeConvertsAtTheValueItFinds()
    {
        const double target = 0.95;
        const QStringList pictures{QStringLiteral("smptebars=size=160x120:rate=25:duration=3"),
                                   QStringLiteral("nullsrc=size=160x120:rate=25:duration=3,"
                                                  "geq=lum='random(1)*255':cb=128:cr=128")};
        QList<int> chosen;
        for (const QString& picture : pictures) {
            // Numbered by the values collected so far, so each picture gets a source and an output
            // folder of its own.
            const QString source = Path(QStringLiteral("target-%1.mkv").arg(chosen.size()));
            QVERIFY(MakePicture(source, picture));
            const QString folder = Path(QStringLiteral("target-out-%1").arg(chosen.size()));
            const TRun run = Convert(source, TargetSettings(folder, target));
            const TOutputFigures& figures = run.Outcome.Figures;
            QVERIFY2(run.Outcome.Code == TJobCode::done, qPrintable(run.Outcome.ErrorText));
            QVERIFY(figures.Reading.Measured);
            // 3 seconds at 25 frames a second: the whole file was measured, not just the samples.
            QCOMPARE(figures.Reading.Frames, 75);
            QVERIFY2(figures.Reading.SsimAverage >= target,
                     qPrintable(QString::number(figures.Reading.SsimAverage)));
            // 0 to 51 is the CRF range of 8-bit x264.
            QVERIFY(figures.Quality >= 0 && figures.Quality <= 51);
            // The prediction comes from the samples and must reach the target by itself; the check
            // above holds the finished file to the same figure.
            QVERIFY(figures.Predicted >= target);
            QVERIFY(figures.Bytes > 0 && figures.KbitPerSecond > 0);
            // The length read from the output may differ a little from the source's through
            // container rounding, so it gets a tolerance; the expected length is exact.
            QVERIFY(std::abs(figures.MeasuredSeconds - 3) < 0.1);
            QCOMPARE(figures.ExpectedSeconds, 3.0);
            chosen.append(figures.Quality);
        }
        QVERIFY2(chosen[0] > chosen[1], qPrintable(QStringLiteral("%1 %2").arg(chosen[0]).arg(chosen[1])));
    }

    // Samples that miss the hard part of a file promise too much: the whole file falls short and is
    // converted once more at a value that spends more bits; with a floor above what that gives,
    // the file fails after it and nothing of it is left.
    void aFileThatFallsShortIsConvertedOnceMore_data()
    {
        QTest::addColumn<double>("floor");
        QTest::addColumn<bool>("done");
        QTest::newRow("no floor") << 0.0 << true;
        // A floor that a lossy encode at the corrected value does not reach, so the job must fail
        // after its second pass.
        QTest::newRow("floor out of reach") << 0.9999 << false;
    }
    void aFileThatFallsShortIsConvertedOnceMore()
    {
        QFETCH(double, floor);
        QFETCH(bool, done);
        // Samples of 12 s lie at 2-4 s and 8-10 s: the noise between them goes unseen.
        const QString source = Path(QStringLiteral("hidden-noise.mkv"));
        if (!QFile::exists(source))
            QVERIFY(
                MakePicture(source, QStringLiteral("smptebars=size=160x120:rate=25:duration=12,"
                                                   "geq=lum='if(between(T,4.5,7.5),random(1)*255,lum(X,Y))':"
                                                   "cb='cb(X,Y)':cr='cr(X,Y)'")));
        const QString folder = Path(QStringLiteral("hidden-out"));
        QVERIFY(QDir().mkpath(folder));
        const QString output = folder + QStringLiteral("/hidden-noise.mp4");
        // Written anew for each row, as a successful row leaves a converted file under this name.
        // The failing row needs known bytes to prove that they come back.
        QVERIFY(EncodeTestKit::WriteFile(output, "the earlier output"));
        JsonValue settings = TargetSettings(folder, 0.97);
        settings.setMember(QStringLiteral("MinSsim"), JsonValue::makeDouble(floor));
        const TRun run = Convert(source, settings);
        // One pass at the value found and one at the corrected value, in both rows: missing the
        // floor does not lead to a third.
        QCOMPARE(run.Passes, 2);
        const TOutputFigures& figures = run.Outcome.Figures;
        QVERIFY(figures.Reading.Measured);
        // The samples promised enough, so the second pass was caused by the whole file's own
        // reading and not by a poor search result.
        QVERIFY(figures.Predicted >= 0.97);
        QCOMPARE(run.Outcome.Code == TJobCode::done, done);
        if (done) {
            QVERIFY2(figures.Reading.SsimAverage >= 0.97,
                     qPrintable(QString::number(figures.Reading.SsimAverage)));
            QVERIFY(figures.Bytes > 0);
            return;
        }
        // The reported floor is MinSsim, not the target of 0.97.
        QVERIFY2(run.Outcome.ErrorText.contains(QStringLiteral(" below 0.9999, lowest at 00:00:0")),
                 qPrintable(run.Outcome.ErrorText));
        QCOMPARE(EncodeTestKit::ReadFile(output), QByteArray("the earlier output"));
        // The output's name is the only entry left: no partial file, set-aside or claim remains in
        // the folder.
        QCOMPARE(EncodeTestKit::OutputEntries(folder), QStringList{QStringLiteral("hidden-noise.mp4")});
    }

    // A cancel during the search cancels the job: no encoding pass follows, nothing is written.
    void aCancelDuringTheSearchCancelsTheJob()
    {
        const QString source = Path(QStringLiteral("cancelled.mkv"));
        // Half a minute of moving picture with a high target keeps the search busy long enough for
        // the cancel to arrive while it runs.
        QVERIFY(MakePicture(source, QStringLiteral("testsrc2=size=320x240:rate=25:duration=30")));
        const QString folder = Path(QStringLiteral("cancelled-out"));
        QTemporaryDir store;
        TDbFile file;
        EncodeTestKit::OpenStore(file, store.path(), TargetSettings(folder, 0.99));
        TEncodeSession session(&file, EncodeTestKit::Ffmpeg());
        QSignalSpy started(&session, &TEncodeSession::PassStarted);
        QSignalSpy progress(&session, &TEncodeSession::JobProgress);
        const TJobId id = session.AddFiles({source}).first();
        // The first progress signal marks the moment when work on the job is under way. The state
        // check after it makes sure that this is the search and not yet an encoding pass.
        QVERIFY(QTest::qWaitFor([&] { return !progress.isEmpty(); }, 30000));
        QCOMPARE(session.Job(id)->State, TJobState::measuring);
        QVERIFY(session.Cancel(id));
        // Cancelling only asks; the job ends in the event loop, so the outcome is read once the
        // session has stopped running.
        QVERIFY(QTest::qWaitFor([&] { return !session.Running(); }, 60000));
        QCOMPARE(session.Job(id)->Outcome.Code, TJobCode::cancelled);
        QCOMPARE(started.size(), 0);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/cancelled.mp4")));
    }

    // The samples of one value run side by side: one that fails, not the first, still ends the search.
    void aSampleThatFailsEndsTheSearch()
    {
        const QString source = Path(QStringLiteral("failing-sample.mkv"));
        QVERIFY(MakePicture(source, QStringLiteral("testsrc2=size=320x240:rate=25:duration=30")));
        // Checked first because the next line reads the second sample, and QList::at() must not be
        // given an index past the end.
        QVERIFY(TQualitySearch::Samples(30).size() >= 2);
        const double second = TQualitySearch::Samples(30).at(1).Start;
        int asked = 0;
        // This builder returns a complete command line with input, range and output, where X264
        // gives codec arguments alone. Samples that start at `second` or later ask for an encoder
        // ffmpeg does not have, so the first one succeeds and the rest fail.
        TQualitySearch search(EncodeTestKit::Ffmpeg(), source, 0, 30,
                              [&](int quality, double start, double seconds, const QString& encoded) {
                                  ++asked;
                                  const QString codec = start >= second ? QStringLiteral("no-such-encoder")
                                                                        : QStringLiteral("libx264");
                                  return QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                     QStringLiteral("-ss"),       QString::number(start),
                                                     QStringLiteral("-t"),        QString::number(seconds),
                                                     QStringLiteral("-i"),        source,
                                                     QStringLiteral("-c:v"),      codec,
                                                     QStringLiteral("-crf"),      QString::number(quality),
                                                     QStringLiteral("-y"),        encoded};
                              });
        const TQualitySearch::TResult found = search.Find(0.95);
        QVERIFY(!found.Found);
        // ffmpeg's message has to come through to the result, so that the user learns which
        // encoder failed.
        QVERIFY(found.Error.contains(QStringLiteral("no-such-encoder")));
        // One call for each sample of the first value: they were all started, and no second value
        // was tried after the failure.
        QCOMPARE(asked, int(TQualitySearch::Samples(30).size()));
    }

    void whatIsNotMediaIsNotMeasured()
    {
        const QString source = Path(QStringLiteral("junk-source.mp4"));
        QVERIFY(MakeSource(source, 1));
        const QString junk = Path(QStringLiteral("junk.mp4"));
        // 4096 equal bytes under a video's name. The source is a real clip, so the failure can
        // only come from the output.
        QVERIFY(EncodeTestKit::WriteFile(junk, QByteArray(4096, 'x')));
        const TQualityReading reading = Measure(source, junk, TQualityMode::full, 1);
        QVERIFY(!reading.Measured);
        QVERIFY(!reading.Error.isEmpty());
    }
};

// Runs the tests under a QCoreApplication: processes and signals get their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestQuality)
#include "test_quality.moc"
