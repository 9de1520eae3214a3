#pragma once

#include "app/TChildForm.h"
#include "engine/ffmpeg/IDebugLogSink.h"
#include "engine/session/TEncodeJob.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class TDbFile;
class TEncodeQueue;
class TEncodeSession;
class TFormEncoderLog;
class TKeptQueue;
class TQueueRowCommands;
class TRefEdit;
class TRunNotifier;
class TffmpegEncoder;

namespace Ui {
class TFormEncoder;
}

// The encode queue window: a view of the program's encoding session (through its table model,
// TEncodeQueue) with Pause/Continue and Cancel for the file being converted. The session outlives
// the window; its jobs go with the window. It asks before it closes while a run goes on; closing it ends
// ffmpeg at once. Files dropped on it are handed on through FilesDropped, to be added like an Open. It opens
// the encoder's log windows beside itself, as child windows of the same frame, and so the log of a failed row
// that its context menu shows. Its rows that are not done are kept in the settings store for the next start
// (TKeptQueue). The end of each run is told to the desktop.
class TFormEncoder final : public TChildForm, public IDebugLogSink
{
    Q_OBJECT

public:
    // Shows the jobs of `session`, which must outlive the window.
    explicit TFormEncoder(TEncodeSession* session, QWidget* parent = nullptr);
    ~TFormEncoder() override;

    // Appends the files as rows and starts a run when none is in progress. The files are converted
    // with `preset` (its id; empty: the settings record), or without one with the preset chosen
    // under "Preset".
    void addFiles(const QStringList& FileList, const std::optional<QString>& preset = std::nullopt);
    TRefEdit* RefEditPreset() const { return FRefEditPreset; }

    TEncodeSession* Session() const { return FSession; }
    TEncodeQueue* Queue() const { return FQueue.get(); }
    // Tells the desktop when a run has finished.
    TRunNotifier* RunNotifier() const { return FRunNotifier; }
    // The session's first runner; nullptr once the window has agreed to close.
    TffmpegEncoder* ffmpegEncoder() const;

    // While a run goes on, asks whether to go on encoding: only No lets the window close (true);
    // Yes, and the question closed without an answer, keep it and the run (false).
    bool CloseQuery() override;

    // IDebugLogSink
    QObject* OpenDebugLog(const QString& caption) override;
    void AddDebugLines(QObject* log, const QString& lines) override;
    void CloseDebugLog(QObject* log) override;

signals:
    // The window has agreed to close: it is no longer the encode queue window.
    void CloseAgreed(QPrivateSignal);
    // Files were dropped on the window.
    void FilesDropped(const QStringList& files, QPrivateSignal);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void SetUpColumns();
    void KeepColumnWidths();
    void AddPresetChoice();
    void EncoderStarted();
    void EncoderStoped();
    void BtnPauseClick();
    void BtnStopEncClick();
    TJobId JobToCancel() const;
    void RunFinished();
    void ShowProgress();
    // A log window beside this one, as a child window of the same frame when there is one.
    TFormEncoderLog* ShowLogWindow(const QString& caption);
    // Asks `textId` under "Warning" with Yes and No, `about` under it; None when closed without an
    // answer.
    IUserPrompts::TButton Ask(ResStringId textId, const QString& about = {});

    std::unique_ptr<Ui::TFormEncoder> ui;
    TEncodeSession* FSession;
    std::unique_ptr<TEncodeQueue> FQueue;
    std::unique_ptr<TKeptQueue> FKept; // goes before the session's jobs
    QPointer<TDbFile> FStore;
    TRefEdit* FRefEditPreset = nullptr; // the preset of the files added from now on
    TQueueRowCommands* FRowCommands = nullptr;
    TRunNotifier* FRunNotifier = nullptr;
    QTimer FColumnsToKeep;  // the user changed a column's width
    QTimer FProgressToShow; // the queue's line is out of date
    bool FPaused = false;
    QString FFrameTitle; // the frame's own, without the progress
};
