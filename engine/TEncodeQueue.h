#pragma once

#include "engine/TEncodeRunSetup.h"
#include "engine/TExtenalAppExecute.h"
#include "engine/TOutputSetAside.h"
#include "engine/TSetAsideJournal.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class IDebugLogSink;
class TDbFile;
class TffmpegEncoder;

// The encode queue: the files to convert, one row each, with the number of the file within the set
// it was added with, its source path, its output path (written on success) and its status text.
// The rows are converted one after another, from top to bottom, each once: a measuring pass first
// when audio normalisation is on, then the encoding pass. A failed or cancelled file never stops the
// queue. The run always takes the topmost waiting row next, so rows moved, removed or retried while
// it goes on are taken as they stand when the current file ends.
//
// A run is a state machine on the owner's (user-interface) thread: each pass is started on a
// TffmpegEncoder of the queue's and the run advances when the encoder reports the end of the pass, so
// the caller never waits. Up to Jobs() rows are converted at once, each by a job of its own (runner,
// passes, set-aside output); with one job (the default) the rows go strictly one after another. Two
// rows that would write the same output never run at once. Files added while a run goes on join it; files
// added later start a new run at the first new row.
//
// Status texts begin with a marker (StatusMarkers.h): the encoder's progress texts with "&Enc",
// a finished file with "&Don" and the text "Done", a failed one with "&Err" and the error text.
// The display role shows them without the marker; StatusTextRole gives them whole.
class TEncodeQueue final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColNumber,
        ColSource,
        ColOutput,
        ColStatus,
        ColumnCount
    };
    enum RowState
    {
        qsWaiting,
        qsMeasuring,
        qsEncoding,
        qsDone,
        qsError
    };
    enum Role
    {
        StatusTextRole = Qt::UserRole + 1,
        RowStateRole
    };

    // `store`: the settings store, read at the start of every run; it must outlive the queue.
    // `ffmpegPath`: the ffmpeg program the passes run.
    TEncodeQueue(TDbFile* store, const QString& ffmpegPath, QObject* parent = nullptr);
    // Ends a pass in progress at once, as Abort() does.
    ~TEncodeQueue() override;

    // Appends one row per name, numbered from 1, and starts a run when none is in progress. The
    // first file fills the queue's empty first row. An empty list changes nothing. A failure raised
    // while the run is set up (settings, command template) reaches the caller. A name whose file
    // system bytes did not survive the conversion to text (see FileNameSurvivesText; a caller that
    // knows it marks the name with a NUL character, which no file name holds) fails its row instead
    // of reaching a file of a similar name.
    void addFiles(const QStringList& FileList);

    // Where a run stands: idle between runs, measuring or encoding while a pass of the current row
    // runs, aborted after Abort() until the next run starts.
    enum class RunState
    {
        idle,
        measuring,
        encoding,
        aborted
    };

    // How many rows are converted at once (at least 1); a change takes effect as jobs come free.
    void SetJobs(int jobs);
    int Jobs() const { return FJobCount; }
    // Files at once for a machine: one ffmpeg keeps about four cores busy.
    static int AutoJobs();

    // Index of the topmost row a pass runs for during a run; the row count once every row is
    // processed.
    int CurrIndex() const;
    // Measuring while every running row is in its measuring pass, encoding while any is encoding.
    RunState QueueState() const;
    // A run is in progress: a pass of some row runs; false when idle and after Abort().
    bool Running() const;
    // The rows a pass runs for, top to bottom.
    QList<int> RunningRows() const;
    // The passes under way: started and their end not yet told (PassStopped). A pass whose ffmpeg
    // is tried once more is one pass, though PassStarted comes for each try.
    int PassesRunning() const;
    // The runner of the first job; nullptr after Abort() until the next run makes a new one.
    TffmpegEncoder* Encoder() const;
    // The runner of the pass of `row`, or nullptr when no pass runs for it.
    TffmpegEncoder* EncoderOf(int row) const;
    // Where the whole queue stands: files done (or failed) of all, the share of the work done, the
    // measuring passes counted, each file weighed by its duration (files not started yet by the mean
    // of the durations seen), and the time left at this run's pace, time spent paused left out (-1
    // while not known). The pace is taken per kind of pass, a measuring pass being much quicker than
    // an encoding pass of the same file; an encoding pace not seen yet is taken as the measuring one.
    struct TProgress
    {
        int Done = 0;
        int Total = 0;
        double Percent = 0;
        qint64 RemainingSeconds = -1;
    };
    TProgress Progress() const;

    // Pauses or continues every running ffmpeg; Paused() while any is paused.
    void SetPause(bool on);
    bool Paused() const;
    // Where the log windows of every runner of this queue open (see TffmpegEncoder); nullptr for
    // none. The sink must outlive the queue or be detached first.
    void SetDebugLogSink(IDebugLogSink* sink);
    // The settings of the current (or last) run.
    const TEncodeRunSetup& Setup() const { return FSetup; }

    // Ends ffmpeg and the run at once and quietly (no row changes, no signal), puts back an output
    // set aside for the pass and removes a partial one. The next addFiles() starts a new run at the
    // row that the abort ended, which has no result yet.
    void Abort();

    int Number(int row) const { return FRows.at(row).Number; }
    QString Source(int row) const { return FRows.at(row).Source; }
    QString Output(int row) const { return FRows.at(row).Output; }
    QString Status(int row) const { return FRows.at(row).Status; }
    RowState State(int row) const { return FRows.at(row).State; }
    // The row's last pass was cancelled by the user (DoCancel); false again once it is retried.
    bool Cancelled(int row) const { return FRows.at(row).Cancelled; }
    // The caller marked the row's name as one whose file system bytes did not survive as text.
    bool NameLost(int row) const { return FRows.at(row).NameLost; }
    // Everything ffmpeg printed in the last pass of a failed or cancelled row; empty for others.
    QString Log(int row) const { return FRows.at(row).Log; }

    // Managing the rows. A row a pass runs for is never removed, moved or retried; the queue's
    // empty first row neither. Each call refuses (false, nothing changes) what it may not do.
    bool CanRemove(int row) const;
    bool RemoveRow(int row);
    // Removes every row that is done; returns how many went.
    int ClearFinished();
    // A failed or cancelled row becomes waiting again, without its status; the run in progress takes
    // it in its turn, and a new run starts when none goes on.
    bool CanRetry(int row) const;
    bool Retry(int row);
    // Moves a waiting row one place up (delta -1) or down (+1), past any row but a running one.
    bool CanMove(int row, int delta) const;
    bool MoveRow(int row, int delta);
    // Moves a waiting row to index `to` (its index afterwards), the rows between shifting by one;
    // no running row may lie on the way.
    bool CanMoveTo(int row, int to) const;
    bool MoveRowTo(int row, int to);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The marker a status text begins with ("&Enc", "&Don" or "&Err"), or empty.
    static QString StatusMarker(const QString& status);
    // The text as shown: without its marker.
    static QString StatusWithoutMarker(const QString& status);

signals:
    // The run moved to `row`; a view selects it.
    void CurrentRowChanged(int row, QPrivateSignal);
    // `row` is done or has failed.
    void RowFinished(int row, QPrivateSignal);
    // Every row has been processed; the run is over.
    void RunFinished(QPrivateSignal);
    // ffmpeg has started (a retry included), and a pass has ended: the runner's OnStartEvent and
    // OnStopEvent, whichever runner the queue uses at the time.
    void PassStarted(QPrivateSignal);
    void PassStopped(QPrivateSignal);

private:
    struct Row
    {
        int Number = 0;
        QString Source;
        QString Output;
        QString Status;
        RowState State = qsWaiting;
        bool NameLost = false; // marked by the caller
        bool Cancelled = false;
        QString Log;
        double Duration = 0; // seconds, once ffmpeg has shown it
    };
    double MeanDuration() const;
    double Weight(const Row& row) const; // its duration, or the mean while not known
    double WorkDone() const;
    double TotalWork() const;
    qint64 ActiveMs() const;
    qint64 RemainingMs() const;
    bool ValidRow(int row) const;
    struct Job
    {
        std::unique_ptr<TffmpegEncoder> Encoder;
        int Row = -1; // the row its pass runs for; -1 while free
        bool Measuring = false;
        QString Output;
        double Gain = 0;        // the measured maximum that the encoding pass raises the audio by
        qint64 PassStartMs = 0; // ActiveMs() when its pass started
        TOutputSetAside SetAside;
    };
    bool IsRunningRow(int row) const;
    int NextWaitingRow() const;
    Job* FreeJob();
    void MakeEncoder(Job& job);
    void EncodeFiles();
    void ProcessRows();
    void StartRow(Job& job, int row);
    void StartEncodingPass(Job& job);
    // Frees the job and gives its row its result.
    void EndRow(Job& job, RowState state, const QString& status);
    void FinishRow(int row, RowState state, const QString& status);
    void SetStatus(int row, const QString& status);
    void PassEnded(Job& job, TExtenalAppExecuteResult result, const QString& errorMsg);

    QPointer<TDbFile> FStore;
    const QString FFfmpegPath;
    IDebugLogSink* FDebugSink = nullptr;
    std::vector<Row> FRows;
    int FCurrIndex = 0;               // while no job runs
    RunState FState = RunState::idle; // idle, aborted, or encoding while a run goes on
    std::vector<std::unique_ptr<Job>> FJobs;
    int FJobCount = 1;
    QElapsedTimer FRunTimer; // since the run started
    qint64 FPausedMs = 0;    // of the run, paused
    QElapsedTimer FPausedSince;
    // The passes of this run that are over, measuring [0] and encoding [1]: their work in
    // file-seconds and their time, paused time left out.
    double FPassWork[2] = {0, 0};
    qint64 FPassMs[2] = {0, 0};

    // The run in progress.
    TEncodeRunSetup FSetup;
    TSetAsideJournal FJournal; // in the settings store
};
