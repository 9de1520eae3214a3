// The two text forms of a JsonValue: the indented database form and the compact form.

#include "json/JsonNode.h"
#include "json/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The text grows in one buffer written through a raw pointer: the writers spend their time on
// characters, not on the bookkeeping of many small appends.
class TextOut
{
public:
    // Room for `n` more characters; write them from the pointer returned, then call done().
    char* room(qsizetype n)
    {
        if (FSize + n > FBuffer.size())
            grow(FSize + n);
        return FBuffer.data() + FSize;
    }
    void done(char* end) { FSize = end - FBuffer.data(); }

    void put(char c) { *room(1) = c, ++FSize; }
    void put(const char* text, qsizetype n)
    {
        std::memcpy(room(n), text, size_t(n));
        FSize += n;
    }
    void lineBreak(int indent)
    {
        char* out = room(2 + indent);
        out[0] = '\r';
        out[1] = '\n';
        std::memset(out + 2, ' ', size_t(indent));
        FSize += 2 + indent;
    }

    QByteArray take()
    {
        FBuffer.truncate(FSize);
        return std::move(FBuffer);
    }

private:
    void grow(qsizetype needed) { FBuffer.resize(std::max<qsizetype>(needed, 2 * FBuffer.size() + 256)); }

    QByteArray FBuffer;
    qsizetype FSize = 0;
};

void writeString(TextOut& out, const QString& text)
{
    out.done(WriteAsciiStringText(out.room(AsciiStringTextRoom(text.size())), text));
}

// indent < 0 writes the compact form. The depth of a tree is bounded by the parser's limit for
// parsed values; values built in code are the caller's to keep shallow.
void write(TextOut& out, const JsonNode* node, int indent)
{
    const bool compact = indent < 0;
    if (!node) {
        out.put("null", 4);
        return;
    }
    switch (node->type()) {
    case JsonType::Null:
        out.put("null", 4);
        return;
    case JsonType::Boolean:
        if (std::get<bool>(node->payload))
            out.put("true", 4);
        else
            out.put("false", 5);
        return;
    case JsonType::Integer:
        out.done(WriteNumberText(out.room(MaxNumberText), std::get<qint64>(node->payload)));
        return;
    case JsonType::Double:
        out.done(WriteNumberText(out.room(MaxNumberText), std::get<double>(node->payload)));
        return;
    case JsonType::String:
        writeString(out, std::get<QString>(node->payload));
        return;
    case JsonType::Array: {
        const JsonValue::Items& items = std::get<JsonValue::Items>(node->payload);
        if (items.empty()) {
            out.put("[]", 2);
            return;
        }
        out.put('[');
        if (!compact)
            out.lineBreak(indent + 1);
        bool first = true;
        for (const JsonValue& item : items) {
            if (!first)
                out.put(',');
            first = false;
            write(out, JsonNodeAccess::node(item), compact ? -1 : indent + 1);
        }
        out.put(']');
        return;
    }
    case JsonType::Object: {
        const JsonValue::Members& members = std::get<JsonValue::Members>(node->payload);
        if (members.empty()) {
            out.put("{}", 2);
            return;
        }
        out.put('{');
        bool first = true;
        for (const auto& [name, member] : members) {
            if (!first)
                out.put(',');
            first = false;
            if (!compact)
                out.lineBreak(indent + 1);
            writeString(out, name);
            if (compact)
                out.put(':');
            else
                out.put(": ", 2);
            write(out, JsonNodeAccess::node(member), compact ? -1 : indent + 1);
        }
        if (!compact)
            out.lineBreak(indent);
        out.put('}');
        return;
    }
    }
}

} // namespace

char* WriteNumberText(char* out, qint64 value)
{
    return std::to_chars(out, out + MaxNumberText, value).ptr;
}

char* WriteNumberText(char* out, double value)
{
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    // The fewest significant digits that read back as the same double, as d.ddde±x, laid out again
    // without the exponent: 1e20 is 100000000000000000000.0, 1.5e-7 is 0.00000015.
    char scientific[32];
    const char* const end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* const e = std::find(static_cast<const char*>(scientific), end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    char digits[20];
    int count = 0;
    const char* p = scientific;
    if (*p == '-')
        *out++ = *p++;
    for (; p != e; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }

    // The first digit stands at position `exponent` counted from the decimal point (0: just before it).
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', size_t(-exponent - 1));
        out += -exponent - 1;
        std::memcpy(out, digits, size_t(count));
        return out + count;
    }
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i)
        *out++ = i < count ? digits[i] : '0';
    *out++ = '.';
    if (count <= whole) {
        *out++ = '0';
        return out;
    }
    std::memcpy(out, digits + whole, size_t(count - whole));
    return out + (count - whole);
}

QByteArray JsonValue::toDbText() const
{
    TextOut out;
    write(out, JsonNodeAccess::node(*this), 0);
    return out.take();
}

QString JsonValue::toJsonText() const
{
    TextOut out;
    write(out, JsonNodeAccess::node(*this), -1);
    return QString::fromLatin1(out.take());
}
