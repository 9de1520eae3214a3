#include "engine/TEncodeQueue.h"

#include "engine/CommandBuilder.h"
#include "engine/StatusMarkers.h"
#include "engine/TffmpegEncoder.h"
#include "platform/FileNameText.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbFile.h"

#include <QDir>

TEncodeQueue::TEncodeQueue(TDbFile* store, const QString& ffmpegPath, QObject* parent)
    : QAbstractTableModel(parent), FStore(store), FFfmpegPath(ffmpegPath),
      FRows(1), // the empty row that the first file fills
      FJournal(store)
{
    FSetAside.SetJournal(&FJournal);
    MakeEncoder();
}

void TEncodeQueue::MakeEncoder()
{
    FEncoder = std::make_unique<TffmpegEncoder>(FFfmpegPath);
    FEncoder->SetDebugLogSink(FDebugSink);
    connect(FEncoder.get(), &TExtenalAppExecute::OnMsgEvent, this, &TEncodeQueue::EncoderMsg);
    connect(FEncoder.get(), &TExtenalAppExecute::OnStartEvent, this,
            [this] { emit PassStarted(QPrivateSignal()); });
    connect(FEncoder.get(), &TExtenalAppExecute::OnStopEvent, this, &TEncodeQueue::PassEnded);
}

void TEncodeQueue::SetDebugLogSink(IDebugLogSink* sink)
{
    FDebugSink = sink;
    if (FEncoder)
        FEncoder->SetDebugLogSink(sink);
}

TEncodeQueue::~TEncodeQueue()
{
    Abort();
}

void TEncodeQueue::Abort()
{
    FEncoder.reset(); // ends and reaps ffmpeg and joins the worker; no signal follows
    FSetAside.Restore();
    // The row the abort ended has no result yet: the next run takes it first.
    if (Running() && FCurrIndex < int(FRows.size()))
        FRows[FCurrIndex].State = qsWaiting;
    if (FState != RunState::idle)
        FState = RunState::aborted;
}

void TEncodeQueue::addFiles(const QStringList& FileList)
{
    if (FileList.isEmpty())
        return;
    for (qsizetype i = 0; i < FileList.size(); ++i) {
        if (!FRows.back().Source.isEmpty()) {
            const int row = int(FRows.size());
            beginInsertRows({}, row, row);
            FRows.emplace_back();
            endInsertRows();
        }
        Row& last = FRows.back();
        last.Number = int(i) + 1;
        last.Source = FileList.at(i);
        last.NameLost = last.Source.contains(QChar(0));
        last.Source.remove(QChar(0));
        const int row = int(FRows.size()) - 1;
        emit dataChanged(index(row, ColNumber), index(row, ColSource));
    }
    // A run in progress finds the new rows by itself.
    if (!Running())
        EncodeFiles();
}

void TEncodeQueue::EncodeFiles()
{
    if (!FStore)
        return;
    FSetup = TEncodeRunSetup::Read(*FStore);
    if (!FEncoder) // ended by Abort()
        MakeEncoder();
    FEncoder->SetDebug(FSetup.Debug);
    // A folder that cannot be made is not reported here: the passes then fail.
    QDir().mkpath(FSetup.OutputDir);
    ProcessRows();
}

// Starts the first pass of the current row, passing over rows that fail before any pass; ends the
// run when no row is left.
void TEncodeQueue::ProcessRows()
{
    for (int row = NextWaitingRow(); row >= 0; row = NextWaitingRow()) {
        FCurrIndex = row;
        emit CurrentRowChanged(row, QPrivateSignal());
        const QString source = FRows[row].Source;
        FOutput = FSetup.OutputFor(source);
        FGain = 0;
        if (FRows[row].NameLost || !FileNameSurvivesText(source)) {
            FinishRow(row, qsError, MarkerError + LoadResString(rsSourceNameNotText));
            continue;
        }
        // ffmpeg opens its output before it reads its input: the source would be destroyed.
        if (OutputWouldReplaceSource(source, FOutput)) {
            FinishRow(row, qsError, MarkerError + LoadResString(rsOutputWouldReplaceSource));
            continue;
        }
        if (!FSetup.NormalizeAudio) {
            StartEncodingPass();
            return;
        }
        FRows[row].State = qsMeasuring;
        FState = RunState::measuring;
        if (FEncoder->DoEncode(FSetup.MeasuringArgs(source), true))
            return;
        FinishRow(row, qsError, MarkerError + LoadResString(rsEncodeFailed));
    }
    FCurrIndex = int(FRows.size());
    FState = RunState::idle;
    emit RunFinished(QPrivateSignal());
}

void TEncodeQueue::StartEncodingPass()
{
    const int row = FCurrIndex;
    const QString source = FRows[row].Source;
    FSetAside.SetAside(FOutput);
    FRows[row].State = qsEncoding;
    FState = RunState::encoding;
    if (FEncoder->DoEncode(FSetup.EncodingArgs(source, FGain, FOutput), false, FSetup.CheckFor(FOutput)))
        return;
    FSetAside.Restore();
    FinishRow(row, qsError, MarkerError + LoadResString(rsEncodeFailed));
    ProcessRows();
}

void TEncodeQueue::PassEnded(TExtenalAppExecuteResult result, const QString& errorMsg)
{
    emit PassStopped(QPrivateSignal());
    const int row = FCurrIndex;
    if (!Running() || row >= int(FRows.size()))
        return;
    if (FState == RunState::measuring) {
        if (result != E_ok) {
            FRows[row].Log = FEncoder->PassOutput();
            FinishRow(row, qsError, MarkerError + errorMsg); // no encoding pass for this file
            ProcessRows();
            return;
        }
        if (FEncoder->MaxVolume() != TffmpegEncoder::NotMeasured)
            FGain = FEncoder->MaxVolume();
        StartEncodingPass();
        return;
    }
    if (result == E_ok) {
        FSetAside.Commit();
        FRows[row].Output = FOutput;
        emit dataChanged(index(row, ColOutput), index(row, ColOutput));
        FinishRow(row, qsDone, MarkerDone + LoadResString(rsDone));
    } else {
        FSetAside.Restore();
        FRows[row].Log = FEncoder->PassOutput();
        FinishRow(row, qsError, MarkerError + errorMsg);
    }
    ProcessRows();
}

bool TEncodeQueue::ValidRow(int row) const
{
    return row >= 0 && row < int(FRows.size()) && !FRows[row].Source.isEmpty();
}

bool TEncodeQueue::IsRunningRow(int row) const
{
    return Running() && row == FCurrIndex;
}

int TEncodeQueue::NextWaitingRow() const
{
    for (int row = 0; row < int(FRows.size()); ++row) {
        if (FRows[row].State == qsWaiting && !FRows[row].Source.isEmpty())
            return row;
    }
    return -1;
}

bool TEncodeQueue::CanRemove(int row) const
{
    return ValidRow(row) && !IsRunningRow(row);
}

bool TEncodeQueue::RemoveRow(int row)
{
    if (!CanRemove(row))
        return false;
    if (FRows.size() == 1) {
        FRows[0] = Row(); // back to the empty row the next file fills
        emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
    } else {
        beginRemoveRows({}, row, row);
        FRows.erase(FRows.begin() + row);
        endRemoveRows();
    }
    if (row < FCurrIndex)
        --FCurrIndex;
    return true;
}

int TEncodeQueue::ClearFinished()
{
    int removed = 0;
    for (int row = int(FRows.size()) - 1; row >= 0; --row) {
        if (FRows[row].State == qsDone && RemoveRow(row))
            ++removed;
    }
    return removed;
}

bool TEncodeQueue::CanRetry(int row) const
{
    return ValidRow(row) && FRows[row].State == qsError && !IsRunningRow(row);
}

bool TEncodeQueue::Retry(int row)
{
    if (!CanRetry(row))
        return false;
    Row& r = FRows[row];
    r.State = qsWaiting;
    r.Log.clear();
    SetStatus(row, QString());
    if (!Running())
        EncodeFiles();
    return true;
}

bool TEncodeQueue::CanMove(int row, int delta) const
{
    const int to = row + delta;
    return (delta == -1 || delta == 1) && ValidRow(row) && ValidRow(to) && FRows[row].State == qsWaiting &&
           !IsRunningRow(to);
}

bool TEncodeQueue::MoveRow(int row, int delta)
{
    if (!CanMove(row, delta))
        return false;
    const int to = row + delta;
    beginMoveRows({}, row, row, {}, delta > 0 ? to + 1 : to);
    std::swap(FRows[row], FRows[to]);
    endMoveRows();
    return true;
}

void TEncodeQueue::EncoderMsg(const QString& Msg)
{
    if (FCurrIndex < int(FRows.size()))
        SetStatus(FCurrIndex, Msg);
}

void TEncodeQueue::FinishRow(int row, RowState state, const QString& status)
{
    FRows[row].State = state;
    SetStatus(row, status);
    emit RowFinished(row, QPrivateSignal());
}

void TEncodeQueue::SetStatus(int row, const QString& status)
{
    FRows[row].Status = status;
    emit dataChanged(index(row, ColStatus), index(row, ColStatus));
}

int TEncodeQueue::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TEncodeQueue::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TEncodeQueue::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return {};
    const Row& row = FRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNumber:
            return row.Number > 0 ? QString::number(row.Number) : QString();
        case ColSource:
            return row.Source;
        case ColOutput:
            return row.Output;
        case ColStatus:
            return StatusWithoutMarker(row.Status);
        }
        return {};
    case Qt::ToolTipRole:
        // The whole text of a cell too narrow for it.
        switch (index.column()) {
        case ColSource:
            return row.Source;
        case ColOutput:
            return row.Output;
        case ColStatus:
            return StatusWithoutMarker(row.Status);
        }
        return {};
    case StatusTextRole:
        return row.Status;
    case RowStateRole:
        return int(row.State);
    }
    return {};
}

QVariant TEncodeQueue::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static constexpr ResStringId Captions[ColumnCount] = {rsColNumber, rsColSourceFile, rsColEncodedFile,
                                                          rsColStatus};
    return LoadResString(Captions[section]);
}

QString TEncodeQueue::StatusMarker(const QString& status)
{
    for (const QString& marker : {MarkerEncoding, MarkerDone, MarkerError}) {
        if (status.startsWith(marker))
            return marker;
    }
    return {};
}

QString TEncodeQueue::StatusWithoutMarker(const QString& status)
{
    return status.mid(StatusMarker(status).size());
}
