/*
 * Turns BSON bytes into JSON values, or into a flat list of elements whose values stay in place as
 * offsets. Both ways run through walkDocument, which checks the length, keys and closing zero of
 * one document and hands each value to a callback that must move the position past it.
 * ReadDocument converts recursively through ReadMembers and ReadValue; Elements passes over values
 * with SkipValue, so it accepts types that have no JSON form. Integer, Number, Text and Binary
 * then read a listed element from its stored offset. The reader holds a view, so the bytes must
 * outlive it and the keys it gives out.
 */
#include "mongowire/TBsonReader.h"

#include "mongowire/EMongoException.h"
#include "mongowire/ESOException.h"
#include "mongowire/TBsonWriter.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

QString hex8(qsizetype offset)
{
    // The cast keeps the low 32 bits, so the text stays at 8 digits: offset 26 gives 0000001A.
    return QStringLiteral("%1").arg(static_cast<quint32>(offset), 8, 16, QLatin1Char('0')).toUpper();
}

QString hex2(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

[[noreturn]] void endOfStream()
{
    throw EMongoException(QStringLiteral("Unexpected end of stream"));
}

[[noreturn]] void unknownType(quint8 type, qsizetype elementOffset)
{
    throw EMongoException(
        QStringLiteral("Unknown BSON element type %1 at offset %2").arg(hex2(type), hex8(elementOffset)));
}

// The registry form of a GUID: its first three fields are stored little-endian.
QString guidText(const uchar* b)
{
    // The bytes 33 22 11 00 at the front come out as 00112233; the last eight bytes are printed in
    // stored order.
    const quint32 data1 = qFromLittleEndian<quint32>(b);
    const quint16 data2 = qFromLittleEndian<quint16>(b + 4);
    const quint16 data3 = qFromLittleEndian<quint16>(b + 6);
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(data1, 8, 16, QLatin1Char('0'))
                       .arg(data2, 4, 16, QLatin1Char('0'))
                       .arg(data3, 4, 16, QLatin1Char('0'));
    for (int i = 8; i < 16; ++i) {
        // The dash before byte 10 completes the 8-4-4-4-12 grouping.
        if (i == 10)
            text += u'-';
        text += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0'));
    }
    return text.toUpper() + u'}';
}

} // namespace

void TBsonReader::Need(qsizetype pos, qsizetype size) const
{
    // Subtracting instead of adding pos and size keeps a huge declared size from overflowing. The
    // test of pos comes first, so the difference cannot be negative. A size of 0 right at the end
    // passes.
    if (pos < 0 || size < 0 || pos > FBytes.size() || size > FBytes.size() - pos)
        endOfStream();
}

qint32 TBsonReader::Int32At(qsizetype offset) const
{
    Need(offset, 4);
    return qFromLittleEndian<qint32>(FBytes.data() + offset);
}

qint64 TBsonReader::Int64At(qsizetype offset) const
{
    Need(offset, 8);
    return qFromLittleEndian<qint64>(FBytes.data() + offset);
}

QByteArrayView TBsonReader::CStringAt(qsizetype pos) const
{
    Need(pos, 1);
    const void* zero = std::memchr(FBytes.data() + pos, 0, FBytes.size() - pos);
    if (!zero)
        endOfStream();
    // The view leaves the zero out, so a caller that moves past the string adds 1 to its size.
    return FBytes.sliced(pos, static_cast<const char*>(zero) - (FBytes.data() + pos));
}

QByteArrayView TBsonReader::StringAt(qsizetype& pos, qsizetype elementOffset) const
{
    const qint32 length = Int32At(pos);
    // The length counts the closing zero, so even an empty string declares 1.
    if (length < 1)
        throw EMongoException(
            QStringLiteral("BSON string incorrectly terminated at offset %1").arg(hex8(elementOffset)));
    Need(pos + 4, length);
    if (FBytes[pos + 4 + length - 1] != 0)
        throw EMongoException(
            QStringLiteral("BSON string incorrectly terminated at offset %1").arg(hex8(elementOffset)));
    // For "hi" the length is 3: the view holds 2 bytes and pos moves by 4 + 3 = 7, past the zero.
    const QByteArrayView text = FBytes.sliced(pos + 4, length - 1);
    pos += 4 + length;
    return text;
}

// The elements of one document, checked against its declared length: `visit(type, key,
// elementOffset, pos)` reads or skips each value and moves `pos` past it. Gives the offset after the
// document. `arrayOffset` is the offset of the array element when the document is an array's.
template <typename Visit>
static qsizetype walkDocument(const TBsonReader& reader, QByteArrayView bytes, qsizetype offset,
                              qsizetype arrayOffset, Visit visit)
{
    // The declared length counts its own four bytes and the closing zero: 05 00 00 00 00 at offset
    // 0 gives end 5. It is not compared with the buffer here; the loop stops at the end of the
    // bytes, and a length that is too small or negative ends in overrun().
    const qsizetype end = offset + reader.Int32At(offset);
    const bool array = arrayOffset >= 0;
    qsizetype pos = offset + 4;
    qint64 index = 0;
    auto overrun = [&]() {
        if (array)
            throw EMongoException(
                QStringLiteral("More BSON array data than declared at offset %1").arg(hex8(arrayOffset)));
        throw EMongoException(QStringLiteral("More BSON data than declared"));
    };
    for (;;) {
        if (pos >= bytes.size())
            endOfStream();
        const auto type = static_cast<quint8>(bytes[pos]);
        if (type == 0) {
            ++pos;
            // The closing zero must be the last declared byte. Stopping earlier would leave
            // declared bytes unread, and the caller would go on from a wrong offset.
            if (pos < end)
                throw EMongoException(QStringLiteral("Less BSON data than declared"));
            if (pos > end)
                overrun();
            return pos;
        }
        const qsizetype elementOffset = pos;
        // pos is below bytes.size() here, so the count is at least 0; with nothing left after the
        // type byte no zero is found and the stream counts as ended.
        const void* zero = std::memchr(bytes.data() + pos + 1, 0, bytes.size() - pos - 1);
        if (!zero)
            endOfStream();
        const QByteArrayView key =
            bytes.sliced(pos + 1, static_cast<const char*>(zero) - (bytes.data() + pos + 1));
        // The 2 stands for the type byte and the zero after the key.
        pos += 2 + key.size();
        // Array keys must run "0", "1", "2" without gaps, because the JSON array keeps the order
        // alone and would lose any other key.
        if (array && key != QByteArrayView(QByteArray::number(index)))
            throw EMongoException(QStringLiteral("Invalid BSON array index ") + QString::fromUtf8(key));
        ++index;
        visit(type, key, elementOffset, pos);
        // Equality is an overrun too, since the closing zero still has to fit before end. An
        // embedded value that reaches past this document is also caught here, after it was read.
        if (pos >= end)
            overrun();
    }
}

JsonValue TBsonReader::ReadDocument(qsizetype offset, qsizetype* end) const
{
    qsizetype pos = offset;
    // The outermost document belongs to no element, hence -1; at depth 0 the nesting error that
    // would print it cannot arise.
    JsonValue doc = ReadMembers(offset, pos, 0, false, -1);
    if (end)
        *end = pos;
    return doc;
}

JsonValue TBsonReader::ReadMembers(qsizetype offset, qsizetype& pos, int depth, bool array,
                                   qsizetype elementOffset) const
{
    // Tested before descending, so hostile or damaged input cannot exhaust the call stack: depth
    // 256 is read, 257 is refused.
    if (depth > MaxDepth)
        throw EMongoException(
            QStringLiteral("BSON documents nested too deeply at offset %1").arg(hex8(elementOffset)));
    JsonValue result = array ? JsonValue::makeArray() : JsonValue::makeObject();
    pos = walkDocument(*this, FBytes, offset, array ? elementOffset : -1,
                       [&](quint8 type, QByteArrayView key, qsizetype at, qsizetype& valuePos) {
                           JsonValue value = ReadValue(type, at, valuePos, depth);
                           if (array)
                               result.append(value);
                           else
                               result.setMember(QString::fromUtf8(key), value);
                       });
    return result;
}

// Expects pos on the first byte of the value and leaves it after the last, as walkDocument needs.
// A type without a JSON form throws, so one such element fails the whole conversion; Elements is
// the way to read those documents.
JsonValue TBsonReader::ReadValue(quint8 type, qsizetype elementOffset, qsizetype& pos, int depth) const
{
    switch (type) {
    case 0x01: {
        Need(pos, 8);
        const double value = qFromLittleEndian<double>(FBytes.data() + pos);
        pos += 8;
        return JsonValue::makeDouble(value);
    }
    case 0x02:
    case 0x0E:
        return JsonValue::makeString(QString::fromUtf8(StringAt(pos, elementOffset)));
    case 0x03:
        // The start goes in by value and the end comes back by reference, so the same variable can
        // serve as both.
        return ReadMembers(pos, pos, depth + 1, false, elementOffset);
    case 0x04:
        return ReadMembers(pos, pos, depth + 1, true, elementOffset);
    case 0x05: {
        // A binary value is a four-byte length, a subtype byte and the data; the length counts the
        // data alone, hence the offset of 5.
        const qint32 length = Int32At(pos);
        Need(pos + 4, 1);
        const auto subtype = static_cast<quint8>(FBytes[pos + 4]);
        if (length < 0)
            endOfStream();
        Need(pos + 5, length);
        switch (subtype) {
        case 3:
            if (length != 16)
                throw EMongoException(QStringLiteral("Unexpected UUID length (%1) at offset %2")
                                          .arg(length)
                                          .arg(hex8(elementOffset)));
            pos += 5 + length;
            // pos is already past the value, so the 16 bytes begin at pos - 16.
            return JsonValue::makeString(guidText(reinterpret_cast<const uchar*>(FBytes.data() + pos - 16)));
        case 0:
        case 2:
        case 6:
            throw ESOException(QStringLiteral("SuperObject cant contain Binary!"));
        case 1:
        case 5:
            throw EMongoException(QStringLiteral("Not Implemented"));
        default:
            throw EMongoException(QStringLiteral("Unknown BSON binary type %1 at offset %2")
                                      .arg(hex2(subtype), hex8(elementOffset)));
        }
    }
    case 0x07: {
        Need(pos, 12);
        pos += 12;
        // The text has the form that TBsonWriter recognises, so an identifier written back becomes
        // an identifier again.
        return JsonValue::makeString(TBsonWriter::ObjectIdText(FBytes.data() + pos - 12));
    }
    case 0x08:
        Need(pos, 1);
        return JsonValue::makeBool(FBytes[pos++] != 0);
    case 0x09:
        throw ESOException(QStringLiteral("SuperObject cant contain DateTime!"));
    case 0x0A:
        return JsonValue::makeNull();
    case 0x0B:
        throw ESOException(QStringLiteral("SuperObject cant contain RegEx!"));
    case 0x0D:
        throw ESOException(QStringLiteral("SuperObject cant contain JavaScriptCode!"));
    case 0x0F:
        throw EMongoException(QStringLiteral("Not Implemented"));
    case 0x10: {
        const qint32 value = Int32At(pos);
        pos += 4;
        // The width is lost here: the writer stores this number as a 64-bit integer.
        return JsonValue::makeInt(value);
    }
    case 0x11:
        throw ESOException(QStringLiteral("SuperObject cant contain Timestamp!"));
    case 0x12: {
        const qint64 value = Int64At(pos);
        pos += 8;
        return JsonValue::makeInt(value);
    }
    default:
        unknownType(type, elementOffset);
    }
}

// Gives the position after the value, checking no more than is needed to find it. Embedded
// documents are jumped over by their declared length; their contents are checked when someone
// reads them.
qsizetype TBsonReader::SkipValue(quint8 type, qsizetype elementOffset, qsizetype pos) const
{
    // Captures pos by reference, so after StringAt has moved it the size counts from the new
    // position.
    auto fixed = [&](qsizetype size) {
        Need(pos, size);
        return pos + size;
    };
    switch (type) {
    case 0x06: // undefined
    case 0x0A: // null
    case 0x7F: // max key
    case 0xFF: // min key
        return pos;
    case 0x08:
        return fixed(1);
    case 0x10:
        return fixed(4);
    case 0x01:
    case 0x09:
    case 0x11:
    case 0x12:
        return fixed(8);
    case 0x07:
        return fixed(12);
    case 0x13:
        return fixed(16);
    case 0x02:
    case 0x0D:
    case 0x0E:
        StringAt(pos, elementOffset);
        return pos;
    case 0x0C:
        StringAt(pos, elementOffset);
        // The string is followed by a 12-byte identifier.
        return fixed(12);
    case 0x0B: {
        // Pattern and options are two C strings in a row, each with its own zero.
        pos += CStringAt(pos).size() + 1;
        return pos + CStringAt(pos).size() + 1;
    }
    case 0x03:
    case 0x04:
    case 0x0F: {
        const qint32 length = Int32At(pos);
        // The length includes its own four bytes, and 5 is the size of an empty document.
        if (length < 5)
            throw EMongoException(QStringLiteral("Less BSON data than declared"));
        return fixed(length);
    }
    case 0x05: {
        const qint32 length = Int32At(pos);
        if (length < 0)
            endOfStream();
        // Widened before the addition, so a length near the 32-bit limit does not overflow.
        return fixed(5 + static_cast<qsizetype>(length));
    }
    default:
        unknownType(type, elementOffset);
    }
}

std::vector<TBsonReader::Element> TBsonReader::Elements(qsizetype offset, qsizetype* end) const
{
    std::vector<Element> elements;
    const qsizetype after = walkDocument(*this, FBytes, offset, -1,
                                         [&](quint8 type, QByteArrayView key, qsizetype at, qsizetype& pos) {
                                             // The value's offset has to be stored before
                                             // SkipValue moves pos on.
                                             elements.push_back({type, key, at, pos});
                                             pos = SkipValue(type, at, pos);
                                         });
    if (end)
        *end = after;
    return elements;
}

// Walks the whole document on each call, so damage behind the wanted element throws as well. Of
// duplicate keys the first wins. For several members, calling Elements once saves the repeated
// walks.
TBsonReader::Element TBsonReader::Find(qsizetype documentOffset, QByteArrayView key) const
{
    for (const Element& element : Elements(documentOffset))
        if (element.Key == key)
            return element;
    return {};
}

qint64 TBsonReader::Integer(const Element& element) const
{
    switch (element.Type) {
    case 0x01: {
        const double value = Number(element);
        // 9.2e18 lies just below the 64-bit limit, beyond which the cast would be undefined. The
        // fraction is cut off, -2.7 giving -2; NaN, infinities and larger values give 0.
        return std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<qint64>(value) : 0;
    }
    case 0x08:
        // Counts on an element that came from Elements or Find, where SkipValue has checked that
        // this byte exists.
        return FBytes[element.Value] != 0;
    case 0x10:
        return Int32At(element.Value);
    case 0x12:
        return Int64At(element.Value);
    default:
        return 0;
    }
}

double TBsonReader::Number(const Element& element) const
{
    if (element.Type == 0x01) {
        Need(element.Value, 8);
        return qFromLittleEndian<double>(FBytes.data() + element.Value);
    }
    // Integer calls back into Number for doubles alone, which were handled above, so the two
    // cannot loop. Integers beyond 2^53 may be rounded.
    return static_cast<double>(Integer(element));
}

QString TBsonReader::Text(const Element& element) const
{
    if (element.Type != 0x02)
        return {};
    // StringAt moves the position it is given, so it gets a copy. An element that Find did not
    // find has Type 0 and has already returned empty text.
    qsizetype pos = element.Value;
    return QString::fromUtf8(StringAt(pos, element.Offset));
}

QByteArray TBsonReader::Binary(const Element& element) const
{
    if (element.Type != 0x05)
        return {};
    const qint32 size = Int32At(element.Value);
    if (size < 0)
        throw EMongoException(QStringLiteral("Unexpected end of stream"));
    Need(element.Value + 5, size);
    // Copies the bytes, so the result may outlive the received buffer.
    return FBytes.sliced(element.Value + 5, size).toByteArray();
}
