// The two text forms of a JsonValue: the indented database form and the compact form.

#include "json/JsonNode.h"
#include "json/JsonValue.h"

#include <charconv>
#include <cmath>

namespace {

const char hexDigits[] = "0123456789abcdef";

void appendEscaped(QByteArray& out, const QString& text)
{
    out.append('"');
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\b': out.append("\\b", 2); break;
        case u'\t': out.append("\\t", 2); break;
        case u'\n': out.append("\\n", 2); break;
        case u'\f': out.append("\\f", 2); break;
        case u'\r': out.append("\\r", 2); break;
        case u'"': out.append("\\\"", 2); break;
        case u'\\': out.append("\\\\", 2); break;
        case u'/': out.append("\\/", 2); break;
        default:
            if (c < 32 || c > 127) {
                const char escape[6] = {'\\', 'u', hexDigits[(c >> 12) & 0xF], hexDigits[(c >> 8) & 0xF],
                                        hexDigits[(c >> 4) & 0xF], hexDigits[c & 0xF]};
                out.append(escape, 6);
            } else {
                out.append(static_cast<char>(c));
            }
        }
    }
    out.append('"');
}

void appendLineBreak(QByteArray& out, int indent)
{
    out.append("\r\n", 2);
    out.append(indent, ' ');
}

// indent < 0 writes the compact form.
void write(QByteArray& out, const JsonValue& value, int indent)
{
    const bool compact = indent < 0;
    switch (value.type()) {
    case JsonType::Null:
        out.append("null", 4);
        return;
    case JsonType::Boolean:
        if (value.asBool())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case JsonType::Integer:
        AppendNumberText(out, value.asInt());
        return;
    case JsonType::Double:
        AppendNumberText(out, value.asDouble());
        return;
    case JsonType::String:
        appendEscaped(out, value.asString());
        return;
    case JsonType::Array: {
        if (value.items().empty()) {
            out.append("[]", 2);
            return;
        }
        out.append('[');
        if (!compact)
            appendLineBreak(out, indent + 1);
        bool first = true;
        for (const JsonValue& item : value.items()) {
            if (!first)
                out.append(',');
            first = false;
            write(out, item, compact ? -1 : indent + 1);
        }
        out.append(']');
        return;
    }
    case JsonType::Object: {
        if (value.members().empty()) {
            out.append("{}", 2);
            return;
        }
        out.append('{');
        bool first = true;
        for (const auto& [name, member] : value.members()) {
            if (!first)
                out.append(',');
            first = false;
            if (!compact)
                appendLineBreak(out, indent + 1);
            appendEscaped(out, name);
            if (compact)
                out.append(':');
            else
                out.append(": ", 2);
            write(out, member, compact ? -1 : indent + 1);
        }
        if (!compact)
            appendLineBreak(out, indent);
        out.append('}');
        return;
    }
    }
}

} // namespace

void AppendNumberText(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void AppendNumberText(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        out.append("null", 4);
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const qsizetype length = result.ptr - buffer;
    out.append(buffer, length);
    if (std::string_view(buffer, static_cast<size_t>(length)).find_first_of(".e") == std::string_view::npos)
        out.append(".0", 2);
}

QByteArray JsonValue::toDbText() const
{
    QByteArray out;
    out.reserve(4096);
    write(out, *this, 0);
    return out;
}

QString JsonValue::toJsonText() const
{
    QByteArray out;
    write(out, *this, -1);
    return QString::fromLatin1(out);
}
