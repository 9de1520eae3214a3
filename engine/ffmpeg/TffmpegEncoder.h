#pragma once

#include "engine/ffmpeg/TExtenalAppExecute.h"
#include "engine/output/TOutputCheck.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QStringList>

#include <atomic>

class IDebugLogSink;

// The runner, fitted to ffmpeg: one DoEncode() per pass. It reads the input's duration, the
// progress and the closing statistics from ffmpeg's output, and in a measuring pass the mean and
// maximum audio volume; it sends progress texts ("&Enc" followed by the percentage and the elapsed
// and remaining times) to OnMsgEvent, and can show all of ffmpeg's output in a log window.
//
// A pass succeeds only when ffmpeg has shown a duration of a second or more, at least one progress
// time above 0, and its closing line ("video:" for an encoding pass, "max_volume:" for a measuring
// one). A pass that fails has for its error text the last line ffmpeg wrote after its last progress
// line, its closing statistics and the encoders' figures after them left out; with no such line,
// "Encode failed!". The text depends only on ffmpeg's output, not on how the pipe's reads cut it.
// An encoding pass whose trim start (TOutputCheck::Start) lies beyond the duration ffmpeg shows is
// ended at once, with a text that names the setting.
class TffmpegEncoder : public TExtenalAppExecute
{
    Q_OBJECT

public:
    // `AppLicationExeName`: full path of the ffmpeg program; its folder is the working folder.
    explicit TffmpegEncoder(const QString& AppLicationExeName, QObject* parent = nullptr);
    ~TffmpegEncoder() override;

    // Starts one ffmpeg pass with the argument text `aCommandLineArgs`; `VolumeDetect` marks a
    // measuring pass. Returns false, and starts nothing, while a run is in progress or after
    // DoStop(). The pass ends with OnStopEvent; ErrorMsg() then holds the error text, and after a
    // measuring pass MaxVolume() and MeanVolume() hold the measurement. An encoding pass that ffmpeg
    // reports as successful fails (E_Error) when its output does not pass `check` (read on the
    // worker thread; the source's duration is the one ffmpeg showed).
    bool DoEncode(const QString& aCommandLineArgs, bool VolumeDetect, const TOutputCheck& check = {});

    // What the quality check of the last encoding pass measured; not Measured when the check was
    // off or could not measure.
    const TQualityReading& Quality() const { return FQualityUi; }

    // Volumes in dB measured by the last pass; NotMeasured when the output showed none (a maximum
    // equal to the mean counts as none).
    static constexpr double NotMeasured = -30000;
    double MaxVolume() const { return FMaxVolumeUi; }
    double MeanVolume() const { return FMeanVolumeUi; }

    // Owner's thread: the input's duration in seconds as ffmpeg showed it (0 while not known), and
    // how far the pass has come (0 to 1), as of the last progress text.
    double SourceDuration() const { return FDurationUi; }
    double PassFraction() const { return FFractionUi; }

    // Everything ffmpeg printed during the last pass, up to the point where it was judged (the
    // newest MaxPassOutput characters of it); set when the pass ends.
    QString PassOutput() const { return FPassOutputUi; }
    static constexpr qsizetype MaxPassOutput = 4 * 1024 * 1024;

    // Whether ffmpeg's output is shown in a log window; set between passes.
    void SetDebug(bool on) { FDebug.store(on); }
    bool Debug() const { return FDebug.load(); }
    // Lines the log window shows under the next pass's command line (what the pass keeps in place of
    // what was asked); set between passes.
    void SetDebugNotes(const QStringList& notes) { FDebugNotes = notes; }
    // Where log windows are opened; nullptr (the default) shows none. The sink must outlive this
    // object or be detached first by setting nullptr.
    void SetDebugLogSink(IDebugLogSink* sink) { FDebugSink = sink; }
    // The log window currently in use, or nullptr.
    QObject* DebugForm() const { return FDebugForm.data(); }

    QString AppLicationExeName() const { return FAppLicationExeName; }

protected:
    // Owner's thread, before a pass starts: sets the kind of pass and the texts its messages use.
    void PreparePass(bool VolumeDetect);

    void PrepareRun() override;
    void ProcessStarted() override;
    bool ParseOutput(const QString& block) override;
    void ProcessFinished(TExtenalAppExecuteResult result, const QString& message) override;

private:
    void AddToDebug(const QString& Msg);
    void UpdateDebugForm(const QString& commandLine);
    void AddDebugLine(const QString& line);
    void NoteLines(const QString& block);
    void SendProgress(double seconds);
    void NoteStreams(const QString& line);
    void ParseVolume(const QString& block, const QString& key, double& value) const;
    bool QualityPasses();

    const QString FAppLicationExeName;

    // Written by the owner in DoEncode(), before the run request that hands them to the worker.
    bool FVolumeDetect = false;
    QString FPersentMsg; // the status format of the pass
    QString FElapsedText;
    QString FRemainingText;
    QString FFailedText;
    QString FCanceledText;
    QString FNoVideoText;
    QString FCheckFailedText;
    QString FCheckUnavailableText;
    TOutputCheck FCheck;
    QLocale FLocale;
    QString FDurationFormat;

    // Worker thread only during a run (reset by DoEncode() before it).
    double FSourceSeconds = 0; // of the input, with its fraction; 0 while not known
    QElapsedTimer FStart;
    double lastEncPers = 0;
    double FMaxVolume = NotMeasured;
    double FMeanVolume = NotMeasured;
    QString FPassOutput;
    bool FProgressSeen = false; // a progress line showed a time above 0
    QString FErrorLine;         // the last line after the last progress line that tells a failure
    bool FAfterStatistics = false;
    QString FGiveUpText;          // why the pass cannot succeed, told by the output before it is converted
    bool FInputSeen = false;      // ffmpeg has begun to list the input's streams
    bool FInputVideoSeen = false; // one of them is a video stream
    bool FOutputSeen = false;     // the input's list is over
    TQualityReading FQuality;

    std::atomic<bool> FDebug{false}; // written by the owner between passes, read by both

    // Owner's thread only.
    double FMaxVolumeUi = NotMeasured;
    double FMeanVolumeUi = NotMeasured;
    TQualityReading FQualityUi;
    QString FPassOutputUi;
    double FDurationUi = 0;
    double FFractionUi = 0;
    IDebugLogSink* FDebugSink = nullptr;
    QPointer<QObject> FDebugForm;
    QStringList FDebugNotes;
};
