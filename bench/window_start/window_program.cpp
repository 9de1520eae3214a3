// The window program as it starts (RunWindowProgram, which its main runs), ended as soon as its
// event loop has run once with the main window shown: what bench_window_start holds against a bare
// window.

#include "app/WindowProgram.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taviencoder"));
    return RunWindowProgram([&app] { QTimer::singleShot(0, &app, &QApplication::quit); });
}
