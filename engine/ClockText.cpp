#include "engine/ClockText.h"

#include <QTime>

namespace {

// Unquoted characters that only frame a removed field, like the blank before a time zone or the
// parentheses around it.
bool isFraming(QChar c)
{
    return c.isSpace() || c == u',' || c == u'(' || c == u')';
}

} // namespace

qint64 ReadClockText(const QString& text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}

QString DurationFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    qsizetype quotedEnd = 0; // end of the last quoted literal in `out`; trimming stops there
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            out += format.mid(i, end - i);
            quotedEnd = out.size();
            i = end - 1;
        } else if (c == u't') { // time zone
            while (i + 1 < format.size() && format.at(i + 1) == u't')
                ++i;
        } else if (c == u'A' || c == u'a') { // AM/PM marker; without it "h" counts 0 to 23
            if (i + 1 < format.size() && (format.at(i + 1) == u'P' || format.at(i + 1) == u'p'))
                ++i;
        } else {
            out += c;
        }
    }
    // Drop what framed a removed field at either end ("h:mm:ss AP, t", "t HH:mm:ss", "H:mm:ss (t)").
    while (out.size() > quotedEnd && isFraming(out.back()))
        out.chop(1);
    qsizetype lead = 0;
    while (lead < out.size() && isFraming(out.at(lead)))
        ++lead;
    out.remove(0, lead);
    return out;
}

QString FormatDuration(qint64 seconds, const QLocale& locale)
{
    const int ofDay = seconds <= 0 ? 0 : static_cast<int>(seconds % 86400);
    return locale.toString(QTime(0, 0).addSecs(ofDay), DurationFormat(locale));
}
