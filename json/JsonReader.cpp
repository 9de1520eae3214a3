// Parsing JSON text into JsonValue nodes through nlohmann::json's SAX interface, which is iterative:
// only the depth check below keeps the tree (and so freeing and copying it) bounded.

#include "json/JsonNode.h"
#include "json/JsonValue.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

namespace {

// What was made of short texts, by text, so that texts which come again and again (member names,
// values such as "16:9") are converted and allocated once. An open-addressing table that grows from
// a small start and stops taking new texts when it is full: the texts seen first (the names of a
// record's members among them) stay, and a document of unique texts cannot grow it without end.
template <typename T> class ShortTextCache
{
public:
    template <typename Make> T get(const std::string& utf8, Make make)
    {
        if (utf8.size() > MaxLength)
            return make();
        quint32 hash = 2166136261u;
        for (const char c : utf8)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        if (m_slots.empty())
            m_slots.resize(16);
        for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (slot.used && slot.hash == hash && slot.utf8 == utf8)
                return slot.made;
            if (!slot.used)
                break;
        }
        T made = make();
        if (2 * (m_count + 1) > m_slots.size()) {
            if (m_slots.size() >= MaxSlots)
                return made;
            grow();
        }
        insert(hash, utf8, made);
        return made;
    }

private:
    static constexpr size_t MaxLength = 32;
    static constexpr size_t MaxSlots = 2048;

    struct Slot
    {
        quint32 hash = 0;
        bool used = false;
        std::string utf8;
        T made;
    };

    void insert(quint32 hash, const std::string& utf8, const T& made)
    {
        size_t i = hash & (m_slots.size() - 1);
        while (m_slots[i].used)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = Slot{hash, true, utf8, made};
        ++m_count;
    }

    void grow()
    {
        std::vector<Slot> old(2 * m_slots.size());
        old.swap(m_slots);
        m_count = 0;
        for (Slot& slot : old) {
            if (slot.used)
                insert(slot.hash, slot.utf8, slot.made);
        }
    }

    std::vector<Slot> m_slots; // a power of two in size, at most half used
    size_t m_count = 0;
};

class TreeBuilder final : public nlohmann::json_sax<nlohmann::json>
{
public:
    // Sharing texts pays off only where many records repeat the same names.
    explicit TreeBuilder(qsizetype textSize) : m_shareTexts(textSize > 16 * 1024) {}

    JsonValue root;
    QString error;

    // Scalar nodes are never changed once made, so equal scalars of one text share a node.
    bool null() override
    {
        return add(shared(m_null, [] { return JsonValue::makeNull(); }));
    }
    bool boolean(bool value) override
    {
        return add(shared(m_bool[value], [value] { return JsonValue::makeBool(value); }));
    }
    bool number_integer(number_integer_t value) override { return add(integer(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= static_cast<number_unsigned_t>(std::numeric_limits<qint64>::max()))
            return add(integer(static_cast<qint64>(value)));
        return add(JsonValue::makeDouble(static_cast<double>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        return add(JsonValue::makeDouble(value));
    }
    bool string(string_t& value) override
    {
        const auto make = [&] { return JsonValue::makeString(fromUtf8(value)); };
        return add(m_shareTexts ? m_strings.get(value, make) : make());
    }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(JsonValue::makeObject()); }
    bool key(string_t& value) override
    {
        m_keys.back() = m_shareTexts ? m_names.get(value, [&] { return fromUtf8(value); }) : fromUtf8(value);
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
    // An open container: exactly one of the two is set.
    struct Open
    {
        JsonValue::Items* items;
        JsonValue::Members* members;
    };

    static QString fromUtf8(const string_t& text)
    {
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

    template <typename Make> static JsonValue shared(JsonValue& slot, Make make)
    {
        if (slot.isNone())
            slot = make();
        return slot;
    }

    JsonValue integer(qint64 value)
    {
        if (value < 0 || value >= qint64(m_smallIntegers.size()))
            return JsonValue::makeInt(value);
        return shared(m_smallIntegers[size_t(value)], [value] { return JsonValue::makeInt(value); });
    }

    bool add(JsonValue value)
    {
        if (m_open.empty())
            root = std::move(value);
        else
            put(m_open.back(), m_keys.back(), std::move(value));
        return true;
    }

    static void put(const Open& into, QString& name, JsonValue value)
    {
        if (into.items) {
            into.items->push_back(std::move(value));
            return;
        }
        // Members mostly arrive in name order (the database text is written so): then they go at
        // the end without a search. A repeated name keeps the last value.
        JsonValue::Members& members = *into.members;
        if (members.empty() || members.rbegin()->first < name)
            members.emplace_hint(members.end(), std::move(name), std::move(value));
        else
            members[std::move(name)] = std::move(value);
    }

    bool open(JsonValue container)
    {
        if (m_open.size() >= static_cast<size_t>(JsonValue::MaxDepth)) {
            error = QStringLiteral("nesting deeper than %1 levels").arg(JsonValue::MaxDepth);
            return false;
        }
        // The container's node lives on in its parent (or as the root), so `opened` stays valid.
        JsonNode::Payload& payload = JsonNodeAccess::node(container)->payload;
        const Open opened{std::get_if<JsonValue::Items>(&payload), std::get_if<JsonValue::Members>(&payload)};
        add(std::move(container));
        m_open.push_back(opened);
        m_keys.emplace_back();
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        m_keys.pop_back();
        return true;
    }

    std::vector<Open> m_open;
    std::vector<QString> m_keys; // the pending member name of each open object
    const bool m_shareTexts;
    ShortTextCache<QString> m_names;
    ShortTextCache<JsonValue> m_strings;
    JsonValue m_null;
    JsonValue m_bool[2];
    std::array<JsonValue, 32> m_smallIntegers;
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
    TreeBuilder builder(utf8.size());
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
