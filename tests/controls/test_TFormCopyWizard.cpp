// The copy wizard as its form builds it.

#include "controls/TColCollectionItem.h"
#include "controls/TFormCopyWizard.h"
#include "controls/TRefStringGrid.h"
#include "tests/RecordingPrompts.h"
#include "tests/controls/PaintedTexts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Each test builds its own wizard and finds the widgets by object name, so renaming Edit1 or
// Button1 in the form breaks these tests.
class TestFormCopyWizard : public QObject
{
    Q_OBJECT

private slots:
    void gridShowsFourBoldCaptionsAndFourDataRows()
    {
        TFormCopyWizard wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Copy Wizard"));
        QCOMPARE(wizard.size(), QSize(526, 310));
        TRefStringGrid* grid = wizard.Grid();
        QCOMPARE(grid->ColCount(), 4);
        QCOMPARE(grid->FixedCols(), 0);
        QCOMPARE(grid->FixedRows(), 1);
        QCOMPARE(grid->RowCount() - grid->FixedRows(), 4);
        QCOMPARE(grid->ColWidths(), QStringLiteral("64 64 190 201"));

        const QStringList captions = {QStringLiteral("Do copy"), QStringLiteral("Ask"),
                                      QStringLiteral("Record with reference"),
                                      QStringLiteral("Record to copy")};
        // Records what the grid really paints, so the captions are checked as drawn and with their
        // font, not just as stored in the columns.
        const PaintedTexts painted(*grid->viewport());
        for (int c = 0; c < 4; ++c) {
            const QRect cell = grid->visualRect(grid->model()->index(0, c));
            QCOMPARE(painted.Inside(cell), QStringList{captions[c]});
            // The painted texts are searched by caption because the font is kept with each text
            // and not with the cell.
            for (const PaintedTexts::TText& text : painted.Texts()) {
                if (text.text == captions[c])
                    QVERIFY(text.font.bold());
            }
            // Only the first two columns, Do copy and Ask, can be edited.
            QCOMPARE(grid->Columns().Items(c)->Editing(), c < 2);
        }
        // Row 0 holds the captions, so the data rows run from 1 to 4. The column comes first in
        // the call.
        for (int r = 1; r < 5; ++r) {
            for (int c = 0; c < 4; ++c)
                QVERIFY(grid->GetCellProperties(c, r));
        }
        QCOMPARE(wizard.findChild<QLineEdit*>(QStringLiteral("Edit1"))->geometry(), QRect(4, 10, 202, 21));
    }

    void copyEndsTheDialogAccepted()
    {
        RecordingPrompts prompts;
        QWidget owner;
        TFormCopyWizard wizard(&owner);
        QSignalSpy finished(&wizard, &QDialog::finished);
        // open() returns at once, whereas exec() would block before the click below.
        wizard.open();
        QVERIFY(wizard.isVisible());
        auto* copy = wizard.findChild<QPushButton*>(QStringLiteral("Button1"));
        QCOMPARE(copy->text(), QStringLiteral("Copy"));
        copy->click();
        QVERIFY(!wizard.isVisible());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        // Copy must close the dialog without asking the user anything.
        QVERIFY(prompts.asked.isEmpty());
    }
};

QTEST_MAIN(TestFormCopyWizard)
#include "test_TFormCopyWizard.moc"
