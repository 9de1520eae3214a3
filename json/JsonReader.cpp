// Parsing JSON text into JsonValue nodes: one pass over the whole text in memory, iterative (an
// explicit stack of open containers), so only the depth check below bounds the tree and nothing
// recurses on the text.
//
// Strings become UTF-16 as they are written: a \u escape stands for one UTF-16 code unit, so an
// escaped surrogate without its partner is kept as that unit. The database writer writes every code
// unit outside ASCII that way, and whatever it writes reads back as the same text.

#include "json/JsonNode.h"
#include "json/JsonValue.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// What was made of short texts, by their bytes in the JSON text, so that texts which come again and
// again (member names, values such as "16:9") are converted and allocated once. An open-addressing
// table that grows from a small start and stops taking new texts when it is full: the texts seen
// first (the names of a record's members among them) stay, and a document of unique texts cannot
// grow it without end.
template <typename T> class ShortTextCache
{
public:
    static constexpr size_t MaxLength = 32;

    // The cached value for `raw`, or none; `hash` is for put().
    const T* find(std::string_view raw, quint32& hash) const
    {
        hash = 2166136261u;
        for (const char c : raw)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        if (m_slots.empty())
            return nullptr;
        for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.hash == hash && slot.raw == raw)
                return &slot.made;
        }
    }

    void put(std::string_view raw, quint32 hash, const T& made)
    {
        if (m_slots.empty())
            m_slots.resize(16);
        if (2 * (m_count + 1) > m_slots.size()) {
            if (m_slots.size() >= MaxSlots)
                return;
            grow();
        }
        insert(hash, std::string(raw), made);
    }

private:
    static constexpr size_t MaxSlots = 2048;

    struct Slot
    {
        quint32 hash = 0;
        bool used = false;
        std::string raw;
        T made;
    };

    void insert(quint32 hash, std::string raw, const T& made)
    {
        size_t i = hash & (m_slots.size() - 1);
        while (m_slots[i].used)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = Slot{hash, true, std::move(raw), made};
        ++m_count;
    }

    void grow()
    {
        std::vector<Slot> old(2 * m_slots.size());
        old.swap(m_slots);
        m_count = 0;
        for (Slot& slot : old) {
            if (slot.used)
                insert(slot.hash, std::move(slot.raw), slot.made);
        }
    }

    std::vector<Slot> m_slots; // a power of two in size, at most half used
    size_t m_count = 0;
};

// For each byte inside a string: 0 when it stands for itself (printable ASCII), 1 otherwise (the
// closing quote, a backslash, a control character, or a byte of a longer UTF-8 sequence).
struct StringByteTable
{
    bool special[256] = {};
    constexpr StringByteTable()
    {
        for (int c = 0; c < 256; ++c)
            special[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    }
};
constexpr StringByteTable stringBytes;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class Parser
{
public:
    Parser(const char* begin, const char* end, bool shareTexts)
        : m_begin(begin), m_p(begin), m_end(end), m_shareTexts(shareTexts)
    {
    }

    JsonValue parse();
    QString error;

private:
    // An open container: exactly one of the two is set.
    struct Open
    {
        JsonValue::Items* items;
        JsonValue::Members* members;
    };

    // Records why the text is refused; always false.
    bool fail(const QString& what)
    {
        if (m_p >= m_end)
            error = QStringLiteral("%1 at the end of the text").arg(what);
        else
            error = QStringLiteral("%1 at offset %2").arg(what).arg(m_p - m_begin);
        return false;
    }
    bool fail(const char* what) { return fail(QLatin1String(what)); }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    bool scalar(JsonValue& value);
    bool number(JsonValue& value);
    bool string(std::string_view& raw, bool& plain);
    bool escaped();
    QString text(std::string_view raw, bool plain) const;
    bool add(JsonValue value, JsonValue& root);

    template <typename Make> static const JsonValue& shared(JsonValue& slot, Make make)
    {
        if (slot.isNone())
            slot = make();
        return slot;
    }

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    const bool m_shareTexts;
    std::vector<Open> m_open;
    std::vector<QString> m_keys;   // the pending member name of each open object
    std::vector<char16_t> m_units; // a string with escapes or non-ASCII characters, as it is decoded
    ShortTextCache<QString> m_names;
    ShortTextCache<JsonValue> m_strings;
    JsonValue m_null;
    JsonValue m_bool[2];
    std::array<JsonValue, 32> m_smallIntegers;
};

JsonValue Parser::parse()
{
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3; // a UTF-8 byte-order mark says nothing about the value
    JsonValue root;
    bool wantValue = true;
    const auto refuse = [this](const auto& what) {
        fail(what);
        return JsonValue();
    };
    for (;;) {
        skipSpace();
        if (wantValue) {
            if (m_p >= m_end)
                return refuse("a value expected");
            const char c = *m_p;
            if (c == '{' || c == '[') {
                if (m_open.size() >= size_t(JsonValue::MaxDepth))
                    return refuse(QStringLiteral("nesting deeper than %1 levels").arg(JsonValue::MaxDepth));
                ++m_p;
                JsonValue container = c == '{' ? JsonValue::makeObject() : JsonValue::makeArray();
                // The container's node lives on in its parent (or as the root), so `opened` stays valid.
                JsonNode::Payload& payload = JsonNodeAccess::node(container)->payload;
                const Open opened{std::get_if<JsonValue::Items>(&payload),
                                  std::get_if<JsonValue::Members>(&payload)};
                add(std::move(container), root);
                m_open.push_back(opened);
                m_keys.emplace_back();
                skipSpace();
                if (m_p < m_end && *m_p == (c == '{' ? '}' : ']')) {
                    ++m_p;
                    m_open.pop_back();
                    m_keys.pop_back();
                    wantValue = false;
                    continue;
                }
                if (c == '[')
                    continue; // the first item
            } else {
                JsonValue value;
                if (!scalar(value))
                    return {};
                add(std::move(value), root);
                wantValue = false;
                continue;
            }
        } else {
            if (m_open.empty()) {
                if (m_p != m_end)
                    return refuse("text after the value");
                return root;
            }
            const Open& top = m_open.back();
            const char close = top.items ? ']' : '}';
            if (m_p < m_end && *m_p == close) {
                ++m_p;
                m_open.pop_back();
                m_keys.pop_back();
                continue;
            }
            if (m_p >= m_end || *m_p != ',')
                return refuse(top.items ? "',' or ']' expected" : "',' or '}' expected");
            ++m_p;
            wantValue = true;
            if (top.items)
                continue;
            skipSpace();
        }

        // A member name and its colon; the value follows.
        if (m_p >= m_end || *m_p != '"')
            return refuse("a member name expected");
        ++m_p;
        std::string_view raw;
        bool plain;
        if (!string(raw, plain))
            return {};
        QString& name = m_keys.back();
        if (m_shareTexts && raw.size() <= ShortTextCache<QString>::MaxLength) {
            quint32 hash;
            if (const QString* known = m_names.find(raw, hash)) {
                name = *known;
            } else {
                name = text(raw, plain);
                m_names.put(raw, hash, name);
            }
        } else {
            name = text(raw, plain);
        }
        skipSpace();
        if (m_p >= m_end || *m_p != ':')
            return refuse("':' expected");
        ++m_p;
        wantValue = true;
    }
}

bool Parser::add(JsonValue value, JsonValue& root)
{
    if (m_open.empty()) {
        root = std::move(value);
        return true;
    }
    const Open& into = m_open.back();
    if (into.items) {
        into.items->push_back(std::move(value));
        return true;
    }
    // Members mostly arrive in name order (the database text is written so): then they go at the end
    // without a search. A repeated name keeps the last value.
    JsonValue::Members& members = *into.members;
    QString& name = m_keys.back();
    if (members.empty() || members.rbegin()->first < name)
        members.append(std::move(name), std::move(value));
    else
        members[std::move(name)] = std::move(value);
    return true;
}

// Scalar nodes are never changed once made, so equal scalars of one text share a node.
bool Parser::scalar(JsonValue& value)
{
    switch (*m_p) {
    case '"': {
        ++m_p;
        std::string_view raw;
        bool plain;
        if (!string(raw, plain))
            return false;
        if (m_shareTexts && raw.size() <= ShortTextCache<JsonValue>::MaxLength) {
            quint32 hash;
            if (const JsonValue* known = m_strings.find(raw, hash)) {
                value = *known;
            } else {
                value = JsonValue::makeString(text(raw, plain));
                m_strings.put(raw, hash, value);
            }
        } else {
            value = JsonValue::makeString(text(raw, plain));
        }
        return true;
    }
    case 't':
        if (!literal("true"))
            break;
        value = shared(m_bool[1], [] { return JsonValue::makeBool(true); });
        return true;
    case 'f':
        if (!literal("false"))
            break;
        value = shared(m_bool[0], [] { return JsonValue::makeBool(false); });
        return true;
    case 'n':
        if (!literal("null"))
            break;
        value = shared(m_null, [] { return JsonValue::makeNull(); });
        return true;
    default:
        if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
            return number(value);
        break;
    }
    return fail("a value expected");
}

// Whether a number text that no double holds is too large rather than too small: the place of its
// first significant digit, shifted by its exponent, is above the units (such a number is at least 1,
// while every number too small for a double is far below it).
bool aboveDoubleRange(std::string_view text)
{
    size_t i = text.front() == '-' ? 1 : 0;
    const auto isDigit = [&text](size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    qint64 place = 0; // the number lies between 10 to the power place - 1 and 10 to the power place
    bool significant = false;
    for (; isDigit(i); ++i) {
        significant = significant || text[i] != '0';
        if (significant)
            ++place;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; isDigit(i); ++i) {
            if (!significant && text[i] == '0')
                --place;
            significant = significant || text[i] != '0';
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        qint64 exponent = 0;
        for (; isDigit(i); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text[i] - '0'), qint64(1) << 40);
        place += negative ? -exponent : exponent;
    }
    return place > 0;
}

bool Parser::number(JsonValue& value)
{
    const char* const start = m_p;
    const auto digits = [this] {
        const char* from = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > from;
    };
    if (*m_p == '-')
        ++m_p;
    if (m_p < m_end && *m_p == '0')
        ++m_p;
    else if (!digits())
        return fail("a digit expected");
    bool integral = true;
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        integral = false;
        if (!digits())
            return fail("a digit expected");
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        integral = false;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (!digits())
            return fail("a digit expected");
    }

    if (integral) {
        qint64 whole = 0;
        if (std::from_chars(start, m_p, whole).ec == std::errc()) {
            if (whole >= 0 && whole < qint64(m_smallIntegers.size()))
                value = shared(m_smallIntegers[size_t(whole)], [whole] { return JsonValue::makeInt(whole); });
            else
                value = JsonValue::makeInt(whole);
            return true;
        }
        // Beyond 64-bit integers: read as a double.
    }
    double real = 0;
    const std::from_chars_result read = std::from_chars(start, m_p, real);
    if (read.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero. Too large is refused: as infinity it would be
        // written back as null, and the number lost.
        if (aboveDoubleRange(std::string_view(start, size_t(m_p - start)))) {
            m_p = start;
            return fail("a number too large for a double");
        }
        real = *start == '-' ? -0.0 : 0.0;
    } else if (read.ec != std::errc() || read.ptr != m_p) {
        m_p = start;
        return fail("not a number");
    }
    value = JsonValue::makeDouble(real);
    return true;
}

// Reads the string whose opening quote has been read: `raw` is its text between the quotes as
// written; a string that is not plain ASCII without escapes is decoded into m_units on the way.
bool Parser::string(std::string_view& raw, bool& plain)
{
    const char* const start = m_p;
    while (m_p < m_end && !stringBytes.special[static_cast<unsigned char>(*m_p)])
        ++m_p;
    plain = m_p < m_end && *m_p == '"';
    if (plain) {
        raw = std::string_view(start, size_t(m_p - start));
        ++m_p;
        return true;
    }
    m_units.assign(start, m_p); // printable ASCII so far
    if (!escaped())
        return false;
    raw = std::string_view(start, size_t(m_p - 1 - start));
    return true;
}

// The text of the string read last.
QString Parser::text(std::string_view raw, bool plain) const
{
    if (plain)
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return QString(reinterpret_cast<const QChar*>(m_units.data()), qsizetype(m_units.size()));
}

// The rest of a string that holds escapes or characters outside ASCII, decoded into UTF-16 units.
bool Parser::escaped()
{
    for (;;) {
        if (m_p >= m_end)
            return fail("unterminated string");
        const unsigned char lead = static_cast<unsigned char>(*m_p);
        if (lead == '"') {
            ++m_p;
            break;
        }
        if (lead < 0x20)
            return fail("control character in a string");
        if (lead == '\\') {
            if (m_end - m_p < 2)
                return fail("unterminated string");
            char16_t unit;
            switch (m_p[1]) {
            case '"':
                unit = u'"';
                break;
            case '\\':
                unit = u'\\';
                break;
            case '/':
                unit = u'/';
                break;
            case 'b':
                unit = u'\b';
                break;
            case 'f':
                unit = u'\f';
                break;
            case 'n':
                unit = u'\n';
                break;
            case 'r':
                unit = u'\r';
                break;
            case 't':
                unit = u'\t';
                break;
            case 'u': {
                int code = 0;
                for (int i = 2; i < 6; ++i) {
                    const int digit = m_p + i < m_end ? hexValue(m_p[i]) : -1;
                    if (digit < 0)
                        return fail("four hexadecimal digits expected after \\u");
                    code = code * 16 + digit;
                }
                m_units.push_back(char16_t(code));
                m_p += 6;
                continue;
            }
            default:
                return fail("unknown escape");
            }
            m_units.push_back(unit);
            m_p += 2;
            continue;
        }
        if (lead < 0x80) {
            m_units.push_back(lead);
            ++m_p;
            continue;
        }
        // A UTF-8 sequence: the shortest form of a character outside the surrogates, or nothing.
        int trailing;
        char32_t code;
        char32_t smallest;
        if ((lead & 0xE0) == 0xC0)
            trailing = 1, code = lead & 0x1F, smallest = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            trailing = 2, code = lead & 0x0F, smallest = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            trailing = 3, code = lead & 0x07, smallest = 0x10000;
        else
            return fail("invalid UTF-8");
        if (m_end - m_p <= trailing)
            return fail("invalid UTF-8");
        for (int i = 1; i <= trailing; ++i) {
            const unsigned char next = static_cast<unsigned char>(m_p[i]);
            if ((next & 0xC0) != 0x80)
                return fail("invalid UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("invalid UTF-8");
        if (code >= 0x10000) {
            m_units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            m_units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            m_units.push_back(char16_t(code));
        }
        m_p += trailing + 1;
    }
    return true;
}

} // namespace

JsonValue JsonValue::parse(const QByteArray& utf8, QString* error)
{
    // Sharing texts pays off only where many records repeat the same names.
    Parser parser(utf8.constData(), utf8.constData() + utf8.size(), utf8.size() > 16 * 1024);
    JsonValue value = parser.parse();
    if (value.isNone() && error)
        *error = parser.error;
    return value;
}

JsonValue JsonValue::parse(const QString& text, QString* error)
{
    return parse(text.toUtf8(), error);
}
