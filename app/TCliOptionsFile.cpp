/*
 * Replaces each options-file argument by the arguments that the lines of its file stand for.
 * Expand walks the list, readFile fetches a file's text up to a fixed size, and Parse splits it
 * into options and values. The new list is built apart and assigned only when all the files were
 * read, so a failure leaves the caller's arguments as they were.
 */
#include "app/TCliOptionsFile.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Far more than any set of options; a file beyond it is not one.
constexpr qint64 MaxBytes = 64 * 1024;

bool readFile(const QString& path, QByteArray* text, QString* error)
{
    QFile file(path);
    const QFileInfo info(path);
    QString why;
    if (info.exists() && !info.isFile()) // a pipe would keep the program waiting
        why = LoadResString(rsCliOptionsFileNotFile);
    if (why.isEmpty() && !file.open(QIODevice::ReadOnly))
        why = file.errorString();
    // Asks for one byte more than is allowed: getting 65537 bytes proves the file too long without
    // loading the rest of it.
    if (why.isEmpty()) {
        *text = file.read(MaxBytes + 1);
        if (file.error() != QFileDevice::NoError)
            why = file.errorString();
        else if (text->size() > MaxBytes)
            why = QStringLiteral("> %1 bytes").arg(MaxBytes);
    }
    if (why.isEmpty())
        return true;
    *error = FormatText(LoadResString(rsCliOptionsFileUnreadable), {path, why});
    return false;
}

} // namespace

bool TCliOptionsFile::Parse(const QByteArray& text, const QString& path, QStringList* arguments,
                            QString* error)
{
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also takes off the carriage return of a file with Windows line ends.
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A bare "--" is refused as well: put among the arguments, it would turn those after it
        // into file names.
        if (!line.startsWith(QStringLiteral("--")) || line.size() == 2) {
            *error = FormatText(LoadResString(rsCliOptionsFileLine), {QString::number(i + 1), path, line});
            return false;
        }
        // "--output-dir /media/My Videos" gives two arguments, "--output-dir" and "/media/My
        // Videos"; "--skip-done" gives one.
        const qsizetype space = line.indexOf(u' ');
        if (space < 0) {
            *arguments << line;
            continue;
        }
        *arguments << line.left(space) << line.mid(space + 1).trimmed();
    }
    return true;
}

bool TCliOptionsFile::Expand(QStringList& arguments, QString* error)
{
    const QString option = QStringLiteral("--") + QLatin1String(OptionName);
    QStringList expanded;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QStringLiteral("--")) {
            expanded += arguments.mid(i); // file names from here on
            break;
        }
        QString path;
        // As the last argument, with no file after it, the option matches neither form and stays
        // in the list as it is.
        if (argument == option && i + 1 < arguments.size())
            path = arguments.at(++i);
        else if (argument.startsWith(option + u'='))
            path = argument.mid(option.size() + 1);
        else {
            expanded << argument;
            continue;
        }
        QByteArray text;
        QStringList options;
        if (!readFile(path, &text, error) || !Parse(text, path, &options, error))
            return false;
        expanded += options;
    }
    arguments = expanded;
    return true;
}
