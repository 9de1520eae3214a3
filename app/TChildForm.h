#pragma once

#include "recordstore/IFormHost.h"

#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

// Base of the main frame's child windows: what the store's window lookup sees of them. The class
// name is the one the window is registered under.
class TChildForm : public QWidget, public IFormWindow
{
    Q_OBJECT

public:
    explicit TChildForm(QWidget* parent = nullptr);

    QString ClassName() const override;
    QList<IJFrame*> Frames() const override;
    bool IsMinimized() const override;
    void RestoreNormal() override;
    void ShowWindow() override;

    // Places `form` as a child window of `area` (not yet shown), freed when closed: at the size its
    // form stores (the form's size when added), shrunk to the area where the area is smaller, and
    // wholly inside the area.
    static QMdiSubWindow* AddToArea(QMdiArea* area, TChildForm* form);
    // Moves `sub` where it covers nothing of `keepClear` (rectangles of its area's viewport, the most
    // wanted first): below, right of, above or left of the first rectangle that leaves room for at
    // least `minimum` (its frame size), at its size or as much of it as the room allows. Where none
    // leaves room, `sub` stays as it is.
    static void PlaceClearOf(QMdiSubWindow* sub, const QList<QRect>& keepClear, const QSize& minimum);

    // Whether the window may close now; a window that would lose something asks the user first.
    virtual bool CloseQuery() { return true; }
    // Closes the window (its frame inside the main frame) once its CloseQuery has agreed, without
    // asking again.
    void CloseWithoutAsking();

protected:
    // Whether CloseWithoutAsking is closing the window, so that its close event must not ask again.
    bool ClosingAgreed() const { return FClosingAgreed; }

    // The frame window around this form inside the main frame, or the form itself when it stands alone.
    QWidget* FrameWindow() const;

private:
    bool FClosingAgreed = false;
};
