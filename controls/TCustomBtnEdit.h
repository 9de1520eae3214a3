#pragma once

#include <QLineEdit>

class QToolButton;

// A one-line edit with a square "..." button inside its right edge. The text stops short of the
// button. Clicking into the text hides the button (the whole width is then the user's), leaving
// the field shows it again. The button takes no focus and is not in the tab chain.
class TCustomBtnEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool ButtonVisible READ ButtonVisible WRITE SetButtonVisible)

public:
    explicit TCustomBtnEdit(QWidget* parent = nullptr);
    ~TCustomBtnEdit() override;

    // Whether the button may show; it shows only while the field does.
    bool ButtonVisible() const { return FButtonVisible; }
    void SetButtonVisible(bool b);

    QToolButton* Button() const { return FButton; }

    // Run by the button: emits OnBtnClick.
    virtual void ButtonClick();

signals:
    void OnBtnClick(QPrivateSignal);
    // A click into the text, after the button was hidden.
    void OnClick(QPrivateSignal);
    // The field lost the focus, after the button was shown again.
    void OnExit(QPrivateSignal);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitEditRect();
    void PlaceButton();

    QToolButton* FButton; // child of the field, named after it with "Btn" appended
    bool FButtonVisible = true;
};
