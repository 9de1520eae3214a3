#pragma once

#include "recordstore/IFormHost.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMdiArea;
class TChildForm;
class TDbFile;
class TEncodeSession;
class TFormEncoder;
class TMessageBoxNotifier;
class TOpenDialog;

namespace Ui {
class TFormMain;
}

// The main frame: hosts the child windows, owns the program's encoding session (with the settings
// store DbF1) and the window class registry through which the store creates a collection's window.
class TFormMain final : public QMainWindow, public IFormHost
{
    Q_OBJECT

public:
    using FormFactory = std::function<TChildForm*(TFormMain* owner)>;

    // `arguments` are the program's arguments without the program name. The store's messages are
    // message boxes of the current prompts.
    explicit TFormMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The one main window of the program, or null before it exists.
    static TFormMain* FormMain();

    TDbFile* DbF1() const { return FDbF1; }
    // The jobs of the encode queue window and their runners.
    TEncodeSession* Session() const { return FSession; }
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

    // The menu commands. Open: choose files and hand them to the encode queue window. Options: show
    // the options window of the collection "Options".
    void MenuOpenClick();
    void MenuOptionsClick();
    // Presets: show the presets window of the collection "Presets".
    void MenuPresetsClick();
    // What Open does with the chosen files (also with files dropped on the frame or the queue
    // window): creates the encode queue window when there is none, adds the files, and restores the
    // window when it is minimized. A record-store failure ends it silently; any other is shown.
    void OpenFiles(const QStringList& files);

    // Files from outside (the command line, another start of the program): added as an Open adds
    // them, once the notices and the question of the start are over.
    void AddFilesWhenStarted(const QStringList& files);
    // The files of the command line `--add FILE...` (absolute), none for any other. An existing file
    // named "--add" is a settings database, as any first argument naming a file is.
    static QStringList FilesToAdd(const QStringList& arguments);

    // The encode queue window, or null.
    TFormEncoder* FormEncoder() const;
    TOpenDialog* OpenDialog1() const { return FOpenDialog1.get(); }
    // The ffmpeg program of the encode queue windows created from now on; by default the one below
    // the program's folder.
    QString FfmpegPath() const;
    void SetFfmpegPath(const QString& path);
    // The platform's standard error box for a failure that ends a command.
    void ShowException(const QString& text);

protected:
    // Each child window is asked first; the frame stays open when one of them refuses.
    void closeEvent(QCloseEvent* event) override;

private:
    void ConfigureDbF1();
    void FormCreate(const QStringList& arguments);
    // The settings in a MongoDB server when `argument` (or TAVI_MONGODB_URI) says so.
    void UseMongoTarget(const QString& argument);
    // OpenFiles, the files converted with `preset` when one is given (empty: the settings record)
    // instead of the queue window's choice.
    void OpenFilesWith(const QStringList& files, const std::optional<QString>& preset);
    void AddFilesToQueue(const QStringList& files, const std::optional<QString>& preset);
    // Offers the files the queue window kept from an earlier start: Yes adds them to the queue, each
    // with the preset it was kept with, No forgets them; closed without an answer, they wait for the
    // next start.
    void OfferKeptQueue();
    // What the start tells and asks, then the files it adds.
    void StartUpNotices();

    std::unique_ptr<Ui::TFormMain> ui;
    std::unique_ptr<TMessageBoxNotifier> FMessageBoxes;
    TEncodeSession* FSession = nullptr; // owned as a child object
    TDbFile* FDbF1 = nullptr;           // the session's
    std::map<QString, FormFactory> FFormClasses;
    QPointer<TFormEncoder> FFormEncoder; // the encode queue window reference
    std::unique_ptr<TOpenDialog> FOpenDialog1;
    QStringList FRestoredAtStart; // earlier outputs put back, not yet told
    QStringList FFilesAtStart;    // to add once the start's notices are over
    bool FStarted = false;
};
