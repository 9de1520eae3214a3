/*
 * Expands a format in one pass from left to right, building the result apart from it.
 */
#include "platform/TextFormat.h"

QString FormatText(const QString& format, const QStringList& args)
{
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A percent sign at the very end has no kind after it and is copied.
        if (c != u'%' || i + 1 >= format.size()) {
            result.append(c);
            continue;
        }
        const QChar kind = format.at(i + 1);
        if (kind == u'%') {
            result.append(u'%');
            ++i;
        } else if (kind == u's' || kind == u'd') {
            if (next < args.size())
                result.append(args.at(next));
            ++next;
            ++i;
        } else {
            // Only the percent sign is copied; the next round copies the letter, so "%x" stays
            // "%x".
            result.append(c);
        }
    }
    return result;
}
