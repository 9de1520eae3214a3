#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

// A group box of radio buttons, one per item, of which at most one is selected: the selection is
// an index into the items, -1 for none.
class TRadioGroup final : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    explicit TRadioGroup(const QString& title, QWidget* parent = nullptr);

    QStringList items() const;
    // Replaces the buttons; the selection becomes none.
    void setItems(const QStringList& items);

    int itemIndex() const;
    // An index outside the items selects none.
    void setItemIndex(int index);

signals:
    // On every change of the selection, by the user or by setItemIndex.
    void itemIndexChanged(int index, QPrivateSignal);

private:
    QButtonGroup* FButtons;
    QVBoxLayout* FLayout;
    int FLastIndex = -1;

    void selectionChanged();
};
