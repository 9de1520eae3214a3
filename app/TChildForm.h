#pragma once

#include "recordstore/IFormHost.h"

#include <QWidget>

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

protected:
    // The frame window around this form inside the main frame, or the form itself when it stands alone.
    QWidget* FrameWindow() const;
};
