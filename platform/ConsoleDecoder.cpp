#include "platform/ConsoleDecoder.h"

QString ConsoleDecoder::decode(QByteArrayView bytes)
{
    const QString text = m_utf8.decode(bytes);
    QString out;
    out.reserve(text.size() + text.size() / 16 + 1);
    for (const QChar c : text) {
        if (c == u'\n' && !m_lastWasCarriageReturn)
            out.append(u'\r');
        out.append(c);
        m_lastWasCarriageReturn = c == u'\r';
    }
    return out;
}

void ConsoleDecoder::reset()
{
    m_utf8.resetState();
    m_lastWasCarriageReturn = false;
}
