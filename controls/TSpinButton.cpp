/*
 * Stacks two arrow buttons in one small widget, passes their clicks on as its own signals and
 * shares out its height between them at each resize.
 */
#include "controls/TSpinButton.h"

#include <QToolButton>

namespace {

QToolButton* CreateArrowButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // A held button keeps emitting clicked, so upClicked and downClicked repeat too.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    return button;
}

} // namespace

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent), FUpButton(CreateArrowButton(this, Qt::UpArrow)),
      FDownButton(CreateArrowButton(this, Qt::DownArrow))
{
    setFocusPolicy(Qt::NoFocus);
    connect(FUpButton, &QToolButton::clicked, this, [this] { emit upClicked(QPrivateSignal()); });
    connect(FDownButton, &QToolButton::clicked, this, [this] { emit downClicked(QPrivateSignal()); });
    resize(15, 17);
}

void TSpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lower button takes the odd pixel: a height of 17 gives 8 above and 9 below.
    const int upHeight = height() / 2;
    FUpButton->setGeometry(0, 0, width(), upHeight);
    FDownButton->setGeometry(0, upHeight, width(), height() - upHeight);
}
