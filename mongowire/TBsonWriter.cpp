/*
 * Appends BSON to a byte array that the caller owns, so several documents and the parts around
 * them can share one buffer. A document is written in one pass: BeginDocument reserves the length,
 * the elements follow, and EndDocument goes back to fill it in, so every start needs its end,
 * innermost first. JSON input runs through PutValue and PutMembers, which call each other for
 * nested values, while the Append methods add single elements in the caller's order. An exception
 * takes nothing back, so the buffer then holds an incomplete message.
 */
#include "mongowire/TBsonWriter.h"

#include "mongowire/ESOException.h"
#include "mongowire/TBsonReader.h"

#include <QtEndian>

namespace {

const QString objectIdPrefix = QStringLiteral("ObjectID(\"");
// 10 characters of prefix, 24 digits and 2 closing characters.
constexpr qsizetype objectIdLength = 36;
const QString dotMark = QStringLiteral("###_###");
const QString regexMark = QStringLiteral("###^###");

QString kindName(JsonType type)
{
    switch (type) {
    case JsonType::Null:
        return QStringLiteral("null");
    case JsonType::Boolean:
        return QStringLiteral("boolean");
    case JsonType::Integer:
        return QStringLiteral("integer");
    case JsonType::Double:
        return QStringLiteral("double");
    case JsonType::String:
        return QStringLiteral("string");
    case JsonType::Array:
        return QStringLiteral("array");
    case JsonType::Object:
        return QStringLiteral("object");
    }
    return {};
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The 12 bytes of an object-identifier text; false for any other text.
bool objectIdBytes(const QString& text, char* bytes)
{
    // The exact size keeps the digit look-ups below inside the text.
    if (text.size() != objectIdLength || !text.startsWith(objectIdPrefix))
        return false;
    for (int i = 0; i < 12; ++i) {
        const int high = hexDigit(text[objectIdPrefix.size() + 2 * i]);
        const int low = hexDigit(text[objectIdPrefix.size() + 2 * i + 1]);
        // The output may be partly filled by now, so it counts only when the result is true.
        if (high < 0 || low < 0)
            return false;
        // The digits "4f" give 4 << 4 | 15, the byte 4F.
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return true;
}

bool isRegexArray(const JsonValue& value)
{
    // The size and the two marks decide; the items between them are not looked at here.
    if (value.size() != 4)
        return false;
    const JsonValue first = value.item(0);
    const JsonValue last = value.item(3);
    return first.isString() && last.isString() && first.asString() == regexMark &&
           last.asString() == regexMark;
}

// A C string of the document; a zero inside would end it early and let the rest of the text pass
// for further elements.
QByteArray cStringBytes(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        throw ESOException(QStringLiteral("A BSON name or pattern cannot hold a zero character: \"%1\"")
                               .arg(QString(text).replace(QChar(0), u' ')));
    return bytes;
}

} // namespace

// Everything appended to the buffer passes through here; EndDocument alone also writes into bytes
// already there.
void TBsonWriter::Put(const char* data, qsizetype size)
{
    const qsizetype before = FOut.size();
    FOut.append(data, size);
    if (FOut.size() - before != size)
        throw ESOException(QStringLiteral("Failed to write data to stream"));
}

void TBsonWriter::AppendRawInt32(qint32 value)
{
    // BSON numbers are little-endian whatever the byte order of the machine.
    char bytes[4];
    qToLittleEndian(value, bytes);
    Put(bytes, 4);
}

void TBsonWriter::AppendRawInt64(qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    Put(bytes, 8);
}

void TBsonWriter::AppendCString(const QString& text)
{
    const QByteArray bytes = cStringBytes(text);
    // The extra byte is the zero that QByteArray keeps behind its data.
    Put(bytes.constData(), bytes.size() + 1);
}

qsizetype TBsonWriter::BeginDocument()
{
    // An index and not a pointer, because appending may move the buffer to other memory.
    const qsizetype start = FOut.size();
    AppendRawInt32(0); // the length, filled in by EndDocument
    return start;
}

void TBsonWriter::EndDocument(qsizetype start)
{
    // The closing zero goes in before the length is taken, since the length counts it: an empty
    // document has 4 + 1 = 5 bytes.
    PutByte(0);
    qToLittleEndian(static_cast<qint32>(FOut.size() - start), FOut.data() + start);
}

void TBsonWriter::WriteEmptyDocument()
{
    EndDocument(BeginDocument());
}

void TBsonWriter::WriteDocument(const JsonValue& doc, bool conversion)
{
    if (!doc.isObject())
        throw ESOException(QStringLiteral("Invalid SuperObject type ") + kindName(doc.type()));
    const qsizetype start = BeginDocument();
    PutMembers(doc, conversion, 0);
    EndDocument(start);
}

void TBsonWriter::WriteOrderedDocument(const JsonValue& items)
{
    if (!items.isArray())
        throw ESOException(QStringLiteral("Invalid SuperObject type ") + kindName(items.type()));
    const qsizetype start = BeginDocument();
    for (const JsonValue& item : items.items()) {
        if (!item.isObject())
            throw ESOException(QStringLiteral("Invalid SuperObject type ") + kindName(item.type()));
        // [{"a": 1}, {"b": 2}] becomes the single document a: 1, b: 2. Only one member per object
        // makes the order certain. Keys are written as they stand, and one that occurs in two
        // objects is written twice.
        PutMembers(item, false, 0);
    }
    EndDocument(start);
}

void TBsonWriter::PutMembers(const JsonValue& object, bool conversion, int depth)
{
    // The depth stays the same, as the members belong to the document already begun; PutValue
    // raises it when it opens another.
    for (const auto& [key, value] : object.members())
        PutValue(key, value, conversion, depth);
}

void TBsonWriter::PutKey(char type, const QString& key, bool conversion)
{
    PutByte(type);
    // In conversion mode "a###_###b" is written as "a.b"; otherwise the mark stays in the key.
    AppendCString(conversion && key.contains(dotMark) ? QString(key).replace(dotMark, QStringLiteral("."))
                                                      : key);
}

qsizetype TBsonWriter::BeginEmbedded(const QString& key, bool array)
{
    PutKey(array ? 0x04 : 0x03, key, false);
    // The result is the start that the caller hands to EndDocument once the members are in.
    return BeginDocument();
}

void TBsonWriter::AppendString(const QString& key, const QString& value)
{
    // The type is fixed as string: an ObjectID("...") text stays text here, while AppendValue
    // would turn it into an identifier.
    PutKey(0x02, key, false);
    const QByteArray bytes = value.toUtf8();
    // The length counts the closing zero: "hi" is written with 3.
    AppendRawInt32(static_cast<qint32>(bytes.size() + 1));
    Put(bytes.constData(), bytes.size() + 1);
}

void TBsonWriter::AppendBinary(const QString& key, const QByteArray& bytes)
{
    PutKey(0x05, key, false);
    // Unlike that of a string, this length counts the data alone, without the subtype byte.
    AppendRawInt32(static_cast<qint32>(bytes.size()));
    PutByte(0); // the generic subtype
    Put(bytes.constData(), bytes.size());
}

void TBsonWriter::AppendInt32(const QString& key, qint32 value)
{
    PutKey(0x10, key, false);
    AppendRawInt32(value);
}

void TBsonWriter::AppendInt64(const QString& key, qint64 value)
{
    PutKey(0x12, key, false);
    AppendRawInt64(value);
}

void TBsonWriter::AppendBool(const QString& key, bool value)
{
    PutKey(0x08, key, false);
    PutByte(value ? 1 : 0);
}

void TBsonWriter::AppendDocumentBytes(const QString& key, const QByteArray& document)
{
    PutKey(0x03, key, false);
    // The bytes must be one complete document with its own length and closing zero, as nothing is
    // checked or added. An embedded document has the same form as an outermost one, so they fit
    // unchanged.
    Put(document.constData(), document.size());
}

void TBsonWriter::AppendValue(const QString& key, const JsonValue& value, bool conversion)
{
    PutValue(key, value, conversion, 0);
}

// What the reader would refuse is never written, so nothing is stored that cannot be read back.
void TBsonWriter::CheckNesting(const QString& key, int depth)
{
    // The same bound as in the reader: depth 256 passes, 257 is refused.
    if (depth > TBsonReader::MaxDepth)
        throw ESOException(QStringLiteral("BSON documents nest at most %1 levels deep; \"%2\" is deeper")
                               .arg(TBsonReader::MaxDepth)
                               .arg(key));
}

// `depth` is that of the document the element belongs to (0 for the outermost), as the reader
// counts it.
void TBsonWriter::PutValue(const QString& key, const JsonValue& value, bool conversion, int depth)
{
    switch (value.type()) {
    case JsonType::Null: // a member without a value as well
        PutKey(0x0A, key, conversion);
        return;
    case JsonType::Boolean:
        PutKey(0x08, key, conversion);
        PutByte(value.asBool() ? 1 : 0);
        return;
    case JsonType::Integer:
        PutKey(0x12, key, conversion);
        AppendRawInt64(value.asInt());
        return;
    case JsonType::Double: {
        PutKey(0x01, key, conversion);
        char bytes[8];
        qToLittleEndian(value.asDouble(), bytes);
        Put(bytes, 8);
        return;
    }
    case JsonType::String: {
        const QString text = value.asString();
        char id[12];
        // Tried before the plain string, so that identifiers TBsonReader turned into text are
        // stored as identifiers again.
        if (objectIdBytes(text, id)) {
            PutKey(0x07, key, conversion);
            Put(id, 12);
            return;
        }
        PutKey(0x02, key, conversion);
        const QByteArray bytes = text.toUtf8();
        AppendRawInt32(static_cast<qint32>(bytes.size() + 1));
        Put(bytes.constData(), bytes.size() + 1);
        return;
    }
    case JsonType::Object: {
        // The embedded document lies one level below its element. Checking before the descent also
        // bounds the recursion.
        CheckNesting(key, depth + 1);
        PutKey(0x03, key, conversion);
        const qsizetype start = BeginDocument();
        PutMembers(value, conversion, depth + 1);
        EndDocument(start);
        return;
    }
    case JsonType::Array: {
        // ["###^###", "^a", "i", "###^###"] becomes the pattern ^a with the option i. Without
        // conversion the same four items are stored as an ordinary array. The test precedes the
        // nesting check because a regular expression opens no document.
        if (conversion && isRegexArray(value)) {
            PutKey(0x0B, key, conversion);
            AppendCString(value.item(1).asString());
            AppendCString(value.item(2).asString());
            return;
        }
        CheckNesting(key, depth + 1);
        PutKey(0x04, key, conversion);
        const qsizetype start = BeginDocument();
        const JsonValue::Items& items = value.items();
        // The keys are the decimal indexes from "0" on, which the reader insists on.
        for (std::size_t i = 0; i < items.size(); ++i)
            PutValue(QString::number(i), items[i], conversion, depth + 1);
        EndDocument(start);
        return;
    }
    }
}

QString TBsonWriter::ObjectIdText(const char* bytes)
{
    // Exactly 12 bytes are read from the pointer; zeros among them do not end the text early.
    return objectIdPrefix + QString::fromLatin1(QByteArray(bytes, 12).toHex()) + QStringLiteral("\")");
}
