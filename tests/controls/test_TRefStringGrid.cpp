// The reference string grid: loading rows, its row commands with their cell properties, change
// events and beeps, row numbers, and typing in its cells.

#include "controls/TCellProperties.h"
#include "tests/JsonTestKit.h"
#include "tests/controls/GridTestKit.h"
#include "tests/controls/PaintedTexts.h"

#include <QScrollBar>
#include <QTest>

// Each slot builds its own TypedGrid, so its rows, beep count and change count start fresh, and a
// slot with a _data partner does so once per data row. Two orders of arguments meet here: the
// grid's own calls such as Cells and GetCellProperties take column then row, while setCurrentCell
// and model()->index take row then column.
class TestRefStringGrid : public QObject
{
    Q_OBJECT

private slots:
    // In the expected text "|" parts the cells and ";" the rows, without the fixed row and column.
    // The middle column takes no value and shows "keep", so the second JSON field lands in the
    // third column: ["a", 7] gives "a|keep|7". rowCount includes the fixed row, so one JSON row
    // makes 2.
    void loadsRows_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("rows");
        QTest::newRow("empty array: no data rows") << "[]" << 1 << "";
        QTest::newRow("string, none, integer") << R"([["a", 7]])" << 2 << "a|keep|7";
        // A text that reads as an integer is taken as one, the number 5 loads into the text column
        // as "5", and 2.6 is rounded to 3, not cut to 2.
        QTest::newRow("integer read from a text")
            << R"([["a", "12"], [5, 2.6]])" << 3 << "a|keep|12;5|keep|3";
        // Loading ends at the first row that lacks its integer, yet the row count still covers the
        // whole array: three elements make 4 rows. "b" is kept because it was read before the gap,
        // and ["c", 9] is never read, so its text stays empty and its count shows "-".
        QTest::newRow("missing value stops")
            << R"([["a", 7], ["b"], ["c", 9]])" << 4 << "a|keep|7;b|keep|-;|keep|-";
        QTest::newRow("null stops") << R"([["a", null]])" << 2 << "a|keep|-";
        // The 5 leaves its own row unfilled and ends the load, so ["c", 3] stays unread although
        // its row exists.
        QTest::newRow("row not an array stops")
            << R"([["a", 1], 5, ["c", 3]])" << 4 << "a|keep|1;|keep|-;|keep|-";
        QTest::newRow("not an array: nothing changes") << R"({"a": 1})" << 1 << "";
    }

    void loadsRows()
    {
        QFETCH(QString, json);
        QFETCH(int, rowCount);
        QFETCH(QString, rows);
        TypedGrid t;
        t.grid->LoadFromJson(J(json));
        QCOMPARE(t.grid->RowCount(), rowCount);
        QCOMPARE(t.Rows(), rows);
        // Holds for the rows that stop halfway too: an early end must still close the update.
        QVERIFY(!t.grid->Updating());
        // Loading is not reported as a change, whatever the input.
        QCOMPARE(t.changes, 0);
    }

    // The table keeps one row below the fixed one; it is painted in the grid's colour, shows no
    // text and takes no typing.
    void zeroDataRowsLeaveAnEmptyUneditableRow()
    {
        TypedGrid t;
        t.grid->Columns().Items(1)->SetEditing(true);
        // Written before the load so that row 1 holds a text which could wrongly show up. After
        // "[]" the grid's RowCount is 1 but the table's rowCount is 2, and the text is still in
        // that spare row.
        t.grid->SetCells(1, 1, QStringLiteral("old"));
        t.grid->LoadFromJson(J("[]"));
        QCOMPARE(t.grid->rowCount(), 2);
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        t.grid->setFocus();
        t.grid->setCurrentCell(1, 1);
        // Keys go to the focus widget and not to the grid, because an open cell editor would hold
        // the focus and receive them. Here no editor may open, so "old" must survive both the
        // letters and Return.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(t.grid->Cells(1, 1), QStringLiteral("old"));
        const QRect cell = t.grid->visualRect(t.grid->model()->index(1, 1));
        const QImage image = t.grid->viewport()->grab().toImage();
        // The centre pixel shows the background colour, and the check after it shows that "old" is
        // not painted although the cell still holds it.
        QCOMPARE(image.pixelColor(cell.center()), t.grid->palette().color(QPalette::Base));
        QVERIFY(PaintedTexts(*t.grid->viewport()).Inside(cell).isEmpty());
    }

    // Index 0 is the fixed row, so with two data rows the valid indexes are 1 and 2, and 0 and 3
    // both beep. The expected texts are those of column 1, where Fill writes r1, r2 and so on.
    void deletesRows_data()
    {
        QTest::addColumn<bool>("enableEmpty");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<int>("beeps");
        // Without EnableEmpty the last remaining row keeps its text and there is no beep, but the
        // change event still comes once.
        QTest::newRow("the only row stays") << false << 1 << 1 << "r1" << 0;
        QTest::newRow("the only row goes with EnableEmpty") << true << 1 << 1 << "" << 0;
        QTest::newRow("a middle row") << false << 3 << 2 << "r1,r3" << 0;
        QTest::newRow("the last row") << false << 3 << 3 << "r1,r2" << 0;
        QTest::newRow("the fixed row beeps") << false << 2 << 0 << "r1,r2" << 1;
        QTest::newRow("beyond the rows beeps") << false << 2 << 3 << "r1,r2" << 1;
    }

    void deletesRows()
    {
        QFETCH(bool, enableEmpty);
        QFETCH(int, rows);
        QFETCH(int, index);
        QFETCH(QString, texts);
        QFETCH(int, beeps);
        TypedGrid t;
        t.grid->SetEnableEmpty(enableEmpty);
        t.Fill(rows);
        t.grid->DeleteRow(index);
        QCOMPARE(t.Column(1).join(u','), texts);
        QCOMPARE(t.prompts.beeps, beeps);
        // A refused delete beeps and reports nothing; any other reports exactly one change, even
        // when the only row was kept.
        QCOMPARE(t.changes, beeps ? 0 : 1);
    }

    // The index is the place the new row takes. Below the allowed range the grid beeps; beyond the
    // end it does not, and then the copy flag decides: a plain row is appended, a copy is dropped.
    void insertsRows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("beeps");
        // The copy is made from the row above the index: index 2 repeats row 1, and the old rows 2
        // and 3 move down.
        QTest::newRow("copy of row 1 as row 2") << 2 << true << "r1,r1,r2,r3" << 1 << 0;
        QTest::newRow("new row first") << 1 << false << "new,r1,r2,r3" << 1 << 0;
        // Index 5 would copy row 4, which three rows do not have, so there is neither a change nor
        // a beep.
        QTest::newRow("copy beyond the end: nothing") << 5 << true << "r1,r2,r3" << 0 << 0;
        QTest::newRow("far beyond the end appends") << 9 << false << "r1,r2,r3,new" << 1 << 0;
        QTest::newRow("negative beeps") << -1 << false << "r1,r2,r3" << 0 << 1;
        QTest::newRow("into the fixed row beeps") << 0 << true << "r1,r2,r3" << 0 << 1;
    }

    void insertsRows()
    {
        QFETCH(int, index);
        QFETCH(bool, copy);
        QFETCH(QString, texts);
        QFETCH(int, changes);
        QFETCH(int, beeps);
        TypedGrid t;
        t.grid->Columns().Items(1)->SetNewCellText(QStringLiteral("new"));
        t.Fill(3);
        // Colour, font and font colour are set on row 1 only, the source of the copy. The pointer
        // is kept to compare it with the copy's properties afterwards.
        TCellProperties* first = t.grid->GetCellProperties(1, 1);
        first->SetColor(Qt::red);
        QFont bold = first->Font();
        bold.setBold(true);
        first->SetFont(bold, Qt::blue);
        t.grid->InsertRow(index, copy);
        QCOMPARE(t.Column(1).join(u','), texts);
        QCOMPARE(t.changes, changes);
        QCOMPARE(t.prompts.beeps, beeps);
        // The inserted row becomes the current one. Index 9 with three rows is brought down to 4,
        // the last row after the insert, hence the minimum.
        if (changes)
            QCOMPARE(t.grid->Row(), std::min(index, 4));
        if (copy && changes) {
            const TCellProperties* copied = t.grid->GetCellProperties(1, 2);
            QCOMPARE(copied->Color(), QColor(Qt::red));
            QVERIFY(copied->Font().bold());
            QCOMPARE(copied->FontColor(), QColor(Qt::blue));
            // The copy needs a properties object of its own; with a shared one, colouring either
            // row later would colour both.
            QVERIFY(copied != first);
        }
    }

    void movesRowsWithTheirProperties_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<int>("redRow"); // where row 2's red cell is afterwards
        QTest::addColumn<int>("beeps");
        QTest::newRow("up") << 2 << true << "r2,r1,r3" << 1 << 0;
        QTest::newRow("down") << 2 << false << "r1,r3,r2" << 3 << 0;
        QTest::newRow("up from the first row beeps") << 1 << true << "r1,r2,r3" << 2 << 1;
        QTest::newRow("down from the last row beeps") << 3 << false << "r1,r2,r3" << 2 << 1;
    }

    void movesRowsWithTheirProperties()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QString, texts);
        QFETCH(int, redRow);
        QFETCH(int, beeps);
        TypedGrid t;
        t.Fill(3);
        // The coloured cell is in column 2 while the texts are compared in column 1, so the test
        // shows that the whole row moves and not just one cell.
        t.grid->GetCellProperties(2, 2)->SetColor(Qt::red);
        t.grid->SetRow(row);
        if (up)
            t.grid->MoveRowUp();
        else
            t.grid->MoveRowDown();
        QCOMPARE(t.Column(1).join(u','), texts);
        // All three rows are checked, so a colour that was copied instead of moved would fail at
        // the row it came from.
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(t.grid->GetCellProperties(2, r)->Color() == QColor(Qt::red), r == redRow);
        // The selection travels with the moved row. Where a move succeeds, row 2 is both the
        // current and the red one, so redRow is also the new current row; a refused move leaves
        // the selection where it was.
        QCOMPARE(t.grid->Row(), beeps ? row : redRow);
        QCOMPARE(t.changes, beeps ? 0 : 1);
        QCOMPARE(t.prompts.beeps, beeps);
    }

    // Definitions stay with their positions; texts move.
    void insertsAndDeletesColumns_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("beeps");
        QTest::newRow("insert before Text") << true << 1 << "|a|keep|7" << 0;
        // Column 3 is the last one, so 4 is still a valid place to insert, just after it, while 5
        // beeps. Deleting needs an existing column, so there 4 already beeps.
        QTest::newRow("insert at the end") << true << 4 << "a|keep|7|" << 0;
        QTest::newRow("insert beyond the end beeps") << true << 5 << "a|keep|7" << 1;
        QTest::newRow("delete Note") << false << 2 << "a|7" << 0;
        QTest::newRow("delete the fixed column beeps") << false << 0 << "a|keep|7" << 1;
        QTest::newRow("delete beyond the end beeps") << false << 4 << "a|keep|7" << 1;
    }

    void insertsAndDeletesColumns()
    {
        QFETCH(bool, insert);
        QFETCH(int, index);
        QFETCH(QString, rows);
        QFETCH(int, beeps);
        TypedGrid t;
        t.grid->LoadFromJson(J(R"([["a", 7]])"));
        if (insert)
            t.grid->InsertColumn(index);
        else
            t.grid->DeleteColumn(index);
        QCOMPARE(t.Rows(), rows);
        QCOMPARE(t.prompts.beeps, beeps);
        QCOMPARE(t.changes, beeps ? 0 : 1);
        // Holds even after an insert at 1: the text "a" moves to column 2, but the definition
        // named "Text" remains at position 1.
        QCOMPARE(t.grid->Columns().Items(1)->Caption(), QStringLiteral("Text"));
    }

    void showsRowNumbersInTheFixedColumn()
    {
        TypedGrid t;
        t.grid->SetShowRowNumber(true);
        t.Fill(4);
        const PaintedTexts painted(*t.grid->viewport());
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(painted.Inside(t.grid->visualRect(t.grid->model()->index(r, 0))),
                     QStringList{QString::number(r)});
        // The corner belongs to the caption row, which gets no number.
        QCOMPARE(painted.Inside(t.grid->visualRect(t.grid->model()->index(0, 0))), QStringList());
    }

    // Scrolled down, the caption row stays at the top, and a cell brought into view is brought out
    // from under it.
    void fixedRowStaysWhenScrolled()
    {
        TypedGrid t;
        t.Fill(50);
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        // Moves the first rows out of view, so a caption that scrolled with them would be missing
        // from the top strip.
        t.grid->verticalScrollBar()->setValue(10);
        const int captionHeight = t.grid->rowHeight(0);
        const PaintedTexts painted(*t.grid);
        QVERIFY(
            painted.Inside(QRect(0, 0, t.grid->width(), captionHeight)).contains(QStringLiteral("Count")));
        t.grid->setCurrentCell(10, 3);
        // A row hidden under the caption would have a position less than the caption's height,
        // although the table itself would count it as visible.
        QVERIFY(t.grid->rowViewportPosition(10) >= captionHeight);
        // Back at the top, the first data row must start right below the caption, so "r1" is
        // looked for in a strip one caption height further down.
        t.grid->verticalScrollBar()->setValue(0);
        QVERIFY(PaintedTexts(*t.grid)
                    .Inside(QRect(0, captionHeight, t.grid->width(), captionHeight))
                    .contains(QStringLiteral("r1")));
    }

    // The column must allow editing and the grid must not be read-only; if either fails, the typed
    // "xy" is lost and "r1" stays.
    void typesIntoEditableColumns_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("text");
        QTest::newRow("editing") << true << false << "xy";
        QTest::newRow("editing, read-only") << true << true << "r1";
        QTest::newRow("not editing") << false << false << "r1";
    }

    void typesIntoEditableColumns()
    {
        QFETCH(bool, editing);
        QFETCH(bool, readOnly);
        QFETCH(QString, text);
        TypedGrid t;
        t.Fill(2);
        t.grid->Columns().Items(1)->SetEditing(editing);
        t.grid->SetReadOnly(readOnly);
        t.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        t.grid->setFocus();
        t.grid->setCurrentCell(1, 1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits through a queued call
        QCOMPARE(t.grid->Cells(1, 1), text);
        // Typing into a cell changes its text but does not raise the change event that the row and
        // column commands raise.
        QCOMPARE(t.changes, 0);
    }

    void refusedSelectionKeepsTheCurrentCell()
    {
        TypedGrid t;
        t.Fill(3);
        t.grid->setCurrentCell(1, 1);
        // The handler answers through the CanSelect reference and refuses row 3 only, so the move
        // to row 3 leaves row 1 current and the next one, to row 2, goes through.
        t.grid->OnBeforeSelectCell = [](TRefStringGrid*, int ACol, int ARow, bool& CanSelect) {
            CanSelect = ARow != 3;
        };
        t.grid->setCurrentCell(3, 2);
        QCOMPARE(t.grid->Row(), 1);
        t.grid->setCurrentCell(2, 2);
        QCOMPARE(t.grid->Row(), 2);
        t.grid->setCurrentCell(0, 2); // fixed cells are never selected
        QCOMPARE(t.grid->Row(), 2);
    }
};

QTEST_MAIN(TestRefStringGrid)
#include "test_TRefStringGrid.moc"
