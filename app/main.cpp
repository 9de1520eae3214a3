#include "app/TFormMain.h"
#include "platform/TLanguageModule.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taviencoder"));
    TLanguageModule::InstallForSystem(); // before the first window
    TFormMain formMain(QApplication::arguments().mid(1));
    formMain.show();
    return QApplication::exec();
}
