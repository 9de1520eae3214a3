// The reference string grid with a column editor, dragging over it, and its binding rule.

#include "binding/EConvertError.h"
#include "binding/TLayerOfComps.h"
#include "controls/iObj4StringGrid.h"
#include "tests/JsonTestKit.h"
#include "tests/controls/GridTestKit.h"

#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {

// A column editor holding one value per row, shown as its text while it edits a cell.
class RowValueEditor final : public QLineEdit, public iObj4StringGrid
{
public:
    using QLineEdit::QLineEdit;

    QMap<int, JsonValue> values; // by row
    QList<QPoint> edited;        // (column, row) of each EditCell
    // Goes up once for each load, not for each row or cell.
    int beforeLoads = 0;
    // Only records what the grid passed on; the line edit itself is not locked by it.
    bool readOnly = false;

    // Clears the rows of the previous load, so that a shorter array leaves no old values behind.
    void BeforeLoad() override
    {
        ++beforeLoads;
        values.clear();
    }
    // Remembers the row, since from now on the line edit, and not the map, holds the newest value
    // of that row.
    void EditCell(int ACol, int ARow) override
    {
        edited << QPoint(ACol, ARow);
        FRow = ARow;
        setText(values.value(ARow).asString());
    }
    void InitCellProperties(TCellProperties*, int, int) override {}
    // ValueIndex picks this column's field out of the whole JSON row: for ["a", "e1", 1] it is 1,
    // and "e1" is kept under ARow.
    void LoadCell(const JsonValue& RowValues, int ValueIndex, int, int ARow) override
    {
        values[ARow] = RowValues.item(ValueIndex);
    }
    // The row last opened gives the text in the line edit, also when the user has not left the
    // cell; other rows give what was loaded. After typing in row 2, row 1 still saves "e1".
    JsonValue SaveCell(int, int ARow) override
    {
        return ARow == FRow ? JsonValue::makeString(text()) : values.value(ARow);
    }
    bool DrawCell(QPainter*, TCellProperties*, const QRect&, TGridDrawStates) override { return false; }
    void SetReadOnly(bool Value) override { readOnly = Value; }

private:
    // -1 matches no row, so before the first EditCell each value comes from the map.
    int FRow = -1;
};

// The typed grid with an editor for "Note", which then bears a value between "Text" and "Count".
struct EditedGrid : TypedGrid
{
    // Its parent is the window and not the grid's viewport, so its geometry is in window
    // coordinates. The window also deletes it.
    RowValueEditor* editor = new RowValueEditor(&window);

    // Both calls are needed: the column has to allow editing before its editor is shown over a
    // cell.
    EditedGrid()
    {
        grid->Columns().Items(2)->SetEditing(true);
        grid->SetEditors(2, editor);
    }

    // Takes column then row, as the grid does, and swaps them for the model. The point is in
    // viewport coordinates, which suits events sent to the viewport.
    QPoint CellCentre(int ACol, int ARow) const
    {
        return grid->visualRect(grid->model()->index(ARow, ACol)).center();
    }
};

// Binds the grid to a layer that lives only for this call and returns the "Rows" member of what
// the layer saves. Each call therefore reads the grid anew.
JsonValue Saved(TRefStringGrid* grid)
{
    TLayerOfComps layer(QStringLiteral("Test"));
    layer.AddComp(QStringLiteral("Rows"), grid, vt_None);
    return layer.GetCompInfo().member(QStringLiteral("Rows"));
}

} // namespace

// With EditedGrid a JSON row has three fields, because the editor gives "Note" a value; with the
// plain TypedGrid it has two.
class TestRefStringGridEditors : public QObject
{
    Q_OBJECT

private slots:
    void editorIsPlacedOverTheFocusedCellAndSavesItsValue()
    {
        EditedGrid t;
        t.grid->LoadFromJson(J(R"([["a", "e1", 1], ["b", "e2", 2]])"));
        QCOMPARE(t.editor->beforeLoads, 1);
        // The editor's values do not enter the cell texts: the middle column still reads "keep",
        // while "e1" and "e2" are held by the editor alone.
        QCOMPARE(t.Rows(), QStringLiteral("a|keep|1;b|keep|2"));
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));

        t.grid->setCurrentCell(2, 2);
        QCOMPARE(t.editor->edited.last(), QPoint(2, 2));
        QVERIFY(t.editor->isVisible());
        const QRect cell = t.grid->visualRect(t.grid->model()->index(2, 2));
        // The editor sits 4 pixels inside the cell at the left and right and 2 at the top and
        // bottom. The viewport's offset is added because the cell's rectangle is relative to the
        // viewport.
        QCOMPARE(t.editor->geometry(), cell.adjusted(4, 2, -4, -2).translated(t.grid->viewport()->pos()));
        QCOMPARE(t.editor->text(), QStringLiteral("e2"));

        t.editor->setText(QStringLiteral("typed"));
        // Nothing has left the cell or committed the text, so this value can only come from
        // SaveCell.
        QCOMPARE(Saved(t.grid).toJsonText(), QStringLiteral(R"([["a","e1",1],["b","typed",2]])"));

        // Column 1 has no editor, so selecting it hides the line edit; going back to column 2
        // shows it again. Switching off Editing must then hide it at once, without a change of
        // cell.
        t.grid->setCurrentCell(2, 1);
        QVERIFY(!t.editor->isVisible());
        t.grid->setCurrentCell(1, 2);
        QVERIFY(t.editor->isVisible());
        t.grid->Columns().Items(2)->SetEditing(false);
        QVERIFY(!t.editor->isVisible());
    }

    void editorFollowsTheGridMovedInItsParent()
    {
        EditedGrid t;
        t.grid->LoadFromJson(J(R"([["a", "e1", 1], ["b", "e2", 2]])"));
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        t.grid->setCurrentCell(2, 2);
        // No cell is selected after the move, so the editor has to follow the grid's own change of
        // position.
        t.grid->move(30, 40);
        const QRect cell = t.grid->visualRect(t.grid->model()->index(2, 2));
        // The viewport's position within the grid is no longer enough, as the grid now lies at
        // (30, 40) in the window; mapTo adds both offsets.
        QCOMPARE(t.editor->geometry(),
                 cell.adjusted(4, 2, -4, -2).translated(t.grid->viewport()->mapTo(&t.window, QPoint())));
        QVERIFY(t.editor->isVisible());
    }

    void readOnlyReachesTheEditor()
    {
        EditedGrid t;
        t.grid->SetReadOnly(true);
        QVERIFY(t.editor->readOnly);
        RowValueEditor second;
        // This editor is attached after the grid became read-only, so SetEditors must hand over
        // the current state, not just later changes.
        t.grid->SetEditors(3, &second);
        QVERIFY(second.readOnly);
        t.grid->SetReadOnly(false);
        QVERIFY(!t.editor->readOnly && !second.readOnly);
    }

    // The expected cell is (column, row). The drag is over row 3: above column 2 the current cell
    // becomes (2, 3), above column 3 it stays at (1, 1).
    void dragOverMovesTheFocusToEditorColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QPoint>("current");
        QTest::newRow("editor column") << 2 << QPoint(2, 3);
        QTest::newRow("column without editor") << 3 << QPoint(1, 1);
    }

    void dragOverMovesTheFocusToEditorColumns()
    {
        QFETCH(int, column);
        QFETCH(QPoint, current);
        EditedGrid t;
        t.Fill(3);
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        t.grid->setCurrentCell(1, 1);
        QMimeData data;
        data.setText(QStringLiteral("dragged"));
        const QPoint at = t.CellCentre(column, 3);
        // The enter event comes before the move event, the order in which Qt delivers a drag.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.grid->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.grid->viewport(), &move);
        // The grid moves its focus but leaves the drag unaccepted.
        QVERIFY(!move.isAccepted());
        QCOMPARE(QPoint(t.grid->Col(), t.grid->Row()), current);
        QCOMPARE(t.editor->isVisible(), column == 2);
    }

    // The count is typed as text and saved as a JSON number, so 42 stands without quotes and the
    // sign is kept.
    void savesTypedColumns_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("saved");
        QTest::newRow("integer") << "42"
                                 << R"([["a",42]])";
        QTest::newRow("negative") << "-3"
                                  << R"([["a",-3]])";
    }

    // vt_None takes no place; the rule of the grid is chosen before the plain string grid's.
    void savesTypedColumns()
    {
        QFETCH(QString, count);
        QFETCH(QString, saved);
        TypedGrid t;
        t.grid->LoadFromJson(J(R"([["a", 0]])"));
        t.grid->SetCells(3, 1, count);
        QCOMPARE(Saved(t.grid).toJsonText(), saved);
    }

    // What the user sees in the cell is what is saved, also while it is still being typed.
    void savesTheTextBeingTyped()
    {
        TypedGrid t;
        t.grid->Columns().Items(1)->SetEditing(true);
        t.grid->LoadFromJson(J(R"([["r1", 1], ["r2", 2]])"));
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        t.grid->setFocus();
        t.grid->setCurrentCell(1, 1);
        for (const char key : {'z', 'z', 'z'}) // the first key opens the cell's editor
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(Saved(t.grid).toJsonText(), QStringLiteral(R"([["zzz",1],["r2",2]])"));
        // Saving has to read the open editor without closing it. The "y" typed next is added to
        // the same text, which gives "zzzy".
        QVERIFY(t.grid->indexWidget(t.grid->currentIndex())); // typing goes on
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("y"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(t.grid->Cells(1, 1), QStringLiteral("zzzy"));
        QCOMPARE(t.changes, 0);
    }

    void savingANonIntegerFails()
    {
        TypedGrid t;
        t.grid->LoadFromJson(J(R"([["a", 0]])"));
        t.grid->SetCells(3, 1, QStringLiteral("12a"));
        TLayerOfComps layer(QStringLiteral("Test"));
        // Binding already reads the grid to learn its default, so "12a" fails in AddComp itself,
        // before anything is asked to save.
        QVERIFY_THROWS_EXCEPTION(EConvertError, layer.AddComp(QStringLiteral("Rows"), t.grid, vt_None));
    }

    void loadsThroughTheBinding()
    {
        TypedGrid t;
        TLayerOfComps layer(QStringLiteral("Test"));
        // Bound while still empty, which makes the empty grid the default that the last step
        // returns to.
        layer.AddComp(QStringLiteral("Rows"), t.grid, vt_None);
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("Rows"), J(R"([["x", 1], ["y", 2]])"));
        layer.SetCompInfo(record);
        QCOMPARE(t.Rows(), QStringLiteral("x|keep|1;y|keep|2"));
        layer.SetCompInfo(JsonValue()); // the default: the empty grid it was bound with
        QCOMPARE(t.grid->RowCount(), 1);
    }
};

QTEST_MAIN(TestRefStringGridEditors)
#include "test_TRefStringGridEditors.moc"
