/*
 * Decodes each chunk, then completes its line ends; the decoder and the carriage-return flag both
 * carry over between calls until reset clears them together.
 */
#include "platform/ConsoleDecoder.h"

QString ConsoleDecoder::decode(QByteArrayView bytes)
{
    const QString text = FUtf8.decode(bytes);
    QString out;
    out.reserve(text.size() + text.size() / 16 + 1);
    for (const QChar c : text) {
        if (c == u'\n' && !FLastWasCarriageReturn)
            out.append(u'\r');
        out.append(c);
        FLastWasCarriageReturn = c == u'\r';
    }
    return out;
}

void ConsoleDecoder::reset()
{
    FUtf8.resetState();
    FLastWasCarriageReturn = false;
}
