#pragma once

#include <QWidget>

class QToolButton;

// A pair of arrow buttons, up above down, that repeat while held. They never take the focus, so
// clicking them leaves it in the field they serve.
class TSpinButton final : public QWidget
{
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return FUpButton; }
    QToolButton* DownButton() const { return FDownButton; }

signals:
    void upClicked(QPrivateSignal);
    void downClicked(QPrivateSignal);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* FUpButton;
    QToolButton* FDownButton;
};
