// The date-time edit as a user and a caller see it: reading at each moment, messages, Escape, the
// button and the calendar window, driven offscreen with "today" fixed at 15 June 2024.
#include "controls/EDateTimeError.h"
#include "controls/TDateTimeEdit.h"
#include "platform/DateTimeValue.h"
#include "tests/RecordingPrompts.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Drives the field with real key, mouse and focus events, and with direct calls to its setters,
// then compares value, text, signal counts and recorded messages. Tests that need focus or a
// visible button build a Host, show it before anything else and type through it; the rest use a
// bare edit. Typed text stays pending until some moment makes the field read it, so the order of
// steps and checks matters. Most signal spies are attached after the setup, so that their counts
// cover just the steps under test.
double Date(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    // Both results are dereferenced unchecked, so the parts must make a real date and time. The
    // result counts days: 0.0 is 30/12/1899 00:00 and a quarter of a day is 0.25.
    return ComposeDateTime(*EncodeDate(y, m, d), *EncodeTime(h, n, s, ms));
}

// A shown, active window with the field and a plain edit to move the focus to.
struct Host
{
    // Must stay the first member: the two edits below are created with it as parent, and it
    // deletes them when the Host goes out of scope.
    QWidget window;
    TDateTimeEdit* edit = new TDateTimeEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    Host()
    {
        // Names of the button and of the calendar's parts are built on this one, so the lookups of
        // "StartdFormCalendar" and the like depend on it.
        edit->setObjectName(QStringLiteral("Start"));
        // Short input, blank text and the calendar's first date all use this day; with the real
        // clock the expected values would change daily.
        edit->SetClock([] { return QDate(2024, 6, 15); });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.resize(400, 400);
    }
    // Focus events reach the edits only while the window is active, so each test checks this
    // result with QVERIFY and stops when activation fails.
    bool Show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Types into the field as the user does: it gets the focus and the text is replaced.
    void Type(const QString& text)
    {
        edit->setFocus(Qt::TabFocusReason);
        // With everything selected, the first key replaces the old text; without it the keys would
        // be added to the date already shown.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// The ways in which typed text gets read. ValueRead stands for a caller asking for the value, with
// no event from the user.
enum class Moment
{
    Enter,
    FocusOut,
    MouseLeave,
    ValueRead,
};

} // namespace

// Lets a Moment be stored in the test table and fetched again. The macro has to stand outside the
// namespace and ahead of the first use in a table.
Q_DECLARE_METATYPE(Moment)

class TestDateTimeEdit : public QObject
{
    Q_OBJECT

private slots:
    // Pins the defaults the other tests build on: a new field holds 0, shows it as a full date and
    // time, and lets one trailing field be left out.
    void asConstructed()
    {
        TDateTimeEdit edit;
        QCOMPARE(edit.text(), QStringLiteral("30/12/1899 00:00:00,000"));
        QCOMPARE(edit.value(), 0.0);
        QCOMPARE(edit.Format(), QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz"));
        QCOMPARE(edit.FormatType(), TFormatType::fmt_DateTime);
        QCOMPARE(edit.ShortInputSkeepArgs(), 1);
        QVERIFY(edit.ShortInputEnable());
        QVERIFY(!edit.EmptyEnabled());
        QVERIFY(!edit.NegativeEnable());
        // Zero is an ordinary value here; being empty is a separate state, so value() alone cannot
        // tell the two apart.
        QVERIFY(!edit.IsEmptyValue());
        QVERIFY(edit.ButtonVisible());
        // A click on the button must not take the focus, since losing it would make the field read
        // its text.
        QCOMPARE(edit.Button()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(edit.Button()->text(), QStringLiteral("..."));
        edit.setObjectName(QStringLiteral("Start"));
        // The name was set after the button already existed, so the button has to follow a later
        // rename.
        QCOMPARE(edit.Button()->objectName(), QStringLiteral("StartBtn"));
    }

    // A text the value wrote is not read back on leaving: "50" of a year 1950 would read as 2050.
    void leavingWithoutTypingKeepsTheValue()
    {
        RecordingPrompts prompts;
        Host host;
        // This format writes only two digits of the year, so the text no longer tells 1950 from
        // 2050.
        host.edit->SetFormat(QStringLiteral("dd/mm/yy"));
        host.edit->SetValue(Date(1950, 3, 1));
        QVERIFY(host.Show());
        QSignalSpy changes(host.edit, &TDateTimeEdit::OnChange);
        // The Leave event is sent directly, then the focus is taken and given up. Both moments
        // that read typed text pass without a key being pressed.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(host.edit, &leave);
        host.edit->setFocus(Qt::TabFocusReason);
        host.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(host.edit->value(), Date(1950, 3, 1));
        QCOMPARE(host.edit->text(), QStringLiteral("01/03/50"));
        // Reading "50" would have given 2050 and emitted a change, so a count of 0 shows the text
        // was left alone.
        QCOMPARE(changes.count(), 0);
        QVERIFY(prompts.asked.isEmpty());
    }

    // Each row ends in the same value, text and change count, whichever moment triggers the
    // reading.
    void readsAtEachMoment_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("Enter") << Moment::Enter;
        QTest::newRow("focus out") << Moment::FocusOut;
        QTest::newRow("mouse leave while typing") << Moment::MouseLeave;
        QTest::newRow("value read after typing") << Moment::ValueRead;
    }

    // The lone "5" is read with the milliseconds left out, which makes it the seconds; the date
    // comes from the fixed day, giving 15/06/2024 00:00:05.
    void readsAtEachMoment()
    {
        QFETCH(Moment, moment);
        RecordingPrompts prompts;
        Host host;
        QVERIFY(host.Show());
        QSignalSpy changes(host.edit, &TDateTimeEdit::OnChange);
        QSignalSpy leaves(host.edit, &TDateTimeEdit::OnMouseLeave);
        host.Type(QStringLiteral("5"));
        QCOMPARE(changes.count(), 0); // typing alone reads nothing
        switch (moment) {
        case Moment::Enter:
            QTest::keyClick(host.edit, Qt::Key_Return);
            break;
        case Moment::FocusOut:
            host.other->setFocus(Qt::TabFocusReason);
            break;
        case Moment::MouseLeave: {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(host.edit, &leave);
            // The field still passes the leave on to its listeners, once, besides reading the
            // text.
            QCOMPARE(leaves.count(), 1);
            break;
        }
        // Nothing is done here because the value() call after the switch is itself the trigger.
        case Moment::ValueRead:
            break;
        }
        // The value has to be compared first: in the ValueRead row this call causes the reading,
        // and the text and change count checked next depend on it.
        QCOMPARE(host.edit->value(), Date(2024, 6, 15, 0, 0, 5));
        QCOMPARE(host.edit->text(), QStringLiteral("15/06/2024 00:00:05,000"));
        QCOMPARE(changes.count(), 1);
        QVERIFY(prompts.asked.isEmpty());
    }

    void unreadableTextShowsMessage()
    {
        RecordingPrompts prompts;
        Host host;
        QVERIFY(host.Show());
        // Gives the field a known valid value to fall back on. The spy comes afterwards, so this
        // change is not counted.
        host.edit->SetValue(Date(2020, 12, 25, 13, 5));
        QSignalSpy changes(host.edit, &TDateTimeEdit::OnChange);
        // Outer blanks are dropped and inner runs become one, leaving "25/12/2020 x". The position
        // in the message counts in that text from 1: ten characters of date, one blank, then x at
        // 12.
        host.Type(QStringLiteral("  25/12/2020   x "));
        QTest::keyClick(host.edit, Qt::Key_Return);
        QCOMPARE(prompts.asked.size(), 1);
        const RecordingPrompts::TPrompt& shown = prompts.asked[0];
        QCOMPARE(shown.kind, IUserPrompts::TKind::Error);
        QCOMPARE(shown.caption, QStringLiteral("Error"));
        QCOMPARE(shown.owner, nullptr); // over the application
        QCOMPARE(shown.text,
                 QStringLiteral("\"25/12/2020 x\" is not valid. Character \"x\" at position 12 is invalid. "
                                "Will use the previous valid value."));
        QCOMPARE(host.edit->value(), Date(2020, 12, 25, 13, 5));
        QCOMPARE(host.edit->text(), QStringLiteral("25/12/2020 13:05:00,000"));
        // Falling back to the old value is not a change, so listeners hear nothing.
        QCOMPARE(changes.count(), 0);
    }

    // Escape discards the typed text without reading it. "garbage" would have brought up a
    // message, so the empty list of prompts proves the point, even after value() is called.
    void escapeRestoresLastValidValue()
    {
        RecordingPrompts prompts;
        Host host;
        QVERIFY(host.Show());
        host.edit->SetValue(Date(2020, 12, 25));
        host.Type(QStringLiteral("garbage"));
        QTest::keyClick(host.edit, Qt::Key_Escape);
        QCOMPARE(host.edit->text(), QStringLiteral("25/12/2020 00:00:00,000"));
        QCOMPARE(host.edit->value(), Date(2020, 12, 25));
        QVERIFY(prompts.asked.isEmpty());
    }

    // The same blank text is given twice, first with empty not allowed and then with it allowed.
    // SetText reads at once, so no window or focus is needed.
    void emptyField()
    {
        RecordingPrompts prompts;
        TDateTimeEdit edit;
        edit.SetClock([] { return QDate(2024, 6, 15); });
        edit.SetValue(Date(2020, 1, 2));
        QSignalSpy changes(&edit, &TDateTimeEdit::OnChange);
        edit.SetText(QStringLiteral(" "));
        QCOMPARE(edit.value(), Date(2024, 6, 15)); // empty not allowed: today
        QVERIFY(!edit.IsEmptyValue());
        edit.SetEmptyEnabled(true);
        edit.SetText(QStringLiteral(" "));
        QVERIFY(edit.IsEmptyValue());
        QCOMPARE(edit.value(), 0.0);
        QCOMPARE(edit.text(), QString());
        // One change went from 2 January 2020 to today, the other from today to empty.
        QCOMPARE(changes.count(), 2);
        edit.SetValue(0);
        QVERIFY(!edit.IsEmptyValue()); // a value set clears it, and counts as a change
        // value() returns 0.0 both before and after this call; what changed is that the field
        // stopped being empty.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(edit.StrToValue(QStringLiteral(" ")), 0.0);
        QVERIFY(prompts.asked.isEmpty());
    }

    // Only the first call changes anything. The second sets an equal value, and the third reads
    // back the field's own text, which loses nothing because the default format goes down to the
    // milliseconds.
    void changeOnlyWhenValueChanges()
    {
        TDateTimeEdit edit;
        QSignalSpy changes(&edit, &TDateTimeEdit::OnChange);
        edit.SetValue(Date(2020, 1, 2, 3, 4, 5, 6));
        edit.SetValue(Date(2020, 1, 2, 3, 4, 5, 6));
        edit.SetText(edit.text());
        QCOMPARE(changes.count(), 1);
    }

    // In a duration the sign covers the whole amount: -1.5 is minus one day and twelve hours,
    // written "-1 12:00".
    void negativeDuration()
    {
        RecordingPrompts prompts;
        TDateTimeEdit edit;
        edit.SetNegativeEnable(true);
        edit.SetFormat(QStringLiteral("q hh:nn"));
        QCOMPARE(edit.FormatType(), TFormatType::fmt_DeltaTime);
        edit.SetValue(-1.5);
        QCOMPARE(edit.text(), QStringLiteral("-1 12:00"));
        // Back to 0 first, so that the -1.5 checked below can only come from reading the text.
        edit.SetValue(0);
        edit.SetText(QStringLiteral("-1 12:00"));
        QCOMPARE(edit.value(), -1.5);
        QVERIFY(prompts.asked.isEmpty());
    }

    void formatWithoutYear()
    {
        RecordingPrompts prompts;
        Host host;
        QVERIFY(host.Show());
        host.edit->SetValue(Date(2020, 12, 25));
        // Code that sets a value the format cannot hold hears of it.
        QVERIFY_THROWS_EXCEPTION(EDateTimeError, host.edit->SetFormat(QStringLiteral("dd/mm")));
        // The format stays in force although setting it threw, so a date that was fine before is
        // refused now.
        QVERIFY_THROWS_EXCEPTION(EDateTimeError, host.edit->SetValue(Date(2020, 12, 25)));
        // The user only sees the message.
        host.Type(QStringLiteral("24/12"));
        QTest::keyClick(host.edit, Qt::Key_Return);
        // A typed date fails for the same reason, but as one recorded message; no exception leaves
        // the key event.
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral(
                     "\"24/12\" is not valid. Invalid date. Will use the previous valid value.")});
    }

    // The button gives way while the user works in the text and returns when the focus leaves,
    // unless it has been switched off.
    void buttonHidesOnClickAndShowsOnExit()
    {
        Host host;
        QVERIFY(host.Show());
        QSignalSpy clicks(host.edit, &TCustomBtnEdit::OnClick);
        QSignalSpy exits(host.edit, &TCustomBtnEdit::OnExit);
        QToolButton* button = host.edit->Button();
        QVERIFY(button->isVisible());
        // Square, inside the right edge, and the text stops short of it.
        QCOMPARE(button->width(), button->height());
        // right() is the last column inside the button. In a field 200 wide, this check and the
        // next allow 197 to 199.
        QVERIFY(button->geometry().right() < host.edit->width());
        QVERIFY(button->geometry().right() >= host.edit->width() - 3);
        // A button 20 wide reserves 22, so long text does not run under it.
        QCOMPARE(host.edit->textMargins().right(), button->width() + 2);
        // Five pixels from the left edge is well away from the button, so the click lands in the
        // text.
        QTest::mouseClick(host.edit, Qt::LeftButton, {}, QPoint(5, host.edit->height() / 2));
        QVERIFY(!button->isVisible());
        QCOMPARE(clicks.count(), 1);
        host.other->setFocus(Qt::TabFocusReason);
        QVERIFY(button->isVisible());
        QCOMPARE(exits.count(), 1);
        // Switching the button off has to outlast a visit to the field; the exit that brought it
        // back above must not do so now.
        host.edit->SetButtonVisible(false);
        host.edit->setFocus(Qt::TabFocusReason);
        host.other->setFocus(Qt::TabFocusReason);
        QVERIFY(!button->isVisible());
    }

    void calendarPicksDate()
    {
        RecordingPrompts prompts;
        Host host;
        QVERIFY(host.Show());
        // The 31st makes the next month too short for the day, and the time of 10:30 shows later
        // whether a pick clears it.
        host.edit->SetValue(Date(2024, 1, 31, 10, 30));
        QTest::mouseClick(host.edit->Button(), Qt::LeftButton);
        // This pointer turns null when the dialog is deleted, which the end of the test waits for.
        // A plain pointer would be left dangling.
        QPointer<QDialog> form = host.edit->CalendarWindow();
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("StartdForm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Select date"));
        QCOMPARE(form->size(), QSize(300, 300));
        // The window is modal, yet the click has already returned, so opening it does not block
        // the caller.
        QVERIFY(form->isModal());
        // The offset of 50, 50 is counted from the top left of the window's contents, not from the
        // field.
        QCOMPARE(form->pos(), host.window.mapToGlobal(QPoint(50, 50)));
        auto* title = form->findChild<QLabel*>(QStringLiteral("StartdFormPanel"));
        auto* calendar = form->findChild<QCalendarWidget*>(QStringLiteral("StartdFormCalendar"));
        auto* next = form->findChild<QPushButton*>(QStringLiteral("StartdFormBtnNext"));
        auto* prev = form->findChild<QPushButton*>(QStringLiteral("StartdFormBtnPrev"));
        // Stops here if a name was not found, before the pointers are used.
        QVERIFY(title && calendar && next && prev);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 1, 31));
        QCOMPARE(title->text(), QStringLiteral("January 2024"));
        // The day stays where the month has it, else it is the month's last.
        QTest::mouseClick(next, Qt::LeftButton);
        // January's 31st has no counterpart in February, and 2024 is a leap year, so the 29th is
        // chosen.
        QCOMPARE(calendar->selectedDate(), QDate(2024, 2, 29));
        QCOMPARE(title->text(), QStringLiteral("February 2024"));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(prev, Qt::LeftButton);
        QTest::mouseClick(prev, Qt::LeftButton);
        // The steps were 29 February, 29 March, 29 February, 29 January: the original 31 is not
        // remembered once a short month has reduced it.
        QCOMPARE(calendar->selectedDate(), QDate(2024, 1, 29));
        QCOMPARE(title->text(), QStringLiteral("January 2024"));
        // Opening again brings the same window back.
        host.edit->OpenCalendar();
        QCOMPARE(host.edit->CalendarWindow(), form.data());

        QSignalSpy changes(host.edit, &TDateTimeEdit::OnChange);
        // The grid of days is a child that QCalendarWidget creates for itself, so it is looked up
        // by type.
        auto* view = calendar->findChild<QTableView*>();
        QVERIFY(view);
        // The current cell is the selected day, 29 January. Its rectangle is in viewport
        // coordinates, so the double click goes to the viewport.
        const QRect cell = view->visualRect(view->currentIndex());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(host.edit->value(), Date(2024, 1, 29)); // the time of day is 0
        QCOMPARE(changes.count(), 1);
        // The field lets go of the window at once, while the dialog object itself may live until
        // the event loop runs, hence the waiting check that follows.
        QVERIFY(!host.edit->CalendarWindow());
        QTRY_VERIFY(!form); // closing frees it
        QVERIFY(prompts.asked.isEmpty());
    }

    // A read-only field still opens its calendar and lets the user browse, but a pick only closes
    // the window.
    void readOnlyFieldTakesNothingFromTheCalendar()
    {
        RecordingPrompts prompts;
        Host host;
        QVERIFY(host.Show());
        host.edit->SetValue(Date(2024, 1, 31, 10, 30));
        host.edit->setReadOnly(true);
        QSignalSpy changes(host.edit, &TDateTimeEdit::OnChange);
        QTest::mouseClick(host.edit->Button(), Qt::LeftButton);
        QPointer<QDialog> form = host.edit->CalendarWindow();
        QVERIFY(form); // the date can still be looked at
        auto* calendar = form->findChild<QCalendarWidget*>();
        // Moves the selection to 29 February first, so that a pick wrongly taken over would show
        // as a different value.
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("StartdFormBtnNext")), Qt::LeftButton);
        auto* view = calendar->findChild<QTableView*>();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->visualRect(view->currentIndex()).center());
        QCOMPARE(host.edit->value(), Date(2024, 1, 31, 10, 30));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!host.edit->CalendarWindow());
        QVERIFY(prompts.asked.isEmpty());
    }

    // Zero would be 30/12/1899, a useless place to start browsing, so the calendar opens on the
    // clock's day.
    void calendarStartsTodayForZero()
    {
        Host host;
        QVERIFY(host.Show());
        host.edit->OpenCalendar();
        QDialog* form = host.edit->CalendarWindow();
        QVERIFY(form);
        QCOMPARE(form->findChild<QCalendarWidget*>()->selectedDate(), QDate(2024, 6, 15));
        form->close();
        QTRY_VERIFY(!host.edit->CalendarWindow());
        // A field without a window of its own parent is placed at 50, 50 on the screen.
        TDateTimeEdit alone;
        // Only the position is checked here, so this field needs no fixed clock.
        alone.OpenCalendar();
        QCOMPARE(alone.CalendarWindow()->pos(), QPoint(50, 50));
    }
};

// Creates the application object that widgets need and runs the private slots as tests.
QTEST_MAIN(TestDateTimeEdit)
#include "test_TDateTimeEdit.moc"
