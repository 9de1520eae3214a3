#include "app/TOpenDialog.h"

#include <QFileDialog>

bool TOpenDialog::Execute(QWidget* parent)
{
    const QStringList nameFilters = NameFilters(Filter);
    Files = FShowHook ? FShowHook(parent, InitialDir, nameFilters) : ShowFileDialog(parent, nameFilters);
    if (!AllowMultiSelect && Files.size() > 1)
        Files = Files.mid(0, 1);
    return !Files.isEmpty();
}

QStringList TOpenDialog::NameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        result << parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

QStringList TOpenDialog::ShowFileDialog(QWidget* parent, const QStringList& nameFilters) const
{
    QFileDialog dialog(parent, QString(), InitialDir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.first());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
