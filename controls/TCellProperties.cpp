/*
 * Holds the look of a cell, starting from the grid's own palette and font, and asks the grid to
 * repaint when a setter changes it. JSON values are deep-copied on the way in and out, so no
 * caller shares the stored one.
 */
#include "controls/TCellProperties.h"

#include "controls/TRefStringGrid.h"

TCellProperties::TCellProperties(TRefStringGrid* AGrid) : FGrid(AGrid)
{
    // Without a grid the colours stay invalid QColors and the font is the default one.
    if (FGrid) {
        FColor = FGrid->palette().color(QPalette::Base);
        FFont = FGrid->font();
        FFontColor = FGrid->palette().color(QPalette::Text);
    }
}

void TCellProperties::SetColor(const QColor& Value)
{
    FColor = Value;
    Changed();
}

void TCellProperties::SetFont(const QFont& Value)
{
    FFont = Value;
    Changed();
}

void TCellProperties::SetFont(const QFont& Value, const QColor& TextColor)
{
    FFont = Value;
    FFontColor = TextColor;
    Changed();
}

JsonValue TCellProperties::Json() const
{
    return Fjson.isNone() ? JsonValue() : Fjson.deepCopy();
}

void TCellProperties::SetJson(const JsonValue& Value)
{
    Fjson = Value.isNone() ? JsonValue() : Value.deepCopy();
}

void TCellProperties::Assign(const TCellProperties& Source)
{
    if (&Source == this)
        return;
    // The fields are written directly, not through the setters, so copying asks for no repaint.
    FColor = Source.FColor;
    FFont = Source.FFont;
    FFontColor = Source.FFontColor;
    FData = Source.FData;
    SetJson(Source.Fjson);
}

void TCellProperties::Changed()
{
    if (FGrid && !FGrid->Updating())
        FGrid->InvalidateCells();
}
