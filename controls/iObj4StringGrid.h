#pragma once

#include "controls/TGridDrawState.h"
#include "json/JsonValue.h"

class QPainter;
class QRect;
class TCellProperties;

// A column editor of TRefStringGrid. The object is at the same time a QWidget (the grid finds it
// by dynamic_cast), a sibling of the grid: the grid shows, hides and places it over the focused
// cell of its column, lets it load, save and draw the column's cells and passes its read-only
// state on. The grid does not own it.
class iObj4StringGrid
{
public:
    virtual ~iObj4StringGrid() = default;

    // Never called by the grid; kept so that an editor may answer it as its own first operation.
    virtual void Reserved() {}
    // A load of the grid starts.
    virtual void BeforeLoad() = 0;
    // The editor has just been placed over the selected cell (ACol, ARow) of an editable column.
    virtual void EditCell(int ACol, int ARow) = 0;
    // The properties of a cell of the editor's column have just been created with the grid's
    // colour and font.
    virtual void InitCellProperties(TCellProperties* Props, int ACol, int ARow) = 0;
    // A load reaches the cell: its value is RowValues[ValueIndex].
    virtual void LoadCell(const JsonValue& RowValues, int ValueIndex, int ACol, int ARow) = 0;
    // The cell's value, when the grid is saved.
    virtual JsonValue SaveCell(int ACol, int ARow) = 0;
    // Paints the content of a data cell of the column; true when it did, false to leave it to the grid.
    virtual bool DrawCell(QPainter* Canvas, TCellProperties* Props, const QRect& ARect,
                          TGridDrawStates AState) = 0;
    // When attached, and whenever the grid's ReadOnly is written.
    virtual void SetReadOnly(bool Value) = 0;
};
