/*
 * Drives the float spin edit as a user would and compares the text, the focus, the clipboard and
 * the number of beeps with what is expected. init() builds a new host window before each test and
 * each data row, and cleanup() deletes it, so a case starts with a fresh field and a fresh beep
 * count. Most tests configure the field, activate the window, give the field the focus and only
 * then set the text, because focus needs an active window and entering or leaving can change the
 * selection or the text. The last test checks geometry and visibility instead.
 */
#include "SpinEditHost.h"

#include "controls/TSpinButton.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

// Typing, arrow keys and buttons, focus, clipboard and layout of the float spin edit, driven by
// key, mouse and focus events in a shown window.
class TestFloatSpinEditInput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typing_data();
    void typing();
    void steps_data();
    void steps();
    void leaving_data();
    void leaving();
    void entering_data();
    void entering();
    void clipboard_data();
    void clipboard();
    void layout();

private:
    SpinEditHost* host = nullptr;
    // Borrowed from the host and set anew by init(); it must not be deleted or used after
    // cleanup().
    TFloatSpinEdit* edit = nullptr;
};

void TestFloatSpinEditInput::init()
{
    host = new SpinEditHost;
    edit = host->edit;
}

void TestFloatSpinEditInput::cleanup()
{
    delete host;
    host = nullptr;
}

// The start text is put in by code, and the keys are then sent one by one. A refused key leaves
// the text alone and normally adds one beep, so the last two columns together tell which keys got
// through.
void TestFloatSpinEditInput::typing_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret"); // -1: at the end
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");

    const auto S = Setup::AsConstructed;
    // A lone 0 is replaced by the first digit instead of becoming 07; the next row keeps the sign
    // while doing so.
    QTest::newRow("zero gives way") << S << "0" << -1 << 0 << "7"
                                    << "7" << 0;
    QTest::newRow("minus zero gives way") << S << "-0" << -1 << 0 << "7"
                                          << "-7" << 0;
    // Two digits are allowed as constructed, so 1 and 2 go in and 3 is refused with a beep.
    QTest::newRow("digit limit") << S << "" << -1 << 0 << "123"
                                 << "12" << 1;
    QTest::newRow("sign not counted") << S << "" << -1 << 0 << "-123"
                                      << "-12" << 1;
    // The bit rate field takes five digits. The check counts the text as it stands, so a sixth key
    // is refused even though it would have replaced all five selected digits.
    QTest::newRow("selected text still counts") << Setup::BitRate << "12345" << 0 << 5 << "6"
                                                << "12345" << 1;
    // The caret decides where a digit goes, but the whole text is counted: 5 makes 12534 with five
    // digits, and 6 is then refused.
    QTest::newRow("typed at the caret, counted at the end") << Setup::BitRate << "1234" << 2 << 0 << "56"
                                                            << "12534" << 1;
    // The third decimal would be lost in rounding to two, so it is refused while typing.
    QTest::newRow("decimals limited by precision") << Setup::TwoDecimals << "" << -1 << 0 << "1.555"
                                                   << "1.55" << 1;
    QTest::newRow("comma types the separator") << Setup::TwoDecimals << "1" << -1 << 0 << ",5"
                                               << "1.5" << 0;
    // Point and comma stand for the same separator, so once there is one both keys beep.
    QTest::newRow("one separator only") << Setup::TwoDecimals << "1.5" << -1 << 0 << ".,"
                                        << "1.5" << 2;
    QTest::newRow("no separator for whole numbers") << Setup::BitRate << "5000" << -1 << 0 << ".,"
                                                    << "5000" << 2;
    QTest::newRow("minus at the start") << S << "5" << 0 << 0 << "-"
                                        << "-5" << 0;
    QTest::newRow("minus elsewhere") << S << "5" << -1 << 0 << "-"
                                     << "5" << 1;
    QTest::newRow("one minus only") << S << "-5" << 0 << 0 << "-"
                                    << "-5" << 1;
    // A minus is allowed here because the limits reach below zero. In the bit rate row below, the
    // minimum is 1000, so no negative number could be valid.
    QTest::newRow("minus within negative limits") << Setup::TwoDecimals << "5" << 0 << 0 << "-"
                                                  << "-5" << 0;
    QTest::newRow("minus outside positive limits") << Setup::BitRate << "5000" << 0 << 0 << "-"
                                                   << "5000" << 1;
    // A digit at the caret would give 3-5, which is no number.
    QTest::newRow("no digit before the sign") << S << "-5" << 0 << 0 << "3"
                                              << "-5" << 1;
    QTest::newRow("letters, blanks and plus") << S << "5" << -1 << 0 << "a +"
                                              << "5" << 3;
    // Enter is refused like a letter: one beep, and the text stays.
    QTest::newRow("enter") << S << "5" << -1 << 0 << "\r"
                           << "5" << 1;
    QTest::newRow("backspace") << S << "12" << -1 << 0 << "\b"
                               << "1" << 0;
    QTest::newRow("backspace, editor disabled") << Setup::EditorDisabled << "12" << -1 << 0 << "\b"
                                                << "12" << 1;
    // A read-only field ignores digits silently, whereas stepping it with an arrow key or a button
    // beeps.
    QTest::newRow("read-only text stays") << Setup::ReadOnly << "0" << -1 << 0 << "7"
                                          << "0" << 0;
}

void TestFloatSpinEditInput::typing()
{
    QFETCH(Setup, setup);
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(int, selected);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, beeps);

    // The limits, precision and digits must be in place before the keys arrive, since each key is
    // checked against them.
    Configure(*edit, setup);
    QVERIFY(host->Activate());
    edit->setFocus(Qt::TabFocusReason);
    QVERIFY(edit->hasFocus());
    // Set after the focus, because entering with Tab selects the text. setText() is not filtered
    // like keys are; it clears the selection and lets a row start from any text.
    edit->setText(start);
    if (selected > 0)
        edit->setSelection(caret, selected);
    else
        edit->setCursorPosition(caret < 0 ? int(start.size()) : caret);
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(host->prompts.beeps, beeps);
}

// A step reads the text, adds or subtracts the increment and writes the result back. Keys and
// buttons are mixed over the rows, since both must give the same kind of result.
void TestFloatSpinEditInput::steps_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("how"); // key or button
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");

    QTest::newRow("up key") << Setup::BitRate << "5000"
                            << "key" << true << "5100" << 0;
    QTest::newRow("down button") << Setup::BitRate << "5000"
                                 << "button" << false << "4900" << 0;
    // 49950 + 100 would be 50050, so the step ends at the limit of 50000 and counts as done,
    // without a beep.
    QTest::newRow("up to the limit") << Setup::BitRate << "49950"
                                     << "key" << true << "50000" << 0;
    // A step that cannot move the value is not an error and stays silent.
    QTest::newRow("down at the limit") << Setup::BitRate << "1000"
                                       << "button" << false << "1000" << 0;
    // An empty text reads as the default of 5000, so the step gives 5100 and not 100.
    QTest::newRow("from an empty text") << Setup::BitRate << ""
                                        << "key" << true << "5100" << 0;
    // The increment of 1 counts in the unit shown. Added to the stored value of 0.25 it would give
    // 1250 mm.
    QTest::newRow("in the unit shown") << Setup::Lengths << "250 mm"
                                       << "button" << true << "251 mm" << 0;
    // The bare 2 is read as metres, and writing the result adds the unit: 2 m less 1 is 1 m.
    QTest::newRow("bare number in the default unit") << Setup::Lengths << "2"
                                                     << "key" << false << "1 m" << 0;
    QTest::newRow("decimals") << Setup::TwoDecimals << "0.25"
                              << "key" << false << "-0.75" << 0;
    // Read-only fields refuse a step with a beep, from the key as well as from the button.
    QTest::newRow("read-only key") << Setup::ReadOnly << "3"
                                   << "key" << true << "3" << 1;
    QTest::newRow("read-only button") << Setup::ReadOnly << "3"
                                      << "button" << false << "3" << 1;
}

void TestFloatSpinEditInput::steps()
{
    QFETCH(Setup, setup);
    QFETCH(QString, start);
    QFETCH(QString, how);
    QFETCH(bool, up);
    QFETCH(QString, text);
    QFETCH(int, beeps);

    Configure(*edit, setup);
    QVERIFY(host->Activate());
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(start);
    if (how == QLatin1String("key")) {
        QTest::keyClick(edit, up ? Qt::Key_Up : Qt::Key_Down);
    } else {
        QToolButton* button = up ? edit->Button()->UpButton() : edit->Button()->DownButton();
        // A click on a hidden button would prove nothing, so its visibility is checked first.
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(edit->hasFocus()); // the buttons leave the focus where it was
    }
    QCOMPARE(edit->text(), text);
    QCOMPARE(host->prompts.beeps, beeps);
}

// The texts are put in by code because some of them, such as fast or 70000 above the limit, are
// meant to be corrected only when the field loses the focus.
void TestFloatSpinEditInput::leaving_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("above the limit") << Setup::BitRate << "70000"
                                     << "50000";
    QTest::newRow("below the limit") << Setup::BitRate << "999"
                                     << "1000";
    // Nothing to read gives the default value of the field, not the nearest limit, which would be
    // 1000.
    QTest::newRow("empty gives the default") << Setup::BitRate << ""
                                             << "5000";
    QTest::newRow("no number gives the default") << Setup::BitRate << "fast"
                                                 << "5000";
    QTest::newRow("rounded") << Setup::BitRate << "2400.5"
                             << "2400";
    // -7.125 is an exact tie and goes to the even hundredth, -7.12.
    QTest::newRow("rounded, two decimals") << Setup::AsConstructed << "-7.125"
                                           << "-7.12";
    // The digit limit of two holds for typing only; six digits set by code survive leaving.
    QTest::newRow("no limits") << Setup::AsConstructed << "-123456"
                               << "-123456";
    QTest::newRow("unit kept") << Setup::Lengths << "250 mm"
                               << "250 mm";
    // Two decimals apply to the number in the unit shown. Rounding the stored 0.251 instead would
    // give 0.25 and turn the text into 250 mm.
    QTest::newRow("rounded in the unit shown") << Setup::Lengths << "251 mm"
                                               << "251 mm";
    // Leaving writes the text afresh, so a bare number gains the default unit, and in the next row
    // the unknown km gives way to m without converting the 3.
    QTest::newRow("unit added") << Setup::Lengths << "2"
                                << "2 m";
    QTest::newRow("unknown unit replaced") << Setup::Lengths << "3 km"
                                           << "3 m";
}

void TestFloatSpinEditInput::leaving()
{
    QFETCH(Setup, setup);
    QFETCH(QString, typed);
    QFETCH(QString, text);

    Configure(*edit, setup);
    QVERIFY(host->Activate());
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(typed);
    // The correction happens on losing the focus, so the check that the other widget has it comes
    // before the comparison of the text.
    host->Leave();
    QVERIFY(host->other->hasFocus());
    QCOMPARE(edit->text(), text);
}

// Tab and a call from code select the whole text if auto-select is on. A click does not, because
// the user points at a place in the text.
void TestFloatSpinEditInput::entering_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("autoSelect");
    QTest::addColumn<bool>("selectsAll");

    QTest::newRow("tab") << "tab" << true << true;
    QTest::newRow("code") << "code" << true << true;
    QTest::newRow("left click") << "click" << true << false;
    QTest::newRow("tab, auto-select off") << "tab" << false << false;
    QTest::newRow("code, auto-select off") << "code" << false << false;
}

void TestFloatSpinEditInput::entering()
{
    QFETCH(QString, how);
    QFETCH(bool, autoSelect);
    QFETCH(bool, selectsAll);

    edit->SetAutoSelect(autoSelect);
    edit->setText(QStringLiteral("1234"));
    QVERIFY(host->Activate());
    // The focus starts elsewhere, so that the field really receives it in the step below.
    host->other->setFocus();
    // The other widget comes after the field in the tab order, so Shift+Tab leads back to it. The
    // click further down lands 5 pixels from the left edge, away from the buttons on the right.
    if (how == QLatin1String("tab"))
        QTest::keyClick(host->other, Qt::Key_Backtab, Qt::ShiftModifier);
    else if (how == QLatin1String("code"))
        edit->setFocus();
    else
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), selectsAll ? QStringLiteral("1234") : QString());
}

// In each row the field holds a selected 5 and the clipboard 12 mm. A paste that works replaces
// the 5, a cut that works empties the field and leaves 5 in the clipboard.
void TestFloatSpinEditInput::clipboard_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("how"); // "paste", "cut" or the context menu's "menu paste", "menu cut"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");

    const auto S = Setup::AsConstructed;
    const auto off = Setup::EditorDisabled;
    // Pasted text skips the checks made for keys: blank and letters go in, and so does a unit that
    // this field does not have.
    QTest::newRow("paste is not filtered") << S << "paste"
                                           << "12 mm"
                                           << "12 mm";
    QTest::newRow("cut") << S << "cut"
                         << ""
                         << "5";
    QTest::newRow("menu paste") << S << "menu paste"
                                << "12 mm"
                                << "12 mm";
    QTest::newRow("paste, editor disabled") << off << "paste"
                                            << "5"
                                            << "12 mm";
    QTest::newRow("shift+insert, editor disabled") << off << "shift insert"
                                                   << "5"
                                                   << "12 mm";
    // The shortcut is stopped as a whole, so the clipboard keeps 12 mm. The cut slot further down
    // still copies the 5.
    QTest::newRow("cut, editor disabled") << off << "cut"
                                          << "5"
                                          << "12 mm";
    QTest::newRow("menu paste, editor disabled") << off << "menu paste"
                                                 << "5"
                                                 << "12 mm";
    QTest::newRow("menu cut, editor disabled") << off << "menu cut"
                                               << "5"
                                               << "12 mm";
    QTest::newRow("paste, read-only") << Setup::ReadOnly << "paste"
                                      << "5"
                                      << "12 mm";
    // The edit's slots, as a menu of the program calls them; the copy half of a cut is a copy,
    // which is always allowed.
    QTest::newRow("paste slot") << S << "paste slot"
                                << "12 mm"
                                << "12 mm";
    QTest::newRow("cut slot") << S << "cut slot"
                              << ""
                              << "5";
    QTest::newRow("paste slot, editor disabled") << off << "paste slot"
                                                 << "5"
                                                 << "12 mm";
    QTest::newRow("cut slot, editor disabled") << off << "cut slot"
                                               << "5"
                                               << "5";
    QTest::newRow("paste slot, read-only") << Setup::ReadOnly << "paste slot"
                                           << "5"
                                           << "12 mm";
    QTest::newRow("cut slot, read-only") << Setup::ReadOnly << "cut slot"
                                         << "5"
                                         << "5";
}

void TestFloatSpinEditInput::clipboard()
{
    QFETCH(Setup, setup);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);

    Configure(*edit, setup);
    QVERIFY(host->Activate());
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(QStringLiteral("5"));
    // Selecting all makes a paste replace the text and gives a cut something to take.
    edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("12 mm"));

    if (how == QLatin1String("paste")) {
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else if (how == QLatin1String("shift insert")) {
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == QLatin1String("cut")) {
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    } else if (how == QLatin1String("paste slot")) {
        // paste() and cut() are not virtual in QLineEdit, so a call through the base type reaches
        // Qt's own slots, and the field has to protect its text without redefining them.
        static_cast<QLineEdit*>(edit)->paste();
    } else if (how == QLatin1String("cut slot")) {
        static_cast<QLineEdit*>(edit)->cut();
    } else {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(edit, &event);
        // The menu pops up without blocking, so the test goes on and can fetch it as the active
        // popup.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QString caption =
            how == QLatin1String("menu paste") ? QLineEdit::tr("&Paste") : QLineEdit::tr("Cu&t");
        QAction* found = nullptr;
        for (QAction* action : menu->actions()) {
            // The action text can have a shortcut appended to the caption, so only its beginning
            // is compared.
            if (action->text().startsWith(caption))
                found = action;
        }
        QVERIFY(found);
        QCOMPARE(found->isEnabled(), setup != Setup::EditorDisabled);
        if (found->isEnabled())
            found->trigger();
        // Closed in the disabled case too, where no action is triggered and the popup would
        // otherwise stay open.
        menu->close();
    }
    QCOMPARE(edit->text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    // Refused clipboard actions are silent, unlike refused keys.
    QCOMPARE(host->prompts.beeps, 0);
}

void TestFloatSpinEditInput::layout()
{
    // Before any layout the field's height is a placeholder; the buttons keep their own size.
    {
        TFloatSpinEdit alone;
        QCOMPARE(alone.Button()->size(), QSize(15, 17));
        QWidget parent;
        auto* inside = new TFloatSpinEdit(&parent);
        QCOMPARE(inside->Button()->size(), QSize(15, 17));
    }

    host->resize(300, 40);
    QVERIFY(host->Activate());
    edit->resize(120, 40);
    TSpinButton* button = edit->Button();
    QVERIFY(button->isVisible());
    QCOMPARE(button->width(), 15);
    const QRect inside = edit->rect();
    QVERIFY2(inside.contains(button->geometry()), "the buttons lie inside the field");
    // A tolerance of a few pixels leaves room for the frame, which depends on the style.
    QVERIFY(button->geometry().right() >= inside.right() - 4); // at its right edge
    QVERIFY(button->height() >= inside.height() - 8);
    // The margin keeps the text from running under the buttons: 15 pixels of button and 2 of gap
    // make 17.
    QCOMPARE(edit->textMargins().right(), button->width() + 2);

    // The field never gets lower than its font needs.
    const int fontHeight = edit->fontMetrics().height();
    // The division applies to the smaller of the two font heights only. With both at 16 the
    // minimum is 4 + 16 + 4 + 2 = 26, so asking for a height of 5 gives 26.
    const int minimum =
        4 + fontHeight + qMin(fontHeight, QFontMetrics(QApplication::font()).height()) / 4 + 2;
    edit->resize(120, 5);
    QCOMPARE(edit->height(), minimum);

    edit->SetButtonsVisible(false);
    QVERIFY(!button->isVisible());
    edit->SetButtonsVisible(true);
    QVERIFY(button->isVisible());
    // The button follows the field: hidden with it, shown with it and disabled with it.
    edit->hide();
    QVERIFY(!button->isVisible());
    edit->show();
    edit->setEnabled(false);
    QVERIFY(!button->isEnabled());
}

QTEST_MAIN(TestFloatSpinEditInput)
#include "test_TFloatSpinEditInput.moc"
