// The JSON reader on any bytes. What it accepts, both writers write back, and the reader reads
// that text to an equal value; a deep copy is equal too.

#include "json/JsonValue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what, const QByteArray& text)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\ntext written: %s\n", what, text.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const JsonValue value = JsonValue::parse(input);
    if (value.isNone())
        return 0;

    const QByteArray dbText = value.toDbText();
    QString error;
    const JsonValue fromDb = JsonValue::parse(dbText, &error);
    check(!fromDb.isNone(), "the database text of an accepted value is refused", dbText);
    check(fromDb.deepEquals(value), "the database text reads back to another value", dbText);

    const QString jsonText = value.toJsonText();
    const JsonValue fromJson = JsonValue::parse(jsonText);
    check(!fromJson.isNone(), "the compact text of an accepted value is refused", jsonText.toUtf8());
    check(fromJson.deepEquals(value), "the compact text reads back to another value", jsonText.toUtf8());

    check(value.deepCopy().deepEquals(value), "a deep copy differs", dbText);
    return 0;
}
