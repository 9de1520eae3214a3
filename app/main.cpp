#include "app/TDialogPrompts.h"
#include "app/TFormMain.h"
#include "platform/InterruptNotifier.h"
#include "platform/TLanguageModule.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taviencoder"));
    Q_INIT_RESOURCE(program_icon);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/taviencoder-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);   // the frame and every child window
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
