// Parsing JSON text into JsonValue nodes through nlohmann::json's SAX interface, which is iterative:
// only the depth check below keeps the tree (and so freeing and copying it) bounded.

#include "json/JsonValue.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

class TreeBuilder : public nlohmann::json_sax<nlohmann::json>
{
public:
    JsonValue root;
    QString error;

    bool null() override { return add(JsonValue::makeNull()); }
    bool boolean(bool value) override { return add(JsonValue::makeBool(value)); }
    bool number_integer(number_integer_t value) override { return add(JsonValue::makeInt(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= static_cast<number_unsigned_t>(std::numeric_limits<qint64>::max()))
            return add(JsonValue::makeInt(static_cast<qint64>(value)));
        return add(JsonValue::makeDouble(static_cast<double>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return add(JsonValue::makeDouble(value)); }
    bool string(string_t& value) override { return add(JsonValue::makeString(fromUtf8(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(JsonValue::makeObject()); }
    bool key(string_t& value) override
    {
        m_keys.back() = fromUtf8(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonValue::makeArray()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override
    {
        error = QString::fromUtf8(ex.what());
        return false;
    }

private:
    static QString fromUtf8(const string_t& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

    bool add(const JsonValue& value)
    {
        if (m_stack.empty()) {
            root = value;
        } else if (m_stack.back().isArray()) {
            m_stack.back().append(value);
        } else {
            m_stack.back().setMember(m_keys.back(), value);
        }
        return true;
    }

    bool open(const JsonValue& container)
    {
        if (m_stack.size() >= static_cast<size_t>(JsonValue::MaxDepth)) {
            error = QStringLiteral("nesting deeper than %1 levels").arg(JsonValue::MaxDepth);
            return false;
        }
        add(container);
        m_stack.push_back(container);
        m_keys.emplace_back();
        return true;
    }

    bool close()
    {
        m_stack.pop_back();
        m_keys.pop_back();
        return true;
    }

    std::vector<JsonValue> m_stack;
    std::vector<QString> m_keys; // the pending member name of each open object
};

} // namespace

JsonValue JsonValue::parse(const QByteArray& utf8, QString* error)
{
    // nlohmann's lexer takes a NUL byte for the end of the input and would accept what follows
    // unread; JSON text never holds one (inside strings it must be escaped).
    if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0) {
        if (error)
            *error = QStringLiteral("NUL byte at offset %1").arg(nul);
        return {};
    }
    TreeBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
    } catch (const std::exception& ex) {
        builder.error = QString::fromUtf8(ex.what());
    }
    if (!ok) {
        if (error)
            *error = builder.error.isEmpty() ? QStringLiteral("not a JSON text") : builder.error;
        return {};
    }
    return builder.root;
}

JsonValue JsonValue::parse(const QString& text, QString* error)
{
    return parse(text.toUtf8(), error);
}
