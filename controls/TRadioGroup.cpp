/*
 * Keeps one radio button per item in a button group whose ids are the item positions, so the group
 * itself stores the selection. Each toggle and each replacement of the items ends in
 * selectionChanged, which compares the index with the last one reported and signals only a
 * difference.
 */
#include "controls/TRadioGroup.h"

#include "controls/TRadioGroupRule.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent) : TRadioGroup(QString(), parent) {}

TRadioGroup::TRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), FButtons(new QButtonGroup(this)), FLayout(new QVBoxLayout(this))
{
    RegisterRadioGroupRule();
    connect(FButtons, &QButtonGroup::idToggled, this, [this](int, bool) { selectionChanged(); });
}

QStringList TRadioGroup::items() const
{
    QStringList texts;
    for (QAbstractButton* button : FButtons->buttons())
        texts.append(button->text());
    return texts;
}

void TRadioGroup::setItems(const QStringList& items)
{
    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
    for (QAbstractButton* button : FButtons->buttons()) {
        FButtons->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        // The explicit id makes checkedId() the item index; it is -1 when nothing is checked.
        FButtons->addButton(button, i);
        FLayout->addWidget(button);
    }
    // Deleting the checked button need not toggle it, so the loss of the selection is reported
    // here.
    selectionChanged();
}

int TRadioGroup::itemIndex() const
{
    return FButtons->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton* button = FButtons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; clearing needs it lifted for a moment.
    if (QAbstractButton* checked = FButtons->checkedButton()) {
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
}

void TRadioGroup::selectionChanged()
{
    const int index = itemIndex();
    // Going from item 0 to item 2 toggles two buttons, but itemIndexChanged(2) goes out once.
    if (index == FLastIndex)
        return;
    FLastIndex = index;
    emit itemIndexChanged(index, QPrivateSignal());
}
