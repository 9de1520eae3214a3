#pragma once

#include "controls/TCellProperties.h"
#include "controls/TColCollections.h"
#include "controls/TGridDrawState.h"

#include <QPointer>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <vector>

class JsonValue;
class TColCollectionItem;
class TRefStringGridBand;
class TRefStringGridCell;
class iObj4StringGrid;

// A string grid for a list of rows stored as JSON: one JSON array of cell values per data row.
// Columns are described by definitions (Columns()); a column may have an editor widget
// (iObj4StringGrid) that the grid places over the focused cell. Each cell has its own colour and
// font, as have the fixed row, the fixed column and the top-left corner. The row and column
// commands keep the cell properties with their cells and report one OnChange per command.
//
// The fixed rows and columns are the first rows and columns of the table, painted as fixed; the
// table's own headers are hidden, so cell (ACol, ARow) is table cell (ARow, ACol). When the data is
// scrolled down, the fixed rows stay in place (painted by a band over the viewport's top edge); the
// fixed columns scroll with the data. The grid keeps
// its own RowCount and ColCount, which include the fixed ones. The table always holds at least one
// row and one column more than the fixed ones; cells at or beyond the own counts are painted empty
// in the grid's colour and cannot be edited, so the grid can hold zero data rows.
//
// QTableWidget's setRowCount and setColumnCount bypass the own counts: use RowCount and ColCount.
// Forms set the published properties by name (uic's setProperty) and then call Loaded().
class TRefStringGrid final : public QTableWidget
{
    Q_OBJECT
    // In the order a form sets them: the fixed counts before the counts, the definitions after.
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(QString ColumnDefinitions READ ColumnDefinitions WRITE SetColumnDefinitions)
    Q_PROPERTY(QString ColWidths READ ColWidths WRITE SetColWidths)
    Q_PROPERTY(bool EnableEmpty READ EnableEmpty WRITE SetEnableEmpty)
    Q_PROPERTY(int FixedColWidth READ FixedColWidth WRITE SetFixedColWidth)
    Q_PROPERTY(bool ShowRowNumber READ ShowRowNumber WRITE SetShowRowNumber)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QColor FixedRowColor READ FixedRowColor WRITE SetFixedRowColor)
    Q_PROPERTY(QFont FixedRowFont READ FixedRowFont WRITE SetFixedRowFont)
    Q_PROPERTY(QColor FixedColColor READ FixedColColor WRITE SetFixedColColor)
    Q_PROPERTY(QFont FixedColFont READ FixedColFont WRITE SetFixedColFont)
    Q_PROPERTY(QColor TopLeftColor READ TopLeftColor WRITE SetTopLeftColor)
    Q_PROPERTY(QFont TopLeftFont READ TopLeftFont WRITE SetTopLeftFont)

public:
    using TNotifyEvent = std::function<void(TRefStringGrid* Sender)>;
    // MakeDefaultDrow := false leaves the cell's content to the handler (borders are still drawn).
    // The painter's brush and font are those of the cell.
    using TNotifyDrawCell =
        std::function<void(TRefStringGrid* Sender, QPainter* Canvas, int ACol, int ARow, const QRect& ARect,
                           TGridDrawStates AState, bool& MakeDefaultDrow)>;
    // CanSelect := false refuses the selection.
    using TNotifyBeforeSelectCell =
        std::function<void(TRefStringGrid* Sender, int ACol, int ARow, bool& CanSelect)>;

    explicit TRefStringGrid(QWidget* parent = nullptr);
    ~TRefStringGrid() override;

    // Counts including the fixed ones. Writing RowCount gives every new row the NewCellText of
    // each column's definition; writing ColCount adds definitions up to the count. Cells beyond a
    // new count lose their properties.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int N);
    int ColCount() const { return FColCount; }
    void SetColCount(int N);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int N);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int N);

    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Text);
    // The current cell; -1 when there is none.
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void SetCol(int ACol);
    void SetRow(int ARow);

    TColCollections& Columns() { return *FColCollections; }
    const TColCollections& Columns() const { return *FColCollections; }
    // Copies the definitions of Source, then adds definitions up to ColCount.
    void SetColumns(const TColCollections& Source);
    // The definitions as a JSON array of {"Caption", "Editing", "NewCellText", "ValueType"}
    // objects (ValueType as its number), the form of a form description.
    QString ColumnDefinitions() const;
    void SetColumnDefinitions(const QString& Json);
    // Column widths separated by blanks, first column first.
    QString ColWidths() const;
    void SetColWidths(const QString& Widths);

    bool EnableEmpty() const { return FEnableEmpty; }
    void SetEnableEmpty(bool Value) { FEnableEmpty = Value; }
    int FixedColWidth() const { return FFixColWidth; }
    void SetFixedColWidth(int Value) { FFixColWidth = Value; }
    bool ShowRowNumber() const { return FShowRowNumber; }
    void SetShowRowNumber(bool Value);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& Value);
    bool ReadOnly() const { return FReadOnly; }
    // Passed on to every editor; switching it on also ends typing in the current cell.
    void SetReadOnly(bool Value);

    TCellProperties& FixedRowParam() { return *FFixedRowParam; }
    TCellProperties& FixedColParam() { return *FFixedColParam; }
    TCellProperties& TopLeftCorner() { return *FTopLeftCorner; }
    void SetFixedRowParam(const TCellProperties& Value) { FFixedRowParam->Assign(Value); }
    void SetFixedColParam(const TCellProperties& Value) { FFixedColParam->Assign(Value); }
    void SetTopLeftCorner(const TCellProperties& Value) { FTopLeftCorner->Assign(Value); }
    QColor FixedRowColor() const { return FFixedRowParam->Color(); }
    void SetFixedRowColor(const QColor& Value) { FFixedRowParam->SetColor(Value); }
    QFont FixedRowFont() const { return FFixedRowParam->Font(); }
    void SetFixedRowFont(const QFont& Value) { FFixedRowParam->SetFont(Value); }
    QColor FixedColColor() const { return FFixedColParam->Color(); }
    void SetFixedColColor(const QColor& Value) { FFixedColParam->SetColor(Value); }
    QFont FixedColFont() const { return FFixedColParam->Font(); }
    void SetFixedColFont(const QFont& Value) { FFixedColParam->SetFont(Value); }
    QColor TopLeftColor() const { return FTopLeftCorner->Color(); }
    void SetTopLeftColor(const QColor& Value) { FTopLeftCorner->SetColor(Value); }
    QFont TopLeftFont() const { return FTopLeftCorner->Font(); }
    void SetTopLeftFont(const QFont& Value) { FTopLeftCorner->SetFont(Value); }

    // The editor of a column position, or null. An editor must be a QWidget (it is not owned; one
    // that is destroyed counts as none). Attaching one passes ReadOnly to it and resets the
    // properties of the column's data cells.
    iObj4StringGrid* Editors(int ACol) const;
    void SetEditors(int ACol, iObj4StringGrid* Editor);
    QWidget* EditorWidget(int ACol) const;

    // The cell's properties, created on first use; null outside RowCount x ColCount.
    TCellProperties* GetCellProperties(int ACol, int ARow);

    // Schedules a repaint of every cell, the fixed ones included.
    void InvalidateCells();

    // Between them nothing is painted; EndUpdate lets the grid repaint what is due.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdating; }

    // Fills the data rows from an array with one array of values per row. The values go, left to
    // right, to the non-fixed columns that bear one: a column with an editor (its LoadCell), with
    // ValueType vt_String (the text) or vt_Integer (the decimal text); other columns take no place.
    // Stops silently at the first value it cannot use; cells not yet reached keep their text.
    // Repaints once.
    void LoadFromJson(const JsonValue& Json);

    // Whether (ACol, ARow) may become the current cell; switches typing in the cell on or off and
    // places the column's editor. Asked before the current cell changes.
    virtual bool SelectCell(int ACol, int ARow);
    // Selects the current cell again, which places its column's editor again.
    void UpdateFocusCell();
    // The text being typed in the current cell goes into the cell, so that what is read (a save)
    // is what the user sees; typing goes on.
    void CommitTypedText();
    // Hides the editors except that of ACol, which is placed over the cell, shrunk by 4 pixels left
    // and right and 2 at top and bottom. True when that editor has been placed (the cell is a data
    // cell in view and its column has an editor).
    bool PlaceEditors(int ACol, int ARow, bool HideAll);
    // Something is dragged over (X, Y) (viewport coordinates): the grid never takes the drop, but
    // focusing a data cell whose column has an editor moves the editor under the mouse.
    void GridDragOver(int X, int Y, bool& Accept);
    // Fits a column to its widest text.
    void SetColWidth(int aCol);

    // Commands; each reports OnChange once and beeps for an impossible index (an index in the fixed
    // area counts as one).
    void InsertRow(int ToIndex, bool Copy);
    void DeleteRow(int FromIndex);
    void MoveRowUp();
    void MoveRowDown();
    void InsertColumn(int ToIndex);
    void DeleteColumn(int FromIndex);

    // Called by the form after its properties are set: OnLoaded, then the captions into the fixed
    // row, FixedColWidth for the fixed columns and the properties of every data cell.
    void Loaded();

    TNotifyEvent OnLoaded;
    TNotifyEvent OnChange;
    TNotifyDrawCell OnDrawCell;
    TNotifyBeforeSelectCell OnBeforeSelectCell;

protected:
    // Paints one cell (the item delegate's painting).
    virtual void DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& ARect, TGridDrawStates AState);

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // A cell brought into view is also brought out from under the fixed rows.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    // The editors are children of the grid's parent: they follow the grid's own moves too.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TRefStringGridBand;
    friend class TRefStringGridDelegate;
    friend class TRefStringGridSelection;

    struct TEditorSlot
    {
        iObj4StringGrid* editor = nullptr;
        QPointer<QWidget> widget;
    };

    bool IsDataCell(int ACol, int ARow) const;
    TColCollectionItem* Definition(int ACol) const;
    // What the selection model asks before the current cell changes.
    bool AllowSelect(int ACol, int ARow);
    // Properties for painting: the cell's own, or, for a cell without an item yet, fresh ones in
    // `scratch` (creating an item while painting would schedule another paint).
    TCellProperties* PaintProperties(int ACol, int ARow, TCellProperties& scratch);
    std::unique_ptr<TCellProperties> NewCellProperties(int ACol, int ARow);
    void SetInCellEditing(bool On);
    void LeaveInCellEditing();
    void ReplaceEditors();
    // Shows the band of fixed rows while they are scrolled away.
    void PlaceBand();
    void SyncBaseRows();
    void SyncBaseCols();
    void ClearRow(int ARow);
    void ClearColumn(int ACol);
    void ResetColumnProperties(int ACol);
    void MoveRowQuiet(int From, int To);
    void MoveColumnQuiet(int From, int To);
    void LoadRows(const JsonValue& Json);
    void DoChange(bool MoveFocus);
    void Beep();

    std::unique_ptr<TColCollections> FColCollections;
    bool FEnableEmpty = false;
    bool FDisDoOnChange = false;
    std::vector<TEditorSlot> FComp;
    int FFixColWidth = 20;
    bool FShowRowNumber = false;
    int FXDragOver = -1;
    int FYDragOver = -1;
    int FRowCount = 5;
    int FColCount = 5;
    int FFixedRows = 1;
    int FFixedCols = 1;
    bool FUpdating = false;
    QColor FBorderColor;
    std::unique_ptr<TCellProperties> FFixedRowParam;
    std::unique_ptr<TCellProperties> FFixedColParam;
    std::unique_ptr<TCellProperties> FTopLeftCorner;
    bool FReadOnly = false;
    TRefStringGridBand* FRowsBand;
};
