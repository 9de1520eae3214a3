#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

// A record-editing frame inside a window, as the store sees it: which record it shows, and how to
// make it show another one.
class IJFrame
{
public:
    virtual ~IJFrame() = default;
    virtual QString CurrentRecordID() const = 0;
    virtual void SelectRecord(const QString& id) = 0;
};

// An open window of the application, as the store sees it.
class IFormWindow
{
public:
    virtual ~IFormWindow() = default;
    virtual QString ClassName() const = 0;
    // The window's record frames, in component order.
    virtual QList<IJFrame*> Frames() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual void RestoreNormal() = 0;
    virtual void ShowWindow() = 0;
};

// Raised when no window class is registered under a name.
class EClassNotFound final : public std::runtime_error
{
public:
    explicit EClassNotFound(const QString& className)
        : std::runtime_error(QStringLiteral("Class %1 not found").arg(className).toStdString())
    {
    }
};

// What the store needs of the application to show a collection's window: its open windows, in
// order, and the class registry. The program implements it on its main frame; the store never
// reaches widgets itself.
class IFormHost
{
public:
    virtual ~IFormHost() = default;
    virtual QList<IFormWindow*> OpenWindows() const = 0;
    // Creates (but does not show) a window of the class registered under `className`;
    // raises EClassNotFound for a name that is not registered.
    virtual IFormWindow* CreateWindow(const QString& className) = 0;
};
