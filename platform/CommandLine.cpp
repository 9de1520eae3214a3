/*
 * Splitting and quoting are two halves of one convention: QuoteArgument decides whether quotes are
 * needed and wraps what EscapeQuotedArgument returns, and SplitCommandLine undoes both in a single
 * pass. No state outlives a call.
 */
#include "platform/CommandLine.h"

namespace {

// Only blanks and tabs separate arguments; a line break is part of one, as QuoteArgument assumes.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = commandLine.at(i);
        if (!quoted && isBlank(c)) {
            if (inArgument) {
                args.append(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set by an opening quote too, so that "" yields an empty argument instead of vanishing.
        inArgument = true;
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < n && commandLine.at(i) == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < n && commandLine.at(i) == u'"') {
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash, and the quote is then read on the next pass.
                current.append(QString(slashes / 2, u'\\'));
                if (slashes % 2 == 1) {
                    current.append(u'"');
                    ++i;
                }
                // an even count leaves the quote to open or close the quoted stretch below
            } else {
                current.append(QString(slashes, u'\\'));
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < n && commandLine.at(i + 1) == u'"') {
                current.append(u'"'); // "" inside a quoted stretch is one literal quote
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current.append(c);
        ++i;
    }
    // The end of the text closes the last argument, even inside an unfinished quoted stretch.
    if (inArgument)
        args.append(current);
    return args;
}

QString EscapeQuotedArgument(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    qsizetype slashes = 0;
    for (const QChar c : value) {
        if (c == u'\\') {
            // Backslashes are held back until the next character shows whether they must be
            // doubled.
            ++slashes;
            continue;
        }
        if (c == u'"') {
            // One backslash before a quote becomes three: two for itself, one to escape the quote.
            out.append(QString(slashes * 2 + 1, u'\\'));
            out.append(u'"');
        } else {
            out.append(QString(slashes, u'\\'));
            out.append(c);
        }
        slashes = 0;
    }
    out.append(QString(slashes * 2, u'\\')); // the closing quote follows
    return out;
}

QString QuoteArgument(const QString& value)
{
    // Backslashes alone need no quotes, since splitting changes them only before a quote.
    const bool needsQuotes =
        value.isEmpty() || value.contains(u' ') || value.contains(u'\t') || value.contains(u'"');
    if (!needsQuotes)
        return value;
    return u'"' + EscapeQuotedArgument(value) + u'"';
}
