#pragma once

#include <QString>
#include <QStringList>

// One command line in the Windows convention, so that the stored command texts stay as users of the
// Windows build know them: arguments are separated by blanks, a double-quoted stretch keeps blanks,
// 2n backslashes before a quote give n backslashes and open or close the quoted stretch, 2n+1 give n
// backslashes and a literal quote, and other backslashes stand as they are.

// The arguments of `commandLine` (the program's own name included, as the first element).
QStringList SplitCommandLine(const QString& commandLine);

// The text to place between a pair of double quotes so that splitting gives back `value` exactly:
// a quote becomes backslash + quote, and backslashes before a quote or before the closing quote
// are doubled. Ordinary paths come back unchanged.
QString EscapeQuotedArgument(const QString& value);

// `value` as one argument: in double quotes (escaped as above) when it is empty or holds a blank,
// a tab or a quote; otherwise as it stands.
QString QuoteArgument(const QString& value);
