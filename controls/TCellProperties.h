#pragma once

#include "json/JsonValue.h"

#include <QColor>
#include <QFont>

class QObject;
class TRefStringGrid;

// The colour and font of one grid cell (or of a fixed area), with a JSON value and an object
// reference that the grid's users may attach. The font colour is part of the font, as the text
// colour the cell is written in.
class TCellProperties final
{
public:
    explicit TCellProperties(TRefStringGrid* AGrid);

    TRefStringGrid* Grid() const { return FGrid; }

    QColor Color() const { return FColor; }
    // Repaints the grid unless it is updating; so does SetFont.
    void SetColor(const QColor& Value);
    QFont Font() const { return FFont; }
    QColor FontColor() const { return FFontColor; }
    void SetFont(const QFont& Value);
    void SetFont(const QFont& Value, const QColor& TextColor);

    // A copy of the value, none when unset; writing stores a copy.
    JsonValue Json() const;
    void SetJson(const JsonValue& Value);

    QObject* Data() const { return FData; }
    void SetData(QObject* Value) { FData = Value; }

    // Colour, font, data reference and a copy of the JSON value of Source; the grid stays.
    void Assign(const TCellProperties& Source);

private:
    void Changed();

    TRefStringGrid* FGrid;
    QColor FColor;
    QFont FFont;
    QColor FFontColor;
    JsonValue Fjson;
    QObject* FData = nullptr; // not owned
};
