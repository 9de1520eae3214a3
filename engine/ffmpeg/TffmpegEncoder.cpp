#include "engine/ffmpeg/TffmpegEncoder.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/IDebugLogSink.h"
#include "engine/ffmpeg/StatusMarkers.h"
#include "engine/settings/SettingsCheck.h"
#include "engine/text/ClockText.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QtNumeric>

#include <utility>

namespace {

// The text after `key` at its first occurrence in `block`: `length` characters, or up to the end.
QString textAfter(const QString& block, const QString& key, qsizetype length = -1)
{
    const qsizetype at = block.indexOf(key);
    return at < 0 ? QString() : block.mid(at + key.size(), length);
}

bool isBlankOrControl(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

// The complete lines of a block, as ffmpeg wrote them: a block always ends in a carriage return,
// so no line is split between two blocks; only the line feed of a line's CR LF end may open the
// next block.
QStringList blockLineList(const QString& block)
{
    QStringList lines = block.split(u'\r');
    lines.removeLast(); // after the closing carriage return: nothing
    for (QString& line : lines) {
        if (line.startsWith(u'\n'))
            line.remove(0, 1);
    }
    return lines;
}

// A progress line: what ffmpeg rewrites in place while it converts (with "size=" in place of
// "frame" when there is no picture).
bool isProgressLine(const QString& line)
{
    return line.contains(QStringLiteral("time=")) &&
           (line.contains(QStringLiteral("frame")) || line.contains(QStringLiteral("size=")));
}

// A block as lines for the log window: its leading line feed belongs to the previous block's
// last line, and its closing carriage return ends its own last line.
QString blockLines(const QString& block)
{
    QString lines = block;
    if (lines.startsWith(u'\n'))
        lines.remove(0, 1);
    if (lines.endsWith(u'\r'))
        lines.chop(1);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

} // namespace

TffmpegEncoder::TffmpegEncoder(const QString& AppLicationExeName, QObject* parent)
    : TExtenalAppExecute(parent), FAppLicationExeName(AppLicationExeName)
{
}

TffmpegEncoder::~TffmpegEncoder()
{
    StopWorker(); // before the hooks of this class go away
}

bool TffmpegEncoder::DoEncode(const QString& aCommandLineArgs, bool VolumeDetect, const TOutputCheck& check)
{
    if (IsRunning() || Terminated())
        return false;
    PreparePass(VolumeDetect);
    FCheck = check;
    FCheckFailedText = FormatText(LoadResString(rsOutputCheckFailed), {check.Output});
    FCheckUnavailableText = LoadResString(rsOutputCheckNoLibrary);

    const QString& separator = PlatformValues::current().pathSeparator;
    const QString workDir = FAppLicationExeName.left(FAppLicationExeName.lastIndexOf(separator) + 1);
    return RunDosCmd(workDir, FullCommandLine(FAppLicationExeName, aCommandLineArgs));
}

void TffmpegEncoder::PreparePass(bool VolumeDetect)
{
    FVolumeDetect = VolumeDetect;
    FMaxVolume = FMeanVolume = NotMeasured;
    FMaxVolumeUi = FMeanVolumeUi = NotMeasured;
    FQualityUi = {};
    FPassOutputUi.clear();
    FDurationUi = FFractionUi = 0;
    FPersentMsg = LoadResString(VolumeDetect ? rsMeasuredPercent : rsEncodedPercent);
    FElapsedText = LoadResString(rsElapsed);
    FRemainingText = LoadResString(rsRemaining);
    FFailedText = LoadResString(rsEncodeFailed);
    FCanceledText = LoadResString(rsEncodeCanceled);
    FNoVideoText = LoadResString(rsSourceNoVideo);
    FLocale = QLocale();
    FDurationFormat = DurationFormat(FLocale);
}

void TffmpegEncoder::PrepareRun()
{
    RunOnOwnerThread([this, commandLine = RunCommandLine()] {
        UpdateDebugForm(commandLine);
        for (const QString& note : FDebugNotes)
            AddDebugLine(note);
    });
}

void TffmpegEncoder::ProcessStarted()
{
    FErrorMsg = FFailedText;
    FQuality = {};
    lastEncPers = 0;
    FStart.start();
    FSourceSeconds = 0;
    FInputSeen = FInputVideoSeen = FOutputSeen = false;
    FPassOutput.clear();
    FProgressSeen = false;
    FErrorLine.clear();
    FAfterStatistics = false;
    FGiveUpText.clear();
    DoMsg(MarkerEncoding + FormatText(FPersentMsg, {QStringLiteral("0")}));
}

bool TffmpegEncoder::ParseOutput(const QString& block)
{
    if (FDebug.load())
        AddToDebug(blockLines(block));
    FPassOutput += block;
    // Cut back only once it has grown by half again, so a flood of warnings moves the text now
    // and then, not at every block; the end of the pass cuts it to the limit.
    if (FPassOutput.size() > MaxPassOutput + MaxPassOutput / 2)
        FPassOutput.remove(0, FPassOutput.size() - MaxPassOutput);

    if (FSourceSeconds <= 0 && block.contains(QStringLiteral("Duration: "))) {
        // With its hundredths: a source shorter than a second lasts more than nothing.
        const QString text = textAfter(block, QStringLiteral("Duration: "), 11);
        bool ok = false;
        const double seconds = ReadFfmpegTime(text, &ok);
        FSourceSeconds = ok && seconds > 0 ? seconds : double(ReadClockText(text.left(8)));
        // Known only now: ffmpeg would read the whole source for nothing, and again at the retry.
        if (!FVolumeDetect) {
            FGiveUpText = TrimStartProblem(FCheck.StartText, FCheck.Start, FSourceSeconds);
            if (!FGiveUpText.isEmpty()) {
                GiveUp();
                return true;
            }
        }
    }

    if (block.contains(QStringLiteral("frame")) && block.contains(QStringLiteral("time="))) {
        // With its hundredths: in whole seconds a short file's passes would seem to go at a
        // fraction of their pace.
        bool ok = false;
        const double t = ReadFfmpegTime(textAfter(block, QStringLiteral("time="), 11), &ok);
        if (ok && t > 0)
            SendProgress(t);
    }

    NoteLines(block);
    if (!FGiveUpText.isEmpty()) {
        GiveUp();
        return true;
    }

    ParseVolume(block, QStringLiteral("mean_volume:"), FMeanVolume);

    bool completed = false;
    if (FVolumeDetect) {
        completed = block.contains(QStringLiteral("max_volume:"));
        if (completed) {
            ParseVolume(block, QStringLiteral("max_volume:"), FMaxVolume);
            if (FMaxVolume == FMeanVolume)
                FMaxVolume = NotMeasured;
        }
    } else {
        completed = block.contains(QStringLiteral("video:"));
    }
    // A progress time under a second counts: the last picture of a source of one second starts at
    // 0.96 s.
    if (completed && FProgressSeen && FSourceSeconds > 0) {
        FEncodeResult = E_ok;
        return false;
    }
    return true;
}

void TffmpegEncoder::NoteLines(const QString& block)
{
    // Judged line by line, so that the outcome and the error text depend only on what ffmpeg wrote,
    // never on where the reads of the pipe happened to cut it.
    for (const QString& line : blockLineList(block)) {
        if (line.trimmed().isEmpty())
            continue;
        NoteStreams(line);
        if (isProgressLine(line)) {
            if (line.contains(QStringLiteral("frame"))) {
                bool ok = false;
                const QString time = textAfter(line, QStringLiteral("time=")).section(u' ', 0, 0);
                if (ReadFfmpegTime(time, &ok) > 0 && ok)
                    FProgressSeen = true;
            }
            // What went wrong is told after the last progress line.
            FErrorLine.clear();
            FAfterStatistics = false;
        } else if (line.contains(QStringLiteral("video:"))) {
            FAfterStatistics = true;
        } else if (!(FAfterStatistics && line.trimmed().startsWith(u'['))) {
            // The encoders' own closing figures ("[libx264 @ 0x…] kb/s:…") follow the statistics
            // line; they are no reason for a failure.
            FErrorLine = line;
        }
    }
}

// ffmpeg lists the input's streams before it maps them to the output; with no video among them
// there is nothing to convert, and ffmpeg's own words for it vary with the command.
void TffmpegEncoder::NoteStreams(const QString& line)
{
    if (FOutputSeen)
        return;
    if (line.startsWith(QStringLiteral("Input #"))) {
        FInputSeen = true;
    } else if (FInputSeen && line.trimmed().startsWith(QStringLiteral("Stream #"))) {
        // A cover picture of a sound file is listed as a video stream of one picture.
        if (line.contains(QStringLiteral(": Video: ")) && !line.contains(QStringLiteral("(attached pic)")))
            FInputVideoSeen = true;
    } else if (line.startsWith(QStringLiteral("Stream mapping:")) ||
               line.startsWith(QStringLiteral("Output #"))) {
        FOutputSeen = true;
        if (FInputSeen && !FInputVideoSeen && FGiveUpText.isEmpty())
            FGiveUpText = FNoVideoText;
    }
}

void TffmpegEncoder::SendProgress(double seconds)
{
    if (FSourceSeconds <= 0) {
        DoMsg(MarkerEncoding + FormatText(FPersentMsg, {QStringLiteral("--")}));
        return;
    }
    const double p = seconds * 100.0 / FSourceSeconds;
    lastEncPers = p;
    // Rounding's error must not take a whole percent off (19.4 s of 20 s is 97 %).
    QString text = FormatText(FPersentMsg, {QStringLiteral("%1").arg(static_cast<qint64>(p + 1e-9), 2)});
    const qint64 elapsedMs = FStart.elapsed();
    text += FElapsedText + FormatDuration(elapsedMs / 1000, FLocale, FDurationFormat);
    if (p != 0) {
        // Beyond 100 % (an input longer than its stated duration) this turns negative, which
        // FormatDuration shows as nothing remaining.
        const double remainingMs = double(elapsedMs) / p * (100.0 - p);
        text += FRemainingText +
                FormatDuration(static_cast<qint64>(remainingMs) / 1000, FLocale, FDurationFormat);
    }
    RunOnOwnerThread([this, duration = FSourceSeconds, fraction = qBound(0.0, p / 100.0, 1.0)] {
        FDurationUi = duration;
        FFractionUi = fraction;
    });
    DoMsg(MarkerEncoding + text);
}

void TffmpegEncoder::ParseVolume(const QString& block, const QString& key, double& value) const
{
    if (value != NotMeasured || !block.contains(key))
        return;
    QString rest = textAfter(block, key);
    qsizetype begin = 0;
    while (begin < rest.size() && isBlankOrControl(rest.at(begin)))
        ++begin;
    qsizetype end = begin;
    while (end < rest.size() && !isBlankOrControl(rest.at(end)))
        ++end;
    bool ok = false;
    const double number = QStringView(rest).mid(begin, end - begin).toDouble(&ok);
    if (ok && qIsFinite(number)) // "-inf dB" of digital silence is no usable measurement
        value = number;
}

void TffmpegEncoder::ProcessFinished(TExtenalAppExecuteResult result, const QString& message)
{
    switch (result) {
    case E_ok:
        if (!FVolumeDetect && !FCheck.Output.isEmpty() && !FCheck.Passes(FSourceSeconds)) {
            FEncodeResult = E_Error;
            // Without ffmpeg's library no file at all can be read: the output is not to blame.
            const QString missing = TOutputCheck::MissingLibrary();
            FErrorMsg = missing.isEmpty() ? FCheckFailedText : FormatText(FCheckUnavailableText, {missing});
            break;
        }
        if (!FVolumeDetect && !QualityPasses())
            break;
        DoMsg(MarkerEncoding + FormatText(FPersentMsg, {QStringLiteral("100")}));
        break;
    case E_exception:
        FErrorMsg = FFailedText;
        break;
    case E_Cancel:
        FErrorMsg = FCanceledText;
        break;
    case E_Error:
        // In place of the runner's last line of the last read, which depends on how the reads cut
        // the output.
        if (!FGiveUpText.isEmpty())
            FErrorMsg = FGiveUpText;
        else if (FInputSeen && !FInputVideoSeen) // ffmpeg refused before it listed the output
            FErrorMsg = FNoVideoText;
        else
            FErrorMsg = FErrorLine.isEmpty() ? FFailedText : FErrorLine;
        break;
    }
    RunOnOwnerThread([this, maxVolume = FMaxVolume, meanVolume = FMeanVolume, quality = FQuality,
                      output = std::exchange(FPassOutput, QString()).right(MaxPassOutput)] {
        FMaxVolumeUi = maxVolume;
        FMeanVolumeUi = meanVolume;
        FQualityUi = quality;
        FPassOutputUi = output;
    });
}

// Worker thread, after the duration check passed: compares the output with its source where the
// check asks for it. False, with the result and error text of the pass set, when the output fails
// its floor, cannot be measured, or the pass is cancelled meanwhile.
bool TffmpegEncoder::QualityPasses()
{
    const TQualityCheck& quality = FCheck.Quality;
    // A floor asked for without saying how much to compare is judged on every frame.
    const TQualityMode mode =
        quality.Mode == TQualityMode::off && quality.MinSsim > 0 ? TQualityMode::full : quality.Mode;
    if (mode == TQualityMode::off || FCheck.Output.isEmpty())
        return true;
    TQualityMeasure measure(FAppLicationExeName, quality.Source, FCheck.Output);
    measure.SetSourceOffset(FCheck.Start);
    measure.SetPixelFormat(quality.PixelFormat);
    measure.SetWindows(quality.Windows);
    measure.SetStopCheck([this] { return StopRequested(); });
    FQuality = measure.Measure(mode, FCheck.ExpectedSeconds(FSourceSeconds));
    if (!FQuality.Measured) {
        FEncodeResult = StopRequested() ? E_Cancel : E_Error;
        FErrorMsg = StopRequested() ? FCanceledText : FQuality.Error;
        return false;
    }
    if (quality.MinSsim > 0 && FQuality.SsimAverage < quality.MinSsim) {
        FEncodeResult = E_Error;
        FErrorMsg =
            FormatText(LoadResString(rsQualityBelowFloor), {QString::number(FQuality.SsimAverage, 'f', 4),
                                                            QString::number(quality.MinSsim, 'f', 4),
                                                            TQualityMeasure::TimeText(FQuality.SsimMinAt)});
        return false;
    }
    return true;
}

void TffmpegEncoder::AddToDebug(const QString& Msg)
{
    RunOnOwnerThread([this, Msg] { AddDebugLine(Msg); });
}

// ---- owner's thread ----

void TffmpegEncoder::UpdateDebugForm(const QString& commandLine)
{
    if (!FDebug.load()) {
        if (FDebugForm && FDebugSink)
            FDebugSink->CloseDebugLog(FDebugForm.data());
        FDebugForm = nullptr;
        return;
    }
    if (FDebugForm || !FDebugSink)
        return;
    FDebugForm = FDebugSink->OpenDebugLog(commandLine);
    AddDebugLine(commandLine);
    AddDebugLine(QString());
}

void TffmpegEncoder::AddDebugLine(const QString& line)
{
    if (FDebugForm && FDebugSink)
        FDebugSink->AddDebugLines(FDebugForm.data(), line);
}
