#include "engine/text/ClockText.h"

#include <QRegularExpression>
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
    // Read by hand: it runs for every progress line, and the general time parser is costly.
    if (text.size() != 8 || text.at(2) != u':' || text.at(5) != u':')
        return 0;
    const auto field = [&text](qsizetype at) {
        const QChar tens = text.at(at);
        const QChar ones = text.at(at + 1);
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9')
            return -1;
        return (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0');
    };
    const int hours = field(0);
    const int minutes = field(3);
    const int seconds = field(6);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return 0;
    return hours * 3600 + minutes * 60 + seconds;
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
    return FormatDuration(seconds, locale, DurationFormat(locale));
}

QString FormatDuration(qint64 seconds, const QLocale& locale, const QString& format)
{
    const int ofDay = seconds <= 0 ? 0 : static_cast<int>(seconds % 86400);
    return locale.toString(QTime(0, 0).addSecs(ofDay), format);
}

double ReadFfmpegTime(const QString& text, bool* ok)
{
    static const QRegularExpression clock(QStringLiteral("^(-?)(?:(\\d+):)?(\\d+):(\\d+(?:\\.\\d*)?)$"));
    static const QRegularExpression plain(QStringLiteral("^(-?)(\\d+(?:\\.\\d*)?)(s|ms|us)?$"));
    *ok = false;
    const QString t = text.trimmed();
    double seconds = 0;
    bool negative = false;
    if (const QRegularExpressionMatch m = clock.match(t); m.hasMatch()) {
        negative = !m.captured(1).isEmpty();
        seconds = m.captured(2).toDouble() * 3600 + m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
    } else if (const QRegularExpressionMatch p = plain.match(t); p.hasMatch()) {
        negative = !p.captured(1).isEmpty();
        seconds = p.captured(2).toDouble();
        if (p.captured(3) == QStringLiteral("ms"))
            seconds /= 1000;
        else if (p.captured(3) == QStringLiteral("us"))
            seconds /= 1000000;
    } else {
        return 0;
    }
    *ok = true;
    return negative ? -seconds : seconds;
}
