#pragma once

#include "engine/session/TEncodeSession.h"

#include <QAbstractTableModel>
#include <QPointer>

// The encode queue as a table: one row per job of a session, with the number of the file within
// the set it was added with, its source path, its output path (written on success) and its status
// text. It holds no state of the jobs' own: it maps rows to the session's jobs and turns the
// session's signals into the model's. With no job, it shows the one empty row that the first file
// fills.
//
// Status texts begin with a marker (StatusMarkers.h): a running job's progress with "&Enc", a
// finished one with "&Don" and the text "Done", a failed or cancelled one with "&Err" and the
// error text. The display role shows them without the marker; StatusTextRole gives them whole.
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

    // Shows `session`, which must outlive the model or be destroyed after it.
    explicit TEncodeQueue(TEncodeSession* session, QObject* parent = nullptr);

    TEncodeSession* Session() const { return FSession; }

    // The job of `row`; 0 for the empty row and for a row that is not there.
    TJobId JobIdAt(int row) const;
    // The row of job `id`; -1 when it has none.
    int RowOf(TJobId id) const;

    int Number(int row) const;
    QString Source(int row) const;
    QString Output(int row) const;
    QString Status(int row) const;
    RowState State(int row) const;
    bool NameLost(int row) const;
    // What the last encoding pass's output was measured at (TOutputFigures), then everything ffmpeg
    // printed in the last pass of a failed or cancelled row; empty when there is neither.
    QString Log(int row) const;
    // The runner of the pass of `row`, or nullptr when no pass runs for it.
    TffmpegEncoder* EncoderOf(int row) const;

    // The session's commands by row (see TEncodeSession): the empty row allows none of them.
    bool CanRemove(int row) const;
    bool RemoveRow(int row);
    int ClearFinished();
    bool CanRetry(int row) const;
    bool Retry(int row);
    // Moves a waiting row one place up (delta -1) or down (+1), past any row but a running one.
    bool CanMove(int row, int delta) const;
    bool MoveRow(int row, int delta);
    bool CanMoveTo(int row, int to) const;
    bool MoveRowTo(int row, int to);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The status text of `job`, with its marker.
    static QString StatusText(const TEncodeJob& job);
    static RowState RowStateOf(TJobState state);
    // The marker a status text begins with ("&Enc", "&Don" or "&Err"), or empty.
    static QString StatusMarker(const QString& status);
    // The text as shown: without its marker.
    static QString StatusWithoutMarker(const QString& status);

signals:
    // A runner has taken `row` (the last of those taken at once); a view selects it.
    void CurrentRowChanged(int row, QPrivateSignal);
    // `row` is done or has failed.
    void RowFinished(int row, QPrivateSignal);

private:
    const TEncodeJob* JobOfRow(int row) const;
    void CellsChanged(TJobId id, Column first, Column last);
    void AboutToBeAdded(int first, int count);
    void Added(int first, int count);
    void AboutToBeRemoved(int first, int count);
    void Removed(int first, int count);
    // The empty row, filled or left, is told as changed.
    void EmptyRowDone();

    QPointer<TEncodeSession> FSession;
    TJobId FCurrentPending = 0; // the job last started, until CurrentRowChanged tells it
    // What the pending end of a change of rows has to do.
    bool FRowsPending = false;
    bool FEmptyRowChanges = false;
};
