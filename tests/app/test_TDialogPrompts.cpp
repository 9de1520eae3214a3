// The program's real message boxes, shown offscreen and answered the ways a user answers them: a
// button, Enter, Esc, or the box's own close button.

#include "app/TDialogPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using TButton = IUserPrompts::TButton;

// Runs `answer` on the box once it is shown (the prompt's modal loop is running then).
void answerWhenShown(const std::function<void(QMessageBox*)>& answer)
{
    // The prompt blocks inside its own modal loop, so the answer has to be arranged before Ask is
    // called. The timer polls every 20 ms, and ticks that come before the box is the active modal
    // widget and visible do nothing.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // deleteLater only queues the deletion, so the timer and the function it holds stay valid
        // while the answer runs. Stopping first keeps a further tick from answering the box again
        // if the answer lets events through.
        timer->deleteLater();
        timer->stop();
        answer(box);
    });
    timer->start();
}

// Button texts carry an ampersand for the keyboard shortcut, as in "&Yes"; it is removed so that
// the texts compare as plain words.
QStringList shownButtons(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) {
        if (button->isVisible())
            texts << button->text().remove(u'&');
    }
    return texts;
}

} // namespace

class TestDialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void aQuestionClosedWithoutAChoiceHasNoAnswer_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        const int yesNo = int(TButton::Yes | TButton::No);
        const int withCancel = int(TButton::Yes | TButton::No | TButton::Cancel);
        QTest::newRow("No clicked") << yesNo << "No" << int(TButton::No);
        QTest::newRow("Enter: the default") << yesNo << "Enter" << int(TButton::Yes);
        QTest::newRow("Esc") << yesNo << "Esc" << int(TButton::None);
        QTest::newRow("closed by its close button") << yesNo << "close" << int(TButton::None);
        // Esc gives Cancel here because that button is offered; with only Yes and No the same key
        // gives None.
        QTest::newRow("Esc with Cancel offered") << withCancel << "Esc" << int(TButton::Cancel);
    }

    void aQuestionClosedWithoutAChoiceHasNoAnswer()
    {
        QFETCH(int, buttons);
        QFETCH(QString, how);
        QFETCH(int, answer);
        QWidget owner;
        owner.show();
        TDialogPrompts prompts;
        QStringList shown;
        // The function captures the test's locals by reference. They outlive it because Ask
        // returns only after the box has been answered.
        answerWhenShown([&](QMessageBox* box) {
            shown = shownButtons(box);
            if (how == QLatin1String("No"))
                box->button(QMessageBox::No)->click();
            else if (how == QLatin1String("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (how == QLatin1String("Esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        const TButton given = prompts.Ask(&owner, IUserPrompts::TKind::Warning, QStringLiteral("Warning"),
                                          QStringLiteral("Do continue encoding?"),
                                          IUserPrompts::TButtons::fromInt(buttons), TButton::Yes, {});
        QCOMPARE(int(given), answer);
        // Only the buttons asked for are seen.
        QCOMPARE(shown.size(), (buttons & int(TButton::Cancel)) ? 3 : 2);
        QVERIFY(shown.contains(QStringLiteral("Yes")));
        QVERIFY(shown.contains(QStringLiteral("No")));
    }
};

// Message boxes need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestDialogPrompts)
#include "test_TDialogPrompts.moc"
