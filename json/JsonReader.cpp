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
        if (FSlots.empty())
            return nullptr;
        for (size_t i = hash & (FSlots.size() - 1);; i = (i + 1) & (FSlots.size() - 1)) {
            const Slot& slot = FSlots[i];
            if (!slot.used)
                return nullptr;
            if (slot.hash == hash && slot.raw == raw)
                return &slot.made;
        }
    }

    void put(std::string_view raw, quint32 hash, const T& made)
    {
        if (FSlots.empty())
            FSlots.resize(16);
        if (2 * (FCount + 1) > FSlots.size()) {
            if (FSlots.size() >= MaxSlots)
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
        size_t i = hash & (FSlots.size() - 1);
        while (FSlots[i].used)
            i = (i + 1) & (FSlots.size() - 1);
        FSlots[i] = Slot{hash, true, std::move(raw), made};
        ++FCount;
    }

    void grow()
    {
        std::vector<Slot> old(2 * FSlots.size());
        old.swap(FSlots);
        FCount = 0;
        for (Slot& slot : old) {
            if (slot.used)
                insert(slot.hash, std::move(slot.raw), slot.made);
        }
    }

    std::vector<Slot> FSlots; // a power of two in size, at most half used
    size_t FCount = 0;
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
        : FBegin(begin), FPos(begin), FEnd(end), FShareTexts(shareTexts)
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
        if (FPos >= FEnd)
            error = QStringLiteral("%1 at the end of the text").arg(what);
        else
            error = QStringLiteral("%1 at offset %2").arg(what).arg(FPos - FBegin);
        return false;
    }
    bool fail(const char* what) { return fail(QLatin1String(what)); }

    void skipSpace()
    {
        while (FPos < FEnd && (*FPos == ' ' || *FPos == '\n' || *FPos == '\r' || *FPos == '\t'))
            ++FPos;
    }

    bool literal(std::string_view word)
    {
        if (size_t(FEnd - FPos) < word.size() || std::memcmp(FPos, word.data(), word.size()) != 0)
            return false;
        FPos += word.size();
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

    const char* const FBegin;
    const char* FPos;
    const char* const FEnd;
    const bool FShareTexts;
    std::vector<Open> FOpen;
    std::vector<QString> FKeys;   // the pending member name of each open object
    std::vector<char16_t> FUnits; // a string with escapes or non-ASCII characters, as it is decoded
    ShortTextCache<QString> FNames;
    ShortTextCache<JsonValue> FStrings;
    JsonValue FNull;
    JsonValue FBool[2];
    std::array<JsonValue, 32> FSmallIntegers;
};

JsonValue Parser::parse()
{
    if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0)
        FPos += 3; // a UTF-8 byte-order mark says nothing about the value
    JsonValue root;
    bool wantValue = true;
    const auto refuse = [this](const auto& what) {
        fail(what);
        return JsonValue();
    };
    for (;;) {
        skipSpace();
        if (wantValue) {
            if (FPos >= FEnd)
                return refuse("a value expected");
            const char c = *FPos;
            if (c == '{' || c == '[') {
                if (FOpen.size() >= size_t(JsonValue::MaxDepth))
                    return refuse(QStringLiteral("nesting deeper than %1 levels").arg(JsonValue::MaxDepth));
                ++FPos;
                JsonValue container = c == '{' ? JsonValue::makeObject() : JsonValue::makeArray();
                // The container's node lives on in its parent (or as the root), so `opened` stays valid.
                JsonNode::Payload& payload = JsonNodeAccess::node(container)->payload;
                const Open opened{std::get_if<JsonValue::Items>(&payload),
                                  std::get_if<JsonValue::Members>(&payload)};
                add(std::move(container), root);
                FOpen.push_back(opened);
                FKeys.emplace_back();
                skipSpace();
                if (FPos < FEnd && *FPos == (c == '{' ? '}' : ']')) {
                    ++FPos;
                    FOpen.pop_back();
                    FKeys.pop_back();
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
            if (FOpen.empty()) {
                if (FPos != FEnd)
                    return refuse("text after the value");
                return root;
            }
            const Open& top = FOpen.back();
            const char close = top.items ? ']' : '}';
            if (FPos < FEnd && *FPos == close) {
                ++FPos;
                FOpen.pop_back();
                FKeys.pop_back();
                continue;
            }
            if (FPos >= FEnd || *FPos != ',')
                return refuse(top.items ? "',' or ']' expected" : "',' or '}' expected");
            ++FPos;
            wantValue = true;
            if (top.items)
                continue;
            skipSpace();
        }

        // A member name and its colon; the value follows.
        if (FPos >= FEnd || *FPos != '"')
            return refuse("a member name expected");
        ++FPos;
        std::string_view raw;
        bool plain;
        if (!string(raw, plain))
            return {};
        QString& name = FKeys.back();
        if (FShareTexts && raw.size() <= ShortTextCache<QString>::MaxLength) {
            quint32 hash;
            if (const QString* known = FNames.find(raw, hash)) {
                name = *known;
            } else {
                name = text(raw, plain);
                FNames.put(raw, hash, name);
            }
        } else {
            name = text(raw, plain);
        }
        skipSpace();
        if (FPos >= FEnd || *FPos != ':')
            return refuse("':' expected");
        ++FPos;
        wantValue = true;
    }
}

bool Parser::add(JsonValue value, JsonValue& root)
{
    if (FOpen.empty()) {
        root = std::move(value);
        return true;
    }
    const Open& into = FOpen.back();
    if (into.items) {
        into.items->push_back(std::move(value));
        return true;
    }
    // Members mostly arrive in name order (the database text is written so): then they go at the end
    // without a search. A repeated name keeps the last value.
    JsonValue::Members& members = *into.members;
    QString& name = FKeys.back();
    if (members.empty() || members.rbegin()->first < name)
        members.append(std::move(name), std::move(value));
    else
        members[std::move(name)] = std::move(value);
    return true;
}

// Scalar nodes are never changed once made, so equal scalars of one text share a node.
bool Parser::scalar(JsonValue& value)
{
    switch (*FPos) {
    case '"': {
        ++FPos;
        std::string_view raw;
        bool plain;
        if (!string(raw, plain))
            return false;
        if (FShareTexts && raw.size() <= ShortTextCache<JsonValue>::MaxLength) {
            quint32 hash;
            if (const JsonValue* known = FStrings.find(raw, hash)) {
                value = *known;
            } else {
                value = JsonValue::makeString(text(raw, plain));
                FStrings.put(raw, hash, value);
            }
        } else {
            value = JsonValue::makeString(text(raw, plain));
        }
        return true;
    }
    case 't':
        if (!literal("true"))
            break;
        value = shared(FBool[1], [] { return JsonValue::makeBool(true); });
        return true;
    case 'f':
        if (!literal("false"))
            break;
        value = shared(FBool[0], [] { return JsonValue::makeBool(false); });
        return true;
    case 'n':
        if (!literal("null"))
            break;
        value = shared(FNull, [] { return JsonValue::makeNull(); });
        return true;
    default:
        if (*FPos == '-' || (*FPos >= '0' && *FPos <= '9'))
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
    const char* const start = FPos;
    const auto digits = [this] {
        const char* from = FPos;
        while (FPos < FEnd && *FPos >= '0' && *FPos <= '9')
            ++FPos;
        return FPos > from;
    };
    if (*FPos == '-')
        ++FPos;
    if (FPos < FEnd && *FPos == '0')
        ++FPos;
    else if (!digits())
        return fail("a digit expected");
    bool integral = true;
    if (FPos < FEnd && *FPos == '.') {
        ++FPos;
        integral = false;
        if (!digits())
            return fail("a digit expected");
    }
    if (FPos < FEnd && (*FPos == 'e' || *FPos == 'E')) {
        ++FPos;
        integral = false;
        if (FPos < FEnd && (*FPos == '+' || *FPos == '-'))
            ++FPos;
        if (!digits())
            return fail("a digit expected");
    }

    if (integral) {
        qint64 whole = 0;
        if (std::from_chars(start, FPos, whole).ec == std::errc()) {
            if (whole >= 0 && whole < qint64(FSmallIntegers.size()))
                value = shared(FSmallIntegers[size_t(whole)], [whole] { return JsonValue::makeInt(whole); });
            else
                value = JsonValue::makeInt(whole);
            return true;
        }
        // Beyond 64-bit integers: read as a double.
    }
    double real = 0;
    const std::from_chars_result read = std::from_chars(start, FPos, real);
    if (read.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero. Too large is refused: as infinity it would be
        // written back as null, and the number lost.
        if (aboveDoubleRange(std::string_view(start, size_t(FPos - start)))) {
            FPos = start;
            return fail("a number too large for a double");
        }
        real = *start == '-' ? -0.0 : 0.0;
    } else if (read.ec != std::errc() || read.ptr != FPos) {
        FPos = start;
        return fail("not a number");
    }
    value = JsonValue::makeDouble(real);
    return true;
}

// Reads the string whose opening quote has been read: `raw` is its text between the quotes as
// written; a string that is not plain ASCII without escapes is decoded into FUnits on the way.
bool Parser::string(std::string_view& raw, bool& plain)
{
    const char* const start = FPos;
    while (FPos < FEnd && !stringBytes.special[static_cast<unsigned char>(*FPos)])
        ++FPos;
    plain = FPos < FEnd && *FPos == '"';
    if (plain) {
        raw = std::string_view(start, size_t(FPos - start));
        ++FPos;
        return true;
    }
    FUnits.assign(start, FPos); // printable ASCII so far
    if (!escaped())
        return false;
    raw = std::string_view(start, size_t(FPos - 1 - start));
    return true;
}

// The text of the string read last.
QString Parser::text(std::string_view raw, bool plain) const
{
    if (plain)
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return QString(reinterpret_cast<const QChar*>(FUnits.data()), qsizetype(FUnits.size()));
}

// The rest of a string that holds escapes or characters outside ASCII, decoded into UTF-16 units.
bool Parser::escaped()
{
    for (;;) {
        if (FPos >= FEnd)
            return fail("unterminated string");
        const unsigned char lead = static_cast<unsigned char>(*FPos);
        if (lead == '"') {
            ++FPos;
            break;
        }
        if (lead < 0x20)
            return fail("control character in a string");
        if (lead == '\\') {
            if (FEnd - FPos < 2)
                return fail("unterminated string");
            char16_t unit;
            switch (FPos[1]) {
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
                    const int digit = FPos + i < FEnd ? hexValue(FPos[i]) : -1;
                    if (digit < 0)
                        return fail("four hexadecimal digits expected after \\u");
                    code = code * 16 + digit;
                }
                FUnits.push_back(char16_t(code));
                FPos += 6;
                continue;
            }
            default:
                return fail("unknown escape");
            }
            FUnits.push_back(unit);
            FPos += 2;
            continue;
        }
        if (lead < 0x80) {
            FUnits.push_back(lead);
            ++FPos;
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
        if (FEnd - FPos <= trailing)
            return fail("invalid UTF-8");
        for (int i = 1; i <= trailing; ++i) {
            const unsigned char next = static_cast<unsigned char>(FPos[i]);
            if ((next & 0xC0) != 0x80)
                return fail("invalid UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("invalid UTF-8");
        if (code >= 0x10000) {
            FUnits.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            FUnits.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            FUnits.push_back(char16_t(code));
        }
        FPos += trailing + 1;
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
