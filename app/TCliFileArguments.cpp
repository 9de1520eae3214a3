/*
 * Carries file names that are not valid text through a parser that takes only text, and gives
 * their bytes back afterwards.
 */
#include "app/TCliFileArguments.h"

#include <QFile>

TCliFileArguments::TCliFileArguments(int argc, char** argv, const QStringList& arguments)
    : FArguments(arguments), FRaw(arguments.size())
{
    for (int i = 1; i < argc && i < FArguments.size(); ++i) {
        const QByteArray raw(argv[i]);
        // A name survives when encoding its text gives the same bytes again; only the others are
        // marked.
        if (QFile::encodeName(FArguments.at(i)) == raw)
            continue;
        FRaw[i] = raw;
        FArguments[i] += QChar(0) + QString::number(i);
    }
}

QList<QByteArray> TCliFileArguments::Names(const QStringList& positional) const
{
    QList<QByteArray> names;
    names.reserve(positional.size());
    for (const QString& argument : positional) {
        const qsizetype nul = argument.indexOf(QChar(0));
        bool isPlace = false;
        const qsizetype place = nul < 0 ? -1 : argument.mid(nul + 1).toLongLong(&isPlace);
        // Argument 3, marked with a NUL and "3", leads back to FRaw.at(3); comparing the whole
        // text makes sure the mark is its own.
        if (isPlace && place > 0 && place < FRaw.size() && !FRaw.at(place).isEmpty() &&
            FArguments.at(place) == argument)
            names << FRaw.at(place);
        else
            names << QFile::encodeName(argument);
    }
    return names;
}
