#include "app/TFormEncoder.h"

#include "app/TEncoderGridDelegate.h"
#include "app/TFileDropTarget.h"
#include "app/TFormEncoderLog.h"
#include "app/TQueueRowCommands.h"
#include "app/TQueueRowDrag.h"
#include "app/TRunNotifier.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/session/TEncodeQueue.h"
#include "engine/session/TKeptQueue.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/QueueWindowState.h"
#include "engine/text/ClockText.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbFile.h"
#include "recordui/TRefEdit.h"
#include "ui_TFormEncoder.h"

#include <QBoxLayout>

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr int ColumnWidths[] = {25, 215, 234, 284};
constexpr int StatusColumn = TEncodeQueue::ColStatus;
// Around a status text: the delegate's indent before it and as much again after it.
constexpr int StatusTextMargins = 8;
constexpr int MinPathColumnWidth = 60;

// The widest progress text of an encoding pass (a file of hours, at its end), as the grid draws it.
int StatusTextWidth(const QFontMetrics& metrics)
{
    const QString time = FormatDuration(11 * 3600 - 1);
    const QString text = FormatText(LoadResString(rsEncodedPercent), {QStringLiteral("100")}) +
                         LoadResString(rsElapsed) + time + LoadResString(rsRemaining) + time;
    return metrics.horizontalAdvance(text) + StatusTextMargins;
}

} // namespace

TFormEncoder::TFormEncoder(TEncodeSession* session, QWidget* parent)
    : TChildForm(parent), ui(std::make_unique<Ui::TFormEncoder>()), FSession(session),
      FQueue(std::make_unique<TEncodeQueue>(session)),
      FKept(std::make_unique<TKeptQueue>(session->Store(), session)), FStore(session->Store())
{
    ui->setupUi(this);
    FormCreate();
}

TFormEncoder::~TFormEncoder()
{
    // The widths of a drag that ended just now are kept as the user left them.
    if (FColumnsToKeep.isActive())
        KeepColumnWidths();
    // The session's jobs go with the window, after the kept queue has written them as they stand
    // (a job being encoded is kept as one to convert) and before the window's parts go; a running
    // ffmpeg ends with them.
    delete FRowCommands;
    FKept.reset();
    ui->StringGrid1->setModel(nullptr);
    FQueue.reset();
    FSession->SetDebugLogSink(nullptr);
    FSession->Clear();
}

void TFormEncoder::FormCreate()
{
    Q_INIT_RESOURCE(encoder_images);
    auto* delegate = new TEncoderGridDelegate(QPixmap(QStringLiteral(":/images/EncodeDone.png")),
                                              QPixmap(QStringLiteral(":/images/EncodeError.png")), this);
    ui->StringGrid1->setItemDelegate(delegate);
    ui->StringGrid1->setModel(FQueue.get());
    SetUpColumns();

    FSession->SetDebugLogSink(this);
    connect(FSession, &TEncodeSession::PassStarted, this, &TFormEncoder::EncoderStarted);
    connect(FSession, &TEncodeSession::PassStopped, this, &TFormEncoder::EncoderStoped);
    connect(FQueue.get(), &TEncodeQueue::CurrentRowChanged, ui->StringGrid1, &QTableView::selectRow);
    connect(FSession, &TEncodeSession::RunFinished, this, &TFormEncoder::RunFinished);
    // After the run has failed its jobs: the box must not wait inside the run's own set-up.
    connect(
        FSession, &TEncodeSession::RunRefused, this,
        [this](const QStringList& problems) {
            IUserPrompts::Current().ShowMessage(
                this, IUserPrompts::TKind::Error, LoadResString(rsError),
                FormatText(LoadResString(rsNothingConverted), {problems.join(u'\n')}));
        },
        Qt::QueuedConnection);
    FRunNotifier = new TRunNotifier(FSession, this);
    ui->LabelJobs->setText(LoadResString(rsQueueFilesAtOnce));
    ui->SpinJobs->setToolTip(LoadResString(rsTipFilesAtOnce));
    ui->BtnPause->setToolTip(LoadResString(rsTipPause));
    ui->BtnStopEnc->setToolTip(LoadResString(rsTipCancel));
    ui->SpinJobs->setMaximum(QueueWindowState::MaxFilesAtOnce);
    ui->SpinJobs->setValue(QueueWindowState::FilesAtOnce(FStore));
    FSession->SetJobs(ui->SpinJobs->value());
    AddPresetChoice();
    connect(ui->SpinJobs, &QSpinBox::valueChanged, this, [this](int count) {
        FSession->SetJobs(count);
        QueueWindowState::SetFilesAtOnce(FStore, count);
    });
    // Each of these costs the same whatever the queue's length. After changes of the jobs the line
    // is made once per turn of the event loop, as a queue whose jobs all fail at once changes
    // thousands of states in one; a progress text shows at once.
    FProgressToShow.setSingleShot(true);
    FProgressToShow.setInterval(0);
    connect(&FProgressToShow, &QTimer::timeout, this, &TFormEncoder::ShowProgress);
    const auto showSoon = [this] {
        if (!FProgressToShow.isActive())
            FProgressToShow.start();
    };
    connect(FSession, &TEncodeSession::JobsAdded, this, showSoon);
    connect(FSession, &TEncodeSession::JobsRemoved, this, showSoon);
    connect(FSession, &TEncodeSession::JobStateChanged, this, showSoon);
    connect(FSession, &TEncodeSession::JobProgress, this, &TFormEncoder::ShowProgress);
    connect(ui->BtnPause, &QPushButton::clicked, this, &TFormEncoder::BtnPauseClick);
    connect(ui->BtnStopEnc, &QPushButton::clicked, this, &TFormEncoder::BtnStopEncClick);
    FRowCommands = new TQueueRowCommands(
        ui->StringGrid1, FQueue.get(),
        [this](const QString& caption, const QString& text) { ShowLogWindow(caption)->AddLines(text); });
    TQueueRowDrag::Install(ui->StringGrid1, FQueue.get());
    TFileDropTarget::Install(
        this, [this](const QStringList& files) { emit FilesDropped(files, QPrivateSignal()); });
}

// The status column takes the rest of the width. The others have the widths the user gave them, or
// else the stored ones, the two path columns giving up what the widest progress text needs at the
// form's size.
void TFormEncoder::SetUpColumns()
{
    QTableView* grid = ui->StringGrid1;
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    QList<int> widths = QueueWindowState::ColumnWidths(FStore, StatusColumn);
    if (widths.isEmpty()) {
        widths = {ColumnWidths[0], ColumnWidths[1], ColumnWidths[2]};
        const int room = width() - 2 * grid->frameWidth() - widths[0] - widths[1] - widths[2];
        const int lacking = StatusTextWidth(grid->fontMetrics()) - room;
        if (lacking > 0) {
            const int paths = widths[1] + widths[2];
            const int first = qMax(MinPathColumnWidth, widths[1] - lacking * widths[1] / paths);
            const int second = qMax(MinPathColumnWidth, widths[2] - (lacking - (widths[1] - first)));
            widths[1] = first;
            widths[2] = second;
        }
    }
    for (int column = 0; column < StatusColumn; ++column)
        grid->setColumnWidth(column, widths[column]);
    grid->setColumnWidth(StatusColumn, ColumnWidths[StatusColumn]);
    FColumnsToKeep.setSingleShot(true);
    FColumnsToKeep.setInterval(500); // once the user's drag is over, not at every step of it
    connect(&FColumnsToKeep, &QTimer::timeout, this, &TFormEncoder::KeepColumnWidths);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column < StatusColumn)
            FColumnsToKeep.start();
    });
}

void TFormEncoder::KeepColumnWidths()
{
    FColumnsToKeep.stop();
    QList<int> widths;
    for (int column = 0; column < StatusColumn; ++column)
        widths << ui->StringGrid1->columnWidth(column);
    QueueWindowState::SetColumnWidths(FStore, widths);
}

TffmpegEncoder* TFormEncoder::ffmpegEncoder() const
{
    return FSession->Encoder();
}

void TFormEncoder::addFiles(const QStringList& FileList, const std::optional<QString>& preset)
{
    const QString chosen = FRefEditPreset ? FRefEditPreset->RecordID()._ID : QString();
    FSession->AddFiles(FileList, preset.value_or(chosen));
}

// "Preset" beside "Files at once": what files added from now on are converted with.
void TFormEncoder::AddPresetChoice()
{
    auto* row = qobject_cast<QBoxLayout*>(ui->SpinJobs->parentWidget()->layout());
    if (!row || !FStore)
        return;
    // Its name shows inside it while it is empty: a label would widen the row.
    FRefEditPreset = new TRefEdit(ui->SpinJobs->parentWidget());
    FRefEditPreset->setObjectName(QStringLiteral("RefEditPreset"));
    FRefEditPreset->setPlaceholderText(LoadResString(rsQueuePreset));
    FRefEditPreset->SetEnableEmpty(true);
    FRefEditPreset->SetTreeCaption(LoadResString(rsPresets));
    FRefEditPreset->setToolTip(LoadResString(rsTipPreset));
    // It takes the room the row leaves and gives it up first in a small frame.
    FRefEditPreset->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    FRefEditPreset->AddCollData(
        FStore->SC(PresetStore::Collection, PresetStore::TreeCollection, PresetStore::TreeID));
    const int at = row->indexOf(ui->SpinJobs) + 1;
    row->insertWidget(at, FRefEditPreset, 1);
    // Made after the form's own tab order was set: it goes where it stands in the row.
    setTabOrder(ui->SpinJobs, FRefEditPreset);
    setTabOrder(FRefEditPreset, ui->BtnPause);
}

void TFormEncoder::EncoderStarted()
{
    ui->BtnStopEnc->setEnabled(true);
    ui->BtnPause->setEnabled(true);
    // A file that starts while the others are paused waits with them.
    if (FSession->PassesRunning() > 1 && FPaused) {
        FSession->SetPause(true);
        return;
    }
    FPaused = false;
    ui->BtnPause->setText(LoadResString(rsPause));
}

void TFormEncoder::EncoderStoped()
{
    if (FSession->PassesRunning() > 0)
        return;
    FPaused = false;
    ui->BtnStopEnc->setEnabled(false);
    ui->BtnPause->setText(LoadResString(rsPause));
    ui->BtnPause->setEnabled(false);
}

void TFormEncoder::BtnPauseClick()
{
    if (!FSession->Running())
        return;
    FSession->SetPause(!FSession->Paused());
    FPaused = FSession->Paused();
    ui->BtnPause->setText(LoadResString(FPaused ? rsContinue : rsPause));
}

// The selected row when a pass runs for it, else the topmost running row.
TJobId TFormEncoder::JobToCancel() const
{
    const int selected = ui->StringGrid1->currentIndex().row();
    if (FQueue->EncoderOf(selected))
        return FQueue->JobIdAt(selected);
    const QList<TJobId> running = FSession->RunningJobs();
    return running.isEmpty() ? TJobId(0) : running.first();
}

void TFormEncoder::BtnStopEncClick()
{
    // The run goes on while the question is open: a Yes only cancels the pass it was asked about.
    const TJobId id = JobToCancel();
    TffmpegEncoder* asked = FSession->EncoderOf(id);
    const TEncodeJob* job = FSession->Job(id);
    if (!asked || !job)
        return;
    // The selected row may be another than the one cancelled: the question names its file.
    if (Ask(rsDoCancelEncoding, QDir::toNativeSeparators(job->Source)) != IUserPrompts::TButton::Yes)
        return;
    if (FSession->EncoderOf(id) == asked)
        FSession->Cancel(id);
}

// The whole queue under the grid and, while a run goes on, in the frame's title.
void TFormEncoder::ShowProgress()
{
    FProgressToShow.stop();
    const TEncodeSession::TProgress progress = FSession->Progress();
    QString text;
    if (progress.Total > 0) {
        const QString left =
            progress.RemainingSeconds < 0 ? QStringLiteral("--") : FormatDuration(progress.RemainingSeconds);
        text = FormatText(LoadResString(rsQueueProgress),
                          {QString::number(progress.Done), QString::number(progress.Total),
                           QString::number(qint64(progress.Percent)), left});
    }
    // Most progress texts of a long queue leave its line as it was: the label is laid out again
    // only when it changes.
    if (ui->LabelProgress->text() != text)
        ui->LabelProgress->setText(text);
    QWidget* frame = FrameWindow();
    if (frame == this)
        return;
    if (FFrameTitle.isEmpty())
        FFrameTitle = frame->windowTitle();
    const QString title =
        FSession->Running() && !text.isEmpty() ? FFrameTitle + QStringLiteral(" - ") + text : FFrameTitle;
    if (frame->windowTitle() != title)
        frame->setWindowTitle(title);
}

void TFormEncoder::RunFinished()
{
    ShowProgress();
    QWidget* frame = FrameWindow();
    if (frame->isMinimized() || frame->isMaximized())
        frame->showNormal();
}

bool TFormEncoder::CloseQuery()
{
    if (!FSession->Running() || !ffmpegEncoder())
        return true;
    // Only a No ends the encoding: the question closed without an answer keeps it going.
    return Ask(rsDoContinueEncoding) == IUserPrompts::TButton::No;
}

void TFormEncoder::closeEvent(QCloseEvent* event)
{
    if (!ClosingAgreed() && !CloseQuery()) {
        event->ignore();
        return;
    }
    FSession->Abort(); // ffmpeg ends now, not when the window is finally freed
    if (!FFrameTitle.isEmpty())
        FrameWindow()->setWindowTitle(FFrameTitle);
    emit CloseAgreed(QPrivateSignal());
    event->accept();
}

IUserPrompts::TButton TFormEncoder::Ask(ResStringId textId, const QString& about)
{
    using TButton = IUserPrompts::TButton;
    IUserPrompts::TPlacement placement;
    placement.informativeText = about;
    return IUserPrompts::Current().Ask(this, IUserPrompts::TKind::Warning, LoadResString(rsPlatformWarning),
                                       LoadResString(textId), TButton::Yes | TButton::No, TButton::Yes,
                                       placement);
}

QObject* TFormEncoder::OpenDebugLog(const QString& caption)
{
    return ShowLogWindow(caption);
}

TFormEncoderLog* TFormEncoder::ShowLogWindow(const QString& caption)
{
    auto* log = new TFormEncoderLog(caption);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) {
        // A child window of the frame, not of this window: it may outlive the queue. It leaves this
        // window in view where the frame has room, and else at least its buttons and files-at-once
        // count.
        QMdiSubWindow* logFrame = AddToArea(area, log);
        QRect controls;
        for (QWidget* part :
             std::initializer_list<QWidget*>{ui->LabelJobs, ui->SpinJobs, ui->BtnPause, ui->BtnStopEnc})
            controls |= QRect(part->mapTo(area->viewport(), QPoint()), part->size());
        PlaceClearOf(logFrame, {sub->geometry(), controls},
                     log->MinimumUsefulSize() + (logFrame->sizeHint() - log->sizeHint()));
        logFrame->showNormal();
    } else {
        log->showNormal();
    }
    return log;
}

void TFormEncoder::AddDebugLines(QObject* log, const QString& lines)
{
    if (auto* form = qobject_cast<TFormEncoderLog*>(log))
        form->AddLines(lines);
}

void TFormEncoder::CloseDebugLog(QObject* log)
{
    auto* form = qobject_cast<TFormEncoderLog*>(log);
    if (!form)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sub->close();
    else
        form->close();
}
