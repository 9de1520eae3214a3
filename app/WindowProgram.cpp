#include "app/WindowProgram.h"

#include "app/TDialogPrompts.h"
#include "app/TFormMain.h"
#include "app/TProgramIconEngine.h"
#include "app/TQueueHandover.h"
#include "platform/InterruptNotifier.h"
#include "platform/TLanguageModule.h"
#include "recordstore/TDbFile.h"

#include <QApplication>

int RunWindowProgram(const std::function<void()>& shown)
{
    const QStringList arguments = QApplication::arguments().mid(1);
    // "Open with" while a window of the program runs on the same settings: that window takes the
    // files, and no second program works on the same file.
    TQueueHandover handover(QDBusConnection::sessionBus());
    if (const QStringList added = TFormMain::FilesToAdd(arguments); !added.isEmpty()) {
        const QString settings = TFormMain::DefaultSettingsPath();
        if (!handover.Claim(settings) && handover.HandOver(settings, added))
            return 0;
    }
    QApplication::setWindowIcon(TProgramIconEngine::Icon()); // the frame and every child window
    TLanguageModule::InstallForSystem();                     // before the first window
    TDialogPrompts prompts;
    IUserPrompts::SetCurrent(&prompts);
    TFormMain formMain(arguments);
    handover.Claim(formMain.DbF1()->FileName());
    handover.SetReceiver([&formMain](const QStringList& files) {
        if (formMain.isMinimized())
            formMain.showNormal();
        formMain.raise();
        formMain.activateWindow();
        formMain.AddFilesWhenStarted(files);
    });
    // Ended from outside (Ctrl+C, a request to terminate, the terminal gone): the program closes
    // without asking, as its windows do when destroyed, so ffmpeg ends and earlier outputs return.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::Interrupted, qApp, [] { QApplication::exit(1); });
    formMain.show();
    if (shown)
        shown();
    return QApplication::exec();
}
