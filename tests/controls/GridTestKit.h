#pragma once

#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGrid.h"
#include "tests/RecordingPrompts.h"

#include <QStringList>
#include <QWidget>

// A grid in a window, with one fixed row and column, no data rows and three data columns: "Text"
// (vt_String), "Note" (vt_None, new cells "keep") and "Count" (vt_Integer, new cells "-"). It
// counts OnChange; its prompts count beeps.
struct TypedGrid
{
    RecordingPrompts prompts;
    QWidget window;
    TRefStringGrid* grid = new TRefStringGrid(&window);
    int changes = 0;

    TypedGrid()
    {
        grid->SetColCount(4);
        const struct
        {
            const char* caption;
            TJsonCompVarType type;
            const char* newCellText;
        } columns[] = {{"", vt_None, ""},
                       {"Text", vt_String, ""},
                       {"Note", vt_None, "keep"},
                       {"Count", vt_Integer, "-"}};
        for (int c = 0; c < 4; ++c) {
            TColCollectionItem* item = grid->Columns().Items(c);
            item->SetCaption(QString::fromUtf8(columns[c].caption));
            item->SetValueType(columns[c].type);
            item->SetNewCellText(QString::fromUtf8(columns[c].newCellText));
        }
        grid->Loaded();
        grid->SetRowCount(1);
        grid->OnChange = [this](TRefStringGrid*) { ++changes; };
        window.resize(400, 300);
        grid->setGeometry(0, 0, 400, 300);
    }

    // The texts of one column's data rows, top to bottom.
    QStringList Column(int ACol) const
    {
        QStringList texts;
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
            texts << grid->Cells(ACol, r);
        return texts;
    }

    // The data rows, each as its data cells joined by '|', rows joined by ';'.
    QString Rows() const
    {
        QStringList rows;
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
            QStringList cells;
            for (int c = grid->FixedCols(); c < grid->ColCount(); ++c)
                cells << grid->Cells(c, r);
            rows << cells.join(u'|');
        }
        return rows.join(u';');
    }

    // Data rows with the texts r1, r2... in the "Text" column.
    void Fill(int rows)
    {
        grid->SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r)
            grid->SetCells(1, r, QStringLiteral("r%1").arg(r));
    }
};
