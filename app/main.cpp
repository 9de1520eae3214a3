#include "app/TDialogPrompts.h"
#include "app/TFormMain.h"
#include "platform/InterruptNotifier.h"
#include "platform/TLanguageModule.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taviencoder"));
    TLanguageModule::InstallForSystem(); // before the first window
    TDialogPrompts prompts;
    IUserPrompts::SetCurrent(&prompts);
    TFormMain formMain(QApplication::arguments().mid(1));
    // Ended from outside (Ctrl+C, a request to terminate, the terminal gone): the program closes
    // without asking, as its windows do when destroyed, so ffmpeg ends and earlier outputs return.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::Interrupted, &app, [] { QApplication::exit(1); });
    formMain.show();
    return QApplication::exec();
}
