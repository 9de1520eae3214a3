/*
 * Connects a string grid to the JSON binding. Loading hands the binding's current value to the
 * grid; saving walks the rows and columns after the fixed ones and makes an array of arrays the
 * new current value. Both functions enter the TJsonCompRules table with a test for the widgets
 * they serve.
 */
#include "controls/TRefStringGridRule.h"

#include "binding/EConvertError.h"
#include "binding/TJsonComp.h"
#include "binding/TJsonCompRules.h"
#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGrid.h"
#include "controls/iObj4StringGrid.h"
#include "json/JsonValue.h"

namespace {

TRefStringGrid* refStringGrid(const TJsonComp& comp)
{
    return qobject_cast<TRefStringGrid*>(comp.Component());
}

} // namespace

void RefStringGridLoad(TJsonComp& comp)
{
    refStringGrid(comp)->LoadFromJson(comp.Current());
}

void RefStringGridSave(TJsonComp& comp)
{
    TRefStringGrid* grid = refStringGrid(comp);
    // Comes before the first cell is read, so that what it commits is part of the saved rows.
    grid->CommitTypedText();
    JsonValue rows = JsonValue::makeArray();
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
        JsonValue row = JsonValue::makeArray();
        for (int c = grid->FixedCols(); c < grid->ColCount(); ++c) {
            if (iObj4StringGrid* editor = grid->Editors(c)) {
                const JsonValue value = editor->SaveCell(c, r);
                row.append(value.isNone() ? JsonValue::makeNull() : value);
                continue;
            }
            const TColCollectionItem* definition = grid->Columns().Items(c);
            // A column without a definition counts as vt_None and matches neither branch below.
            const TJsonCompVarType type = definition ? definition->ValueType() : vt_None;
            const QString text = grid->Cells(c, r);
            if (type == vt_String) {
                row.append(JsonValue::makeString(text));
            } else if (type == vt_Integer) {
                bool ok = false;
                const qint64 value = text.toLongLong(&ok, 10);
                // Thrown before SetCurrent, so a text that fails, the empty one included, leaves
                // the binding's value unreplaced.
                if (!ok)
                    throw EConvertError(text);
                row.append(JsonValue::makeInt(value));
            }
        }
        rows.append(row);
    }
    comp.SetCurrent(rows);
}

void RegisterRefStringGridRule()
{
    // The static's initialiser runs once; later calls register nothing more.
    static const bool registered = [] {
        TJsonCompRules::Register(
            TJsonCompKind::RefStringGrid,
            [](const QWidget* control) { return qobject_cast<const TRefStringGrid*>(control) != nullptr; },
            RefStringGridLoad, RefStringGridSave);
        return true;
    }();
    (void)registered;
}
