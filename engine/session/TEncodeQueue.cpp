/*
 * Presents a session's jobs as a Qt table model and passes commands given by row on to the session
 * by job id. Rows are looked up in the session at each call, so the model keeps no copy of a job.
 * Changes travel the other way: a command alters the session, whose signals then make the model
 * announce inserted, removed, moved or changed rows. The signals before and after a change of rows
 * come in pairs, and two flags carry from the first to the second what is left to announce. An
 * empty session still shows one blank row, which the arithmetic of insertions and removals allows
 * for.
 */
#include "engine/session/TEncodeQueue.h"

#include "engine/settings/PresetStore.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbFile.h"

#include "engine/ffmpeg/StatusMarkers.h"
#include "platform/ResStrings.h"

TEncodeQueue::TEncodeQueue(TEncodeSession* session, QObject* parent)
    : QAbstractTableModel(parent), FSession(session)
{
    connect(session, &TEncodeSession::JobsAboutToBeAdded, this, &TEncodeQueue::AboutToBeAdded);
    connect(session, &TEncodeSession::JobsAdded, this, &TEncodeQueue::Added);
    connect(session, &TEncodeSession::JobsAboutToBeRemoved, this, &TEncodeQueue::AboutToBeRemoved);
    connect(session, &TEncodeSession::JobsRemoved, this, &TEncodeQueue::Removed);
    // Qt wants the row before which the moved one lands, counted before the move. From 2 to 4 that
    // is 5; from 4 to 2 it is 2. Without the added one, a move from 2 to 3 would name the row's
    // own place, which Qt refuses.
    connect(session, &TEncodeSession::JobAboutToMove, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); });
    connect(session, &TEncodeSession::JobMoved, this, [this] { endMoveRows(); });
    // Told once the run's own work is over: a long queue whose jobs end as soon as they start would
    // otherwise move the view once per job.
    connect(session, &TEncodeSession::JobStarted, this, [this](TJobId id) {
        // While an announcement is queued, a further start just replaces the id: if jobs 5, 6 and
        // 7 start in one go, one signal goes out, for 7.
        const bool pending = FCurrentPending != 0;
        FCurrentPending = id;
        if (pending)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The id is cleared before the signal, so a job started by a receiver queues an
                // announcement of its own. The row is looked up now, as the job may have moved or
                // been removed meanwhile.
                const int row = RowOf(std::exchange(FCurrentPending, 0));
                if (row >= 0)
                    emit CurrentRowChanged(row, QPrivateSignal());
            },
            Qt::QueuedConnection);
    });
    connect(session, &TEncodeSession::JobStateChanged, this,
            [this](TJobId id) { CellsChanged(id, ColStatus, ColStatus); });
    connect(session, &TEncodeSession::JobProgress, this,
            [this](TJobId id) { CellsChanged(id, ColStatus, ColStatus); });
    connect(session, &TEncodeSession::JobFinished, this, [this](TJobId id) {
        // Output and status are neighbouring columns, so one range covers both; the output path is
        // filled in when a job succeeds.
        CellsChanged(id, ColOutput, ColStatus);
        emit RowFinished(RowOf(id), QPrivateSignal());
    });
}

// --- Rows and jobs ---

const TEncodeJob* TEncodeQueue::JobOfRow(int row) const
{
    // Null stands for the blank row, a row out of range and a session already destroyed, so
    // callers need one test for all three.
    return FSession && row >= 0 && row < FSession->Count() ? &FSession->JobAt(row) : nullptr;
}

TJobId TEncodeQueue::JobIdAt(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job ? job->Id : 0;
}

int TEncodeQueue::RowOf(TJobId id) const
{
    return FSession ? FSession->IndexOf(id) : -1;
}

void TEncodeQueue::CellsChanged(TJobId id, Column first, Column last)
{
    const int row = RowOf(id);
    if (row >= 0)
        emit dataChanged(index(row, first), index(row, last));
}

// A set added to an empty session fills the empty row first; the rest is one insertion.
void TEncodeQueue::AboutToBeAdded(int first, int count)
{
    // The session appends, so a first index of 0 means it was empty. Adding 3 jobs then inserts
    // rows 1 to 2 and changes row 0; adding 1 inserts nothing. Adding 2 jobs after 5 inserts rows
    // 5 to 6.
    FEmptyRowChanges = first == 0;
    const int from = FEmptyRowChanges ? 1 : first;
    FRowsPending = first + count - 1 >= from;
    if (FRowsPending)
        beginInsertRows({}, from, first + count - 1);
}

void TEncodeQueue::Added(int first, int count)
{
    // Qt needs each end call matched by a begin call, and a single job filling the blank row had
    // none.
    if (FRowsPending)
        endInsertRows();
    EmptyRowDone();
    Q_UNUSED(first);
    Q_UNUSED(count);
}

void TEncodeQueue::EmptyRowDone()
{
    // Comes after the rows have been inserted or removed, when row 0 already reads its new
    // content.
    if (FEmptyRowChanges)
        emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
    FRowsPending = FEmptyRowChanges = false;
}

// The last jobs going leave the empty row.
void TEncodeQueue::AboutToBeRemoved(int first, int count)
{
    // Compared while the jobs are still in the session. Removing all of 3 takes out rows 1 to 2
    // and leaves row 0 to turn blank; removing the first 2 of 5 takes out rows 0 to 1.
    FEmptyRowChanges = first == 0 && count == FSession->Count();
    const int from = FEmptyRowChanges ? 1 : first;
    FRowsPending = first + count - 1 >= from;
    if (FRowsPending)
        beginRemoveRows({}, from, first + count - 1);
}

void TEncodeQueue::Removed(int first, int count)
{
    // Told as a removal: a view told of an insertion keeps the rows that went, blank.
    if (FRowsPending)
        endRemoveRows();
    EmptyRowDone();
    Q_UNUSED(first);
    Q_UNUSED(count);
}

// Gives 0 for the blank row, whereas the table's cell shows an empty text there.
int TEncodeQueue::Number(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job ? job->Number : 0;
}

QString TEncodeQueue::Source(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job ? job->Source : QString();
}

QString TEncodeQueue::Output(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job ? job->Output : QString();
}

QString TEncodeQueue::Status(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job ? StatusText(*job) : QString();
}

TEncodeQueue::RowState TEncodeQueue::State(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job ? RowStateOf(job->State) : qsWaiting;
}

bool TEncodeQueue::NameLost(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    return job && job->NameLost;
}

QString TEncodeQueue::Log(int row) const
{
    const TEncodeJob* job = JobOfRow(row);
    if (!job)
        return {};
    // The figures come first, with an empty line before ffmpeg's output when there are both.
    const QStringList figures = job->Outcome.Figures.Lines();
    if (figures.isEmpty())
        return job->Outcome.FfmpegOutput;
    const QString lines = figures.join(u'\n');
    return job->Outcome.FfmpegOutput.isEmpty() ? lines
                                               : lines + QStringLiteral("\n\n") + job->Outcome.FfmpegOutput;
}

TffmpegEncoder* TEncodeQueue::EncoderOf(int row) const
{
    const TJobId id = JobIdAt(row);
    // A nonzero id was read from the session, so FSession is not null here. The commands below
    // rely on the same.
    return id ? FSession->EncoderOf(id) : nullptr;
}

// --- Commands ---

bool TEncodeQueue::CanRemove(int row) const
{
    const TJobId id = JobIdAt(row);
    return id && FSession->CanRemove(id);
}

// Does not touch the rows itself: the session's signals, sent during the call, reach the handlers
// connected in the constructor.
bool TEncodeQueue::RemoveRow(int row)
{
    const TJobId id = JobIdAt(row);
    return id && FSession->Remove(id);
}

int TEncodeQueue::ClearFinished()
{
    return FSession ? FSession->ClearFinished() : 0;
}

bool TEncodeQueue::CanRetry(int row) const
{
    const TJobId id = JobIdAt(row);
    return id && FSession->CanRetry(id);
}

bool TEncodeQueue::Retry(int row)
{
    const TJobId id = JobIdAt(row);
    return id && FSession->Retry(id);
}

bool TEncodeQueue::CanMove(int row, int delta) const
{
    // The target's range is left to the session: row 0 with delta -1 asks for place -1, which it
    // refuses.
    return (delta == -1 || delta == 1) && CanMoveTo(row, row + delta);
}

bool TEncodeQueue::MoveRow(int row, int delta)
{
    return CanMove(row, delta) && MoveRowTo(row, row + delta);
}

bool TEncodeQueue::CanMoveTo(int row, int to) const
{
    const TJobId id = JobIdAt(row);
    return id && FSession->CanMoveTo(id, to);
}

bool TEncodeQueue::MoveRowTo(int row, int to)
{
    const TJobId id = JobIdAt(row);
    return id && FSession->MoveTo(id, to);
}

// --- The table ---

int TEncodeQueue::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, hence 0 under a valid parent. At the top level 0 jobs
    // still give 1 row.
    return parent.isValid() ? 0 : qMax(1, FSession ? FSession->Count() : 0);
}

int TEncodeQueue::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TEncodeQueue::data(const QModelIndex& index, int role) const
{
    // The blank row passes this test, so the job below may be null and each role has to provide
    // for that.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TEncodeJob* job = JobOfRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (!job)
            return QString();
        switch (index.column()) {
        case ColNumber:
            return QString::number(job->Number);
        case ColSource:
            return job->Source;
        case ColOutput:
            return job->Output;
        case ColStatus:
            return StatusWithoutMarker(StatusText(*job));
        }
        return {};
    case Qt::ToolTipRole: {
        // The whole text of a cell too narrow for it; a number is never cut. The source tells the
        // preset its file was added with, by the name it has now; the status what the job kept in
        // place of what its settings asked.
        if (index.column() == ColNumber)
            return QVariant();
        // Taken from the display role, so a status tip starts without its marker. Notes and then
        // figures follow, each on a line of its own.
        QString tip = data(index, Qt::DisplayRole).toString();
        if (index.column() == ColStatus && job && !job->Outcome.Notes.isEmpty())
            tip += u'\n' + job->Outcome.Notes.join(u'\n');
        if (index.column() == ColSource && job && !job->Preset.isEmpty() && FSession && FSession->Store()) {
            // A preset without a name to be found is shown by its id.
            const QString name = PresetStore::PresetName(*FSession->Store(), job->Preset);
            tip += u'\n' + FormatText(LoadResString(rsRowPreset), {name.isEmpty() ? job->Preset : name});
        }
        if (index.column() == ColStatus && job) {
            if (const QStringList figures = job->Outcome.Figures.Lines(); !figures.isEmpty())
                tip += u'\n' + figures.join(u'\n');
        }
        return tip;
    }
    case StatusTextRole:
        return job ? StatusText(*job) : QString();
    case RowStateRole:
        // Cast to a plain int, so that a view reads the role without knowing the enum's type.
        return int(job ? RowStateOf(job->State) : qsWaiting);
    }
    return {};
}

QVariant TEncodeQueue::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the enum Column, which indexes it: a column added or moved there needs the
    // same change here.
    static constexpr ResStringId Captions[ColumnCount] = {rsColNumber, rsColSourceFile, rsColEncodedFile,
                                                          rsColStatus};
    return LoadResString(Captions[section]);
}

// --- Status texts ---

QString TEncodeQueue::StatusText(const TEncodeJob& job)
{
    // A skipped job counts as done and differs in its text alone. A job that has shown no progress
    // gets an empty text, without a marker.
    switch (job.State) {
    case TJobState::done:
        return MarkerDone +
               LoadResString(job.Outcome.Result == TJobResult::skipped ? rsAlreadyConverted : rsDone);
    case TJobState::failed:
    case TJobState::cancelled:
        return MarkerError + job.Outcome.ErrorText;
    case TJobState::waiting:
    case TJobState::measuring:
    case TJobState::encoding:
        break;
    }
    // A job an abort sent back to waiting keeps its last progress text until it runs again.
    return job.ProgressText.isEmpty() ? QString() : MarkerEncoding + job.ProgressText;
}

TEncodeQueue::RowState TEncodeQueue::RowStateOf(TJobState state)
{
    // Failed and cancelled share one row state; the error text tells them apart.
    switch (state) {
    case TJobState::waiting:
        return qsWaiting;
    case TJobState::measuring:
        return qsMeasuring;
    case TJobState::encoding:
        return qsEncoding;
    case TJobState::done:
        return qsDone;
    case TJobState::failed:
    case TJobState::cancelled:
        break;
    }
    return qsError;
}

QString TEncodeQueue::StatusMarker(const QString& status)
{
    // Looks at the start alone, so the same characters further on in an error text do not count.
    for (const QString& marker : {MarkerEncoding, MarkerDone, MarkerError}) {
        if (status.startsWith(marker))
            return marker;
    }
    return {};
}

QString TEncodeQueue::StatusWithoutMarker(const QString& status)
{
    // "&DonDone" becomes "Done"; a text without a marker loses 0 characters and comes back whole.
    return status.mid(StatusMarker(status).size());
}
