// The date-time edit's reader on any format and any text, with any options: it never crashes or
// hangs, a value it reads is a finite date-time, and a failure always says why in a message (only
// a literal with no text left fails with an empty one). A value read under a format that holds it
// is written and normalised without trouble.
//
// Input: one byte of options, then the format up to the first line feed, then the text.

#include "controls/DateTimeFormat.h"
#include "controls/TDateTimeReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what, const QString& format, const QString& text)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\nformat: %s\ntext: %s\n", what, format.toUtf8().constData(),
                 text.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype newline = input.indexOf(u'\n');
    static const QStringList shortNames = ReadableShortMonthNames(QLocale::c());
    static const QStringList longNames = ReadableLongMonthNames(QLocale::c());

    TDateTimeReadOptions options;
    options.format = newline < 0 ? QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz") : input.left(newline);
    const QString text = newline < 0 ? input : input.mid(newline + 1);
    options.emptyEnabled = flags & 1;
    options.negativeEnable = flags & 2;
    options.shortInputEnable = flags & 4;
    // 0 to 3 fields, or far more than any format has.
    options.shortInputSkeepArgs = flags & 32 ? 0x7fffffff : (flags >> 3) & 3;
    options.today = QDate(2024, 6, 15);
    options.shortMonthNames = shortNames;
    options.longMonthNames = longNames;

    const TDateTimeReading reading = TextToValue(text, options);
    switch (reading.outcome) {
    case TDateTimeReading::TOutcome::Value: {
        check(std::isfinite(reading.value), "a value that is not finite", options.format, text);
        if (const std::optional<double> normalized =
                NormalizeDateTime(reading.value, options.format, options.negativeEnable)) {
            (void)DateTimeToText(*normalized, options.format, options.negativeEnable, QLocale::c());
        }
        break;
    }
    case TDateTimeReading::TOutcome::Empty:
        check(options.emptyEnabled, "empty without empty values allowed", options.format, text);
        break;
    case TDateTimeReading::TOutcome::Failed:
        check(reading.message.isEmpty() != reading.messageId.has_value(), "a failure without its message",
              options.format, text);
        break;
    }
    return 0;
}
