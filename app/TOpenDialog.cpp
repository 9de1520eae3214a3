/*
 * Converts the stored filter string, asks the current prompts for files and replaces Files with
 * the answer, so an empty answer also clears the previous choice.
 */
#include "app/TOpenDialog.h"

#include "platform/IUserPrompts.h"

#include <QWidget>

bool TOpenDialog::Execute(QWidget* parent)
{
    const QStringList nameFilters = NameFilters(Filter);
    Files = IUserPrompts::Current().ChooseFiles(parent, QString(), InitialDir, nameFilters, AllowMultiSelect);
    if (!AllowMultiSelect && Files.size() > 1)
        Files = Files.mid(0, 1);
    return !Files.isEmpty();
}

QStringList TOpenDialog::NameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Parts are read in pairs and an unpaired last one is dropped: "A|*.a;*.b|B" gives just "A
    // (*.a *.b)".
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
