/*
 * Lays a button over the right end of a line edit and reserves a text margin for it. Mouse release
 * and focus loss hide and show the button, while FButtonVisible remembers whether it may come
 * back. Geometry is worked out again on each resize and show, the button first, since the margin
 * is taken from its width.
 */
#include "controls/TCustomBtnEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

TCustomBtnEdit::TCustomBtnEdit(QWidget* parent) : QLineEdit(parent), FButton(new QToolButton(this))
{
    FButton->setText(QStringLiteral("..."));
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    // Goes through the virtual ButtonClick, so a derived class can add to the click by overriding
    // it.
    connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
    connect(this, &QObject::objectNameChanged, this,
            [this](const QString& name) { FButton->setObjectName(name + QStringLiteral("Btn")); });
    PlaceButton();
    FitEditRect();
}

TCustomBtnEdit::~TCustomBtnEdit()
{
    delete FButton; // before the field it belongs to
}

void TCustomBtnEdit::SetButtonVisible(bool b)
{
    FButtonVisible = b;
    FButton->setVisible(b);
}

void TCustomBtnEdit::ButtonClick()
{
    emit OnBtnClick(QPrivateSignal());
}

void TCustomBtnEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A press that is dragged out of the field and released there is no click, and neither is
    // another mouse button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Hides the button only; FButtonVisible keeps its value, so that focusOutEvent can show the
    // button again.
    FButton->hide();
    emit OnClick(QPrivateSignal());
}

void TCustomBtnEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the activation leaves the focus with the field.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (FButtonVisible && isVisible())
        FButton->show();
    emit OnExit(QPrivateSignal());
}

void TCustomBtnEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
    FitEditRect();
}

void TCustomBtnEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    PlaceButton();
    FitEditRect();
}

void TCustomBtnEdit::FitEditRect()
{
    setTextMargins(0, 0, FButton->width() + 2, 0);
}

void TCustomBtnEdit::PlaceButton()
{
    // Square, inside the frame at the right edge.
    const int inset = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // With a height of 22 and a frame of 2 the side is 18; in a field 100 wide the button then
    // starts at 80 and ends 2 before the edge. The clamp keeps a very low field from giving a
    // negative size.
    const int side = std::max(0, height() - 2 * inset);
    FButton->setGeometry(width() - side - inset, inset, side, side);
}
