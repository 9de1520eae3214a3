#include "app/TDialogPrompts.h"
#include "app/TFormMain.h"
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
    formMain.show();
    return QApplication::exec();
}
