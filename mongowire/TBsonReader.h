#pragma once

#include "json/JsonValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// Reads BSON documents out of received bytes. Offsets are positions in those bytes (for a reply:
// in the whole message) and name elements in the error texts as 8 upper-case hexadecimal digits.
// Nothing outside the bytes is ever read, whatever the lengths inside them declare.
// Raises EMongoException for BSON that does not read, ESOException for an element that has no JSON
// form.
class TBsonReader final
{
public:
    explicit TBsonReader(QByteArrayView bytes) : FBytes(bytes) {}

    // The document at `offset` as a JSON object; `end` gets the offset after it.
    JsonValue ReadDocument(qsizetype offset, qsizetype* end = nullptr) const;

    // One element of a document read without converting it.
    struct Element
    {
        quint8 Type = 0;
        QByteArrayView Key;
        qsizetype Offset = 0; // of the type byte
        qsizetype Value = 0;  // of the value
    };
    // The elements of the document at `offset`, its lengths checked, for reading server replies
    // member by member (they hold elements such as dates that have no JSON form).
    std::vector<Element> Elements(qsizetype offset, qsizetype* end = nullptr) const;
    // The element named `key`, or none (Type 0).
    Element Find(qsizetype documentOffset, QByteArrayView key) const;
    // A number element (double, 32- or 64-bit integer, boolean) as an integer; 0 for others.
    qint64 Integer(const Element& element) const;
    double Number(const Element& element) const;
    // A string element's text; empty for others.
    QString Text(const Element& element) const;
    // A binary element's bytes, whatever its subtype; empty for others.
    QByteArray Binary(const Element& element) const;

    // Little-endian fixed-size values at `offset`.
    qint32 Int32At(qsizetype offset) const;
    qint64 Int64At(qsizetype offset) const;

    // Documents nest at most this deep.
    static constexpr int MaxDepth = 256;

private:
    JsonValue ReadValue(quint8 type, qsizetype elementOffset, qsizetype& pos, int depth) const;
    JsonValue ReadMembers(qsizetype offset, qsizetype& pos, int depth, bool array,
                          qsizetype elementOffset) const;
    qsizetype SkipValue(quint8 type, qsizetype elementOffset, qsizetype pos) const;
    void Need(qsizetype pos, qsizetype size) const;
    QByteArrayView CStringAt(qsizetype pos) const;
    // A length-prefixed string at `pos`: its bytes; `pos` moves past it.
    QByteArrayView StringAt(qsizetype& pos, qsizetype elementOffset) const;

    QByteArrayView FBytes;
};
