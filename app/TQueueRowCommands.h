#pragma once

#include "platform/ResStrings.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QTableView;
class TEncodeQueue;

// The commands on the rows of the encode queue window's grid: its context menu (the mouse's right
// button, the menu key, Shift+F10) and the Delete key.
// They act on the grid's current row and are enabled only where the queue allows them, so the row
// being encoded is never removed, moved or retried.
class TQueueRowCommands final : public QObject
{
    Q_OBJECT

public:
    // Shows the text of a failed row's ffmpeg output in a read-only window.
    using TShowLog = std::function<void(const QString& caption, const QString& text)>;

    TQueueRowCommands(QTableView* grid, TEncodeQueue* queue, TShowLog showLog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets which commands the current row allows.
    void Update();
    int CurrentRow() const;
    QAction* AddCommand(const char* name, ResStringId textId, void (TQueueRowCommands::*handler)());
    void MenuRequested(const QPoint& pos);
    QPoint MenuPlace() const;
    void RemoveClick();
    void ClearFinishedClick();
    void RetryClick();
    void MoveUpClick();
    void MoveDownClick();
    void OpenFolderClick();
    void CopySourceClick();
    void ShowLogClick();
    QString OutputFolder(int row) const;

    QTableView* FGrid;
    TEncodeQueue* FQueue;
    TShowLog FLogViewer;
    QMenu* FMenu;
    QAction* FRemove;
    QAction* FClearFinished;
    QAction* FRetry;
    QAction* FMoveUp;
    QAction* FMoveDown;
    QAction* FOpenFolder;
    QAction* FCopySource;
    QAction* FShowLog;
};
