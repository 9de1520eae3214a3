#include "app/TFormMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taviencoder"));
    TFormMain formMain(QApplication::arguments().mid(1));
    formMain.show();
    return QApplication::exec();
}
