#include "app/TMessageBoxNotifier.h"

#include <QMessageBox>

namespace {

void showOnTop(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
}

} // namespace

void TMessageBoxNotifier::ShowError(const QString& caption, const QString& text)
{
    showOnTop(QMessageBox::Critical, caption, text);
}

void TMessageBoxNotifier::ShowWarning(const QString& caption, const QString& text)
{
    showOnTop(QMessageBox::Warning, caption, text);
}
