#pragma once

#include "recordstore/IFormHost.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QMdiArea;
class TChildForm;
class IDbNotifier;
class TDbFile;
class TMessageBoxNotifier;

namespace Ui {
class TFormMain;
}

// The main frame: hosts the child windows, owns the settings store DbF1 and the window class
// registry through which the store creates a collection's window.
class TFormMain : public QMainWindow, public IFormHost
{
    Q_OBJECT

public:
    using FormFactory = std::function<TChildForm*(TFormMain* owner)>;

    // `arguments` are the program's arguments without the program name. The store's messages go to
    // `notifier` when one is given (tests), otherwise to message boxes.
    explicit TFormMain(const QStringList& arguments, IDbNotifier* notifier = nullptr, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The one main window of the program, or null before it exists.
    static TFormMain* FormMain();

    TDbFile* DbF1() const { return FDbF1; }
    QMdiArea* MdiArea() const;

    // Places `form` as a child window of the frame (not yet shown).
    void AddChildWindow(TChildForm* form);

    // The class registry.
    void RegisterFormClass(const QString& className, FormFactory factory);
    QList<IFormWindow*> OpenWindows() const override;
    IFormWindow* CreateWindow(const QString& className) override;

    // The per-user settings file: the config folder + "Taviencoder" + "settings.TaviencConfig"
    // (the folder is created when missing).
    static QString DefaultSettingsPath();

private:
    void ConfigureDbF1();
    void FormCreate(const QStringList& arguments);

    std::unique_ptr<Ui::TFormMain> ui;
    std::unique_ptr<TMessageBoxNotifier> FMessageBoxes;
    IDbNotifier* FNotifier;
    TDbFile* FDbF1 = nullptr; // owned as a child object
    std::map<QString, FormFactory> FFormClasses;
};
