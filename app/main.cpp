#include "app/WindowProgram.h"
#include "recordstore/TMongoTarget.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taviencoder"));
    // Taken by now (the application holds its copy): from here on the process list shows stars in
    // place of a password.
    TMongoTarget::HidePasswords(argc, argv);
    return RunWindowProgram();
}
