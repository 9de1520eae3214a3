/*
 * Gives a queue grid its row commands, as a context menu and a Delete shortcut. Each command is an
 * action whose handler takes the grid's current row and passes it to the queue, which decides
 * whether the change is made. Update() mirrors the queue's rules in the enabled state of the
 * actions. That state can be out of date by the time a command runs, so the handlers test the row
 * again or rely on the queue's answer.
 */
#include "app/TQueueRowCommands.h"

#include "engine/session/TEncodeQueue.h"
#include "platform/IUserPrompts.h"
#include "platform/TextFormat.h"
#include "recordstore/EDbFException.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTableView>
#include <QUrl>

// The grid must have its model before this runs: the selection model is taken from it here, and a
// model set later would bring another one that is not followed. This object and the menu are
// children of the grid and go with it.
TQueueRowCommands::TQueueRowCommands(QTableView* grid, TEncodeQueue* queue, TShowLog showLog)
    : QObject(grid), FGrid(grid), FQueue(queue), FLogViewer(std::move(showLog)), FMenu(new QMenu(grid))
{
    FMenu->setObjectName(QStringLiteral("RowMenu"));
    FRemove = AddCommand("ActRemove", rsQueueRemove, &TQueueRowCommands::RemoveClick);
    FRemove->setShortcut(QKeySequence::Delete);
    // Limits the key to the grid and its children, so Delete pressed elsewhere in the window does
    // not remove a row.
    FRemove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(FRemove); // the Delete key works without the menu
    FClearFinished =
        AddCommand("ActClearFinished", rsQueueClearFinished, &TQueueRowCommands::ClearFinishedClick);
    FRetry = AddCommand("ActRetry", rsQueueRetry, &TQueueRowCommands::RetryClick);
    FMenu->addSeparator();
    FMoveUp = AddCommand("ActMoveUp", rsQueueMoveUp, &TQueueRowCommands::MoveUpClick);
    FMoveDown = AddCommand("ActMoveDown", rsQueueMoveDown, &TQueueRowCommands::MoveDownClick);
    FMenu->addSeparator();
    FOpenFolder = AddCommand("ActOpenFolder", rsQueueOpenFolder, &TQueueRowCommands::OpenFolderClick);
    FCopySource = AddCommand("ActCopySource", rsQueueCopySource, &TQueueRowCommands::CopySourceClick);
    FShowLog = AddCommand("ActShowLog", rsQueueShowLog, &TQueueRowCommands::ShowLogClick);

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &TQueueRowCommands::MenuRequested);
    // What the current row allows is worked out when the menu opens, when another row becomes the
    // current one, before a key is taken as a shortcut (the Delete key) and after each command;
    // never at a change of some row of the queue, which comes with every progress text.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TQueueRowCommands::Update);
    grid->installEventFilter(this);
    Update();
}

// The handler is connected before Update, and slots run in the order of connection, so Update sees
// the queue as the command left it.
QAction* TQueueRowCommands::AddCommand(const char* name, ResStringId textId,
                                       void (TQueueRowCommands::*handler)())
{
    auto* action = new QAction(LoadResString(textId), FMenu);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    connect(action, &QAction::triggered, this, &TQueueRowCommands::Update);
    FMenu->addAction(action);
    return action;
}

// Gives -1 when no row is current. That value is passed on to the queue's own tests and commands
// as it is; only the code here that reads a row's source, output or log checks the range first.
int TQueueRowCommands::CurrentRow() const
{
    const QModelIndex current = FGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// A row with no output recorded yet is given the path the session's setup would choose for its
// source. With an output of "/videos/out/a.mp4" the result is "/videos/out", or empty when that
// folder does not exist.
QString TQueueRowCommands::OutputFolder(int row) const
{
    if (row < 0 || row >= FQueue->rowCount() || FQueue->Source(row).isEmpty())
        return {};
    const QString output = FQueue->Output(row).isEmpty()
                               ? FQueue->Session()->Setup().OutputFor(FQueue->Source(row))
                               : FQueue->Output(row);
    const QString folder = QFileInfo(output).absolutePath();
    return QDir(folder).exists() ? folder : QString();
}

void TQueueRowCommands::Update()
{
    const int row = CurrentRow();
    // The range is tested first, so Source here and Log below are never asked about a row that is
    // not there.
    const bool hasFile = row >= 0 && row < FQueue->rowCount() && !FQueue->Source(row).isEmpty();
    FRemove->setEnabled(FQueue->CanRemove(row));
    FClearFinished->setEnabled(FQueue->Session()->DoneCount() > 0);
    FRetry->setEnabled(FQueue->CanRetry(row));
    FMoveUp->setEnabled(FQueue->CanMove(row, -1));
    FMoveDown->setEnabled(FQueue->CanMove(row, 1));
    // Whether the folder is there is asked of the disk only when the menu opens (MenuRequested),
    // not at every progress text.
    FOpenFolder->setEnabled(hasFile);
    FCopySource->setEnabled(hasFile);
    FShowLog->setEnabled(hasFile && !FQueue->Log(row).isEmpty());
}

bool TQueueRowCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends this event before it matches a key to a shortcut, so the Delete action is brought
    // up to date just in time. The event itself is passed on untouched.
    if (event->type() == QEvent::ShortcutOverride)
        Update();
    return QObject::eventFilter(watched, event);
}

void TQueueRowCommands::MenuRequested(const QPoint& pos)
{
    // The position is in the viewport's coordinates, as indexAt expects; mapping it from the grid
    // instead would shift the menu by the headers.
    const QModelIndex at = FGrid->indexAt(pos);
    if (at.isValid())
        FGrid->selectRow(at.row());
    Update();
    // Must come after Update(), which enables this action for a row with a file without looking at
    // the disk.
    FOpenFolder->setEnabled(!OutputFolder(CurrentRow()).isEmpty());
    FMenu->popup(FGrid->viewport()->mapToGlobal(pos));
}

void TQueueRowCommands::RemoveClick()
{
    // The row may have started running since the action was enabled; the queue then refuses and
    // the user hears a beep.
    if (!FQueue->RemoveRow(CurrentRow()))
        IUserPrompts::Current().Beep();
}

void TQueueRowCommands::ClearFinishedClick()
{
    FQueue->ClearFinished();
}

void TQueueRowCommands::RetryClick()
{
    // Exceptions are caught here because they must not travel through Qt's signal delivery and
    // event loop.
    try {
        FQueue->Retry(CurrentRow());
    } catch (const EDbFException&) {
        // A record-store failure ends the command without a message, as an Open does.
    } catch (const std::exception& e) {
        IUserPrompts::Current().ShowMessage(FGrid, IUserPrompts::TKind::Error,
                                            QApplication::applicationDisplayName(),
                                            QString::fromStdString(e.what()));
    }
}

void TQueueRowCommands::MoveUpClick()
{
    const int row = CurrentRow();
    // The selection goes with the file: after row 3 has moved to 2, row 2 is selected, and a
    // second "move up" takes the same file on to 1.
    if (FQueue->MoveRow(row, -1))
        FGrid->selectRow(row - 1);
}

void TQueueRowCommands::MoveDownClick()
{
    const int row = CurrentRow();
    if (FQueue->MoveRow(row, 1))
        FGrid->selectRow(row + 1);
}

void TQueueRowCommands::OpenFolderClick()
{
    // Looked up again, since the folder may have vanished while the menu was open.
    const QString folder = OutputFolder(CurrentRow());
    if (folder.isEmpty()) {
        IUserPrompts::Current().Beep();
        return;
    }
    // Where no file manager answers, the user can still go there: the path is shown to be copied.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        IUserPrompts::Current().ShowMessage(
            FGrid, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
            FormatText(LoadResString(rsQueueOpenFolderFailed), {QDir::toNativeSeparators(folder)}));
}

void TQueueRowCommands::CopySourceClick()
{
    const int row = CurrentRow();
    if (row >= 0 && row < FQueue->rowCount())
        QApplication::clipboard()->setText(QDir::toNativeSeparators(FQueue->Source(row)));
}

void TQueueRowCommands::ShowLogClick()
{
    const int row = CurrentRow();
    // The log is checked again at the click, so the viewer is never opened on an empty text.
    if (row < 0 || row >= FQueue->rowCount() || FQueue->Log(row).isEmpty())
        return;
    FLogViewer(FormatText(LoadResString(rsQueueLogCaption), {FQueue->Source(row)}), FQueue->Log(row));
}
