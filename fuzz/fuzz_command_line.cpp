// The command-line splitter on any text (seeded with full ffmpeg lines as the program builds them).
// Quoting what it splits gives a line that splits to the same arguments, and every piece of the
// text placed in quotes by EscapeQuotedArgument comes back exactly.

#include "FuzzKit.h"
#include "platform/CommandLine.h"

using FuzzKit::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList args = SplitCommandLine(text);

    QStringList quoted;
    for (const QString& arg : args)
        quoted.append(QuoteArgument(arg));
    const QString rebuilt = quoted.join(u' ');
    Check(SplitCommandLine(rebuilt) == args, "quoted arguments split differently", rebuilt);

    // The text's own lines as single values, each quoted the way the program quotes paths.
    for (const QString& value : text.split(u'\n')) {
        const QString line = QStringLiteral("\"ffmpeg\" -i \"") + EscapeQuotedArgument(value) + u'"';
        const QStringList back = SplitCommandLine(line);
        Check(back.size() == 3 && back.at(2) == value, "an escaped value does not come back", line);
    }
    return 0;
}
