#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// Turns the bytes a console program writes into text, chunk by chunk as they are read. The bytes
// are UTF-8; invalid bytes become the replacement character, and a character split between two
// chunks is completed by the next one. Line ends get the Windows form the output parsers rely on:
// a line feed that does not follow a carriage return becomes carriage return + line feed, also
// when that carriage return ended the previous chunk. A lone carriage return (a progress line
// rewriting itself) stays as it is.
class ConsoleDecoder final
{
public:
    QString decode(QByteArrayView bytes);
    // Forgets everything of an earlier program's output.
    void reset();

private:
    QStringDecoder FUtf8{QStringDecoder::Utf8};
    bool FLastWasCarriageReturn = false;
};
