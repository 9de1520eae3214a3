#pragma once

#include <QString>
#include <QStringList>

// Fills a format of the string table: each "%s" or "%d" takes the next argument as it stands,
// "%%" gives one percent sign. Missing arguments leave the rest empty; an argument is never
// re-read as part of the format.
QString FormatText(const QString& format, const QStringList& args);
