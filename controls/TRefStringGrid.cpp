/*
 * Keeps the grid's own row and column counts beside those of the underlying table, and clears
 * cells that cross the boundary between them, so that spare table cells hold no old text. Column
 * definitions supply captions and the text of new cells, while FComp holds an optional editor for
 * each column. Cell properties are made on demand and start from what the column's editor sets. A
 * form sets the properties first and then calls Loaded, which writes the captions and fills in the
 * data cells' properties.
 */
#include "controls/TRefStringGrid.h"

#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGridBand.h"
#include "controls/TRefStringGridCell.h"
#include "controls/TRefStringGridDelegate.h"
#include "controls/TRefStringGridRule.h"
#include "controls/TRefStringGridSelection.h"
#include "controls/iObj4StringGrid.h"
#include "platform/IUserPrompts.h"
#include "json/JsonValue.h"

#include <QHeaderView>

#include <algorithm>

namespace {

constexpr int DefaultColWidth = 64;
constexpr int DefaultRowHeight = 24;

} // namespace

TRefStringGrid::TRefStringGrid(QWidget* parent)
    : QTableWidget(parent), FColCollections(std::make_unique<TColCollections>(this)),
      FBorderColor(palette().color(QPalette::Dark)), FFixedRowParam(std::make_unique<TCellProperties>(this)),
      FFixedColParam(std::make_unique<TCellProperties>(this)),
      FTopLeftCorner(std::make_unique<TCellProperties>(this)), FRowsBand(new TRefStringGridBand(this))
{
    RegisterRefStringGridRule();
    for (TCellProperties* fixed : {FFixedRowParam.get(), FFixedColParam.get(), FTopLeftCorner.get()})
        fixed->SetColor(palette().color(QPalette::Button));

    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without this the style's minimum section size would limit how narrow a column or row can be.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(DefaultColWidth);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolled by whole rows of equal height, the band covers exactly the rows under it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAcceptDrops(true);
    setItemPrototype(new TRefStringGridCell);
    setItemDelegate(new TRefStringGridDelegate(this));
    // setSelectionModel does not delete the model it replaces, so the old one is fetched first and
    // deleted afterwards.
    QItemSelectionModel* own = selectionModel();
    setSelectionModel(new TRefStringGridSelection(this));
    delete own;
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        // A resized section shifts the cells after it, so the band and the editors, which are
        // placed by cell position, have to follow.
        connect(header, &QHeaderView::sectionResized, this, [this] {
            PlaceBand();
            ReplaceEditors();
        });
    }
    connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        // The top left index has the smallest row of the changed range, so testing it alone finds
        // every change that touches a fixed row.
        if (topLeft.row() < FFixedRows)
            FRowsBand->update();
    });

    // Calls the base class directly because the own counts already have their starting values.
    // Five rows and columns exceed the one fixed one, so no spare row or column is needed yet.
    QTableWidget::setRowCount(FRowCount);
    QTableWidget::setColumnCount(FColCount);
    FComp.resize(static_cast<size_t>(FColCount));
    while (FColCollections->Count() < FColCount)
        FColCollections->Add();
}

// The cells (and their properties) go with the table; the definitions after them.
TRefStringGrid::~TRefStringGrid()
{
    // Members are destroyed before the QTableWidget base. Left to the base, the cells would be
    // deleted after the definitions are gone.
    clear();
}

// Tests against the own counts, not the table's, so the spare row or column of an empty grid is
// not data.
bool TRefStringGrid::IsDataCell(int ACol, int ARow) const
{
    return ACol >= FFixedCols && ACol < FColCount && ARow >= FFixedRows && ARow < FRowCount;
}

TColCollectionItem* TRefStringGrid::Definition(int ACol) const
{
    return FColCollections->Items(ACol);
}

void TRefStringGrid::SyncBaseRows()
{
    // With one fixed row, a count of 1 gives a table of 2 rows, the second one spare; a count of 5
    // gives 5.
    QTableWidget::setRowCount(std::max(FRowCount, FFixedRows + 1));
}

void TRefStringGrid::SyncBaseCols()
{
    QTableWidget::setColumnCount(std::max(FColCount, FFixedCols + 1));
}

void TRefStringGrid::ClearRow(int ARow)
{
    // Runs over the table's columns, the spare one included. takeItem hands the item over to the
    // caller, and deleting the null of an empty cell does nothing.
    for (int c = 0; c < columnCount(); ++c)
        delete takeItem(ARow, c);
}

void TRefStringGrid::ClearColumn(int ACol)
{
    for (int r = 0; r < rowCount(); ++r)
        delete takeItem(r, ACol);
}

void TRefStringGrid::SetRowCount(int N)
{
    N = std::max(N, FFixedRows);
    const int old = FRowCount;
    const int oldBase = rowCount();
    // No data row will be left for an editor to stand over, so all are hidden.
    if (N <= FFixedRows)
        PlaceEditors(-1, -1, true);
    // Must be set before SyncBaseRows, which derives the table's size from it.
    FRowCount = N;
    SyncBaseRows();
    // A row kept in the table beyond the count holds nothing.
    for (int r = N; r < std::min(old, rowCount()); ++r)
        ClearRow(r);
    for (int r = old; r < N; ++r) {
        // Such a row was already in the table as the spare one and may hold a cell. Going from 1
        // to 3 rows with one fixed, the table had 2 rows: row 1 is cleared here, while row 2 is
        // newly made by the table.
        if (r < oldBase)
            ClearRow(r);
        for (int c = 0; c < FColCount; ++c) {
            const TColCollectionItem* definition = Definition(c);
            // An empty default creates no item, since Cells reads a missing item as empty text
            // anyway.
            if (definition && !definition->NewCellText().isEmpty())
                setItem(r, c, new TRefStringGridCell(definition->NewCellText()));
        }
    }
}

void TRefStringGrid::SetColCount(int N)
{
    N = std::max(N, FFixedCols);
    const int old = FColCount;
    const int oldBase = columnCount();
    if (N <= FFixedCols)
        PlaceEditors(-1, -1, true);
    // Has to come before FComp shrinks, because EditorWidget finds nothing for a column past its
    // end and the editor would stay visible.
    for (int c = N; c < old; ++c) {
        if (QWidget* editor = EditorWidget(c))
            editor->hide();
    }
    FColCount = N;
    SyncBaseCols();
    // Shrinking from 5 to 1 with one fixed column leaves a table of 2, so only column 1 needs
    // clearing; the table itself drops the others. The next loop clears a spare column that now
    // becomes a real one.
    for (int c = N; c < std::min(old, columnCount()); ++c)
        ClearColumn(c);
    for (int c = old; c < std::min(N, oldBase); ++c)
        ClearColumn(c);
    FComp.resize(static_cast<size_t>(N));
    // Definitions are only added, never trimmed, so a grid made narrower and then wider again
    // finds its old ones.
    while (FColCollections->Count() < N)
        FColCollections->Add();
}

void TRefStringGrid::SetFixedRows(int N)
{
    FFixedRows = std::max(N, 0);
    // Rows gained here are all fixed ones, so they get no NewCellText.
    FRowCount = std::max(FRowCount, FFixedRows);
    SyncBaseRows();
}

void TRefStringGrid::SetFixedCols(int N)
{
    FFixedCols = std::max(N, 0);
    // Unlike the rows, more columns also need editor slots and definitions, which SetColCount
    // adds.
    if (FColCount < FFixedCols)
        SetColCount(FFixedCols);
    // Still needed when the count did not change: 5 fixed columns of 5 require a table of 6.
    SyncBaseCols();
}

QString TRefStringGrid::Cells(int ACol, int ARow) const
{
    const QTableWidgetItem* cell = item(ARow, ACol);
    return cell ? cell->text() : QString();
}

void TRefStringGrid::SetCells(int ACol, int ARow, const QString& Text)
{
    if (QTableWidgetItem* cell = item(ARow, ACol))
        cell->setText(Text);
    else if (!Text.isEmpty() && ARow >= 0 && ARow < rowCount() && ACol >= 0 && ACol < columnCount())
        setItem(ARow, ACol, new TRefStringGridCell(Text));
}

void TRefStringGrid::SetCol(int ACol)
{
    // With no current cell the row is -1, and the first row below the fixed ones is used; SetRow
    // does the same for the column.
    setCurrentCell(std::max(currentRow(), FFixedRows), ACol);
}

void TRefStringGrid::SetRow(int ARow)
{
    setCurrentCell(ARow, std::max(currentColumn(), FFixedCols));
}

void TRefStringGrid::SetColumns(const TColCollections& Source)
{
    FColCollections->Assign(Source);
    while (FColCollections->Count() < FColCount)
        FColCollections->Add();
}

QString TRefStringGrid::ColumnDefinitions() const
{
    JsonValue definitions = JsonValue::makeArray();
    for (int i = 0; i < FColCollections->Count(); ++i) {
        const TColCollectionItem* item = FColCollections->Items(i);
        JsonValue definition = JsonValue::makeObject();
        definition.setMember(QStringLiteral("Caption"), JsonValue::makeString(item->Caption()));
        definition.setMember(QStringLiteral("Editing"), JsonValue::makeBool(item->Editing()));
        definition.setMember(QStringLiteral("NewCellText"), JsonValue::makeString(item->NewCellText()));
        definition.setMember(QStringLiteral("ValueType"), JsonValue::makeInt(item->ValueType()));
        definitions.append(definition);
    }
    return definitions.toJsonText();
}

void TRefStringGrid::SetColumnDefinitions(const QString& Json)
{
    const JsonValue definitions = JsonValue::parse(Json);
    TColCollections source(nullptr);
    // JSON that is not an array counts as an empty list, so the columns end up with blank
    // definitions.
    for (const JsonValue& definition : definitions.isArray() ? definitions.items() : JsonValue::Items()) {
        TColCollectionItem* item = source.Add();
        item->SetCaption(definition.member(QStringLiteral("Caption")).asString());
        item->SetEditing(definition.member(QStringLiteral("Editing")).asBool());
        item->SetNewCellText(definition.member(QStringLiteral("NewCellText")).asString());
        const qint64 type = definition.member(QStringLiteral("ValueType")).asInt();
        // The number is checked before the cast, so a value outside the known types becomes
        // vt_None and not an invalid enumerator.
        item->SetValueType(type >= vt_None && type <= vt_Double ? TJsonCompVarType(type) : vt_None);
    }
    SetColumns(source);
}

QString TRefStringGrid::ColWidths() const
{
    QStringList widths;
    for (int c = 0; c < columnCount(); ++c)
        widths << QString::number(columnWidth(c));
    return widths.join(u' ');
}

void TRefStringGrid::SetColWidths(const QString& Widths)
{
    const QStringList widths = Widths.split(u' ', Qt::SkipEmptyParts);
    // Surplus widths are ignored and columns without one keep theirs: "80 40" sets just the first
    // two. Text that is not a number counts as 0.
    for (int c = 0; c < widths.size() && c < columnCount(); ++c)
        setColumnWidth(c, widths.at(c).toInt());
}

void TRefStringGrid::SetShowRowNumber(bool Value)
{
    FShowRowNumber = Value;
    // Nothing needs requesting during an update, since turning painting back on in EndUpdate
    // schedules a repaint.
    if (!FUpdating)
        InvalidateCells();
}

void TRefStringGrid::SetBorderColor(const QColor& Value)
{
    FBorderColor = Value;
    if (!FUpdating)
        InvalidateCells();
}

void TRefStringGrid::InvalidateCells()
{
    viewport()->update();
    // The band is a widget of its own, so updating the viewport does not repaint it.
    FRowsBand->update();
}

void TRefStringGrid::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    for (int c = 0; c < FColCount; ++c) {
        if (iObj4StringGrid* editor = Editors(c))
            editor->SetReadOnly(Value);
    }
    // Typing is ended before it is switched off. Lifting read-only leaves this switch alone.
    if (Value) {
        LeaveInCellEditing();
        SetInCellEditing(false);
    }
}

iObj4StringGrid* TRefStringGrid::Editors(int ACol) const
{
    if (ACol < 0 || ACol >= static_cast<int>(FComp.size()))
        return nullptr;
    const TEditorSlot& slot = FComp[static_cast<size_t>(ACol)];
    // The widget is a QPointer and turns null when the editor is destroyed, whereas the interface
    // pointer would dangle. It is therefore handed out only while the widget lives.
    return slot.widget ? slot.editor : nullptr;
}

QWidget* TRefStringGrid::EditorWidget(int ACol) const
{
    return Editors(ACol) ? FComp[static_cast<size_t>(ACol)].widget.data() : nullptr;
}

void TRefStringGrid::SetEditors(int ACol, iObj4StringGrid* Editor)
{
    if (ACol < 0 || ACol >= static_cast<int>(FComp.size()))
        return;
    // The cast gives null for a null editor and for one that is no QWidget; either way the slot
    // becomes empty.
    QWidget* widget = dynamic_cast<QWidget*>(Editor);
    FComp[static_cast<size_t>(ACol)] = {widget ? Editor : nullptr, widget};
    if (widget) {
        Editor->SetReadOnly(FReadOnly);
        widget->hide();
    }
    // Properties made for the previous editor are dropped here; NewCellProperties makes them anew,
    // with the new editor's settings, when next asked for.
    ResetColumnProperties(ACol);
}

void TRefStringGrid::ResetColumnProperties(int ACol)
{
    for (int r = FFixedRows; r < FRowCount; ++r) {
        if (TRefStringGridCell* cell = TRefStringGridCell::Of(item(r, ACol)))
            cell->SetProperties(nullptr);
    }
}

std::unique_ptr<TCellProperties> TRefStringGrid::NewCellProperties(int ACol, int ARow)
{
    auto properties = std::make_unique<TCellProperties>(this);
    if (iObj4StringGrid* editor = Editors(ACol))
        editor->InitCellProperties(properties.get(), ACol, ARow);
    return properties;
}

TCellProperties* TRefStringGrid::GetCellProperties(int ACol, int ARow)
{
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount)
        return nullptr;
    QTableWidgetItem* existing = item(ARow, ACol);
    TRefStringGridCell* cell = TRefStringGridCell::Of(existing);
    // An item of another kind cannot carry properties, so it is replaced by a grid cell with the
    // same text. setItem deletes the old item, which is why the text is read first.
    if (!cell) {
        cell = new TRefStringGridCell(existing ? existing->text() : QString());
        setItem(ARow, ACol, cell);
    }
    if (!cell->Properties())
        cell->SetProperties(NewCellProperties(ACol, ARow));
    return cell->Properties();
}

TCellProperties* TRefStringGrid::PaintProperties(int ACol, int ARow, TCellProperties& scratch)
{
    if (TRefStringGridCell* cell = TRefStringGridCell::Of(item(ARow, ACol))) {
        if (!cell->Properties())
            cell->SetProperties(NewCellProperties(ACol, ARow));
        return cell->Properties();
    }
    scratch.Assign(*NewCellProperties(ACol, ARow));
    // The result then points into the caller's object: it lasts no longer than that, and changes
    // to it do not reach the grid.
    return &scratch;
}

void TRefStringGrid::BeginUpdate()
{
    // A flag, not a counter: after two BeginUpdate calls the first EndUpdate already ends the
    // update.
    FUpdating = true;
    setUpdatesEnabled(false);
}

void TRefStringGrid::EndUpdate()
{
    FUpdating = false;
    setUpdatesEnabled(true);
}

void TRefStringGrid::Loaded()
{
    // Runs first, so definitions, editors or counts that the handler sets are used by the steps
    // below.
    if (OnLoaded)
        OnLoaded(this);
    if (FFixedRows > 0) {
        // The definitions can outnumber the columns, hence both limits. Captions go to row 0 even
        // with several fixed rows.
        for (int i = 0; i < FColCollections->Count() && i < FColCount; ++i)
            SetCells(i, 0, FColCollections->Items(i)->Caption());
    }
    for (int c = 0; c < FFixedCols; ++c)
        setColumnWidth(c, FFixColWidth);
    for (int r = FFixedRows; r < FRowCount; ++r) {
        // Called for its effect of creating the cell and its properties: a 5 by 5 grid with one
        // fixed row and column gets 16.
        for (int c = FFixedCols; c < FColCount; ++c)
            GetCellProperties(c, r);
    }
}

void TRefStringGrid::Beep()
{
    IUserPrompts::Current().Beep();
}

void TRefStringGrid::DoChange(bool MoveFocus)
{
    // While the flag is set, neither the focus cell is updated nor the handler called.
    if (FDisDoOnChange)
        return;
    // Comes before OnChange, so the handler finds the current cell already selected again.
    if (MoveFocus)
        UpdateFocusCell();
    if (OnChange)
        OnChange(this);
}
