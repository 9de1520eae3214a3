// The JSON reader on any bytes. What it accepts, both writers write back, and the reader reads
// that text to an equal value; a deep copy is equal too.

#include "FuzzKit.h"
#include "json/JsonValue.h"

using FuzzKit::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const JsonValue value = JsonValue::parse(input);
    if (value.isNone())
        return 0;

    const QByteArray dbText = value.toDbText();
    QString error;
    const JsonValue fromDb = JsonValue::parse(dbText, &error);
    Check(!fromDb.isNone(), "the database text of an accepted value is refused", QString::fromLatin1(dbText));
    Check(fromDb.deepEquals(value), "the database text reads back to another value",
          QString::fromLatin1(dbText));

    const QString jsonText = value.toJsonText();
    const JsonValue fromJson = JsonValue::parse(jsonText);
    Check(!fromJson.isNone(), "the compact text of an accepted value is refused", jsonText);
    Check(fromJson.deepEquals(value), "the compact text reads back to another value", jsonText);

    Check(value.deepCopy().deepEquals(value), "a deep copy differs", QString::fromLatin1(dbText));
    return 0;
}
