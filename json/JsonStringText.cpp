// The one JSON string escaper: the writers of the json layer and every layer above use it.

#include "json/JsonStringText.h"

#include "json/JsonNode.h"

namespace {

const char hexDigits[] = "0123456789abcdef";

// For each ASCII code: 0 when it stands as it is, 'u' when it is written as \u00XX, otherwise the
// letter that follows the backslash.
struct EscapeTable
{
    char code[128] = {};
    constexpr EscapeTable()
    {
        for (int c = 0; c < 32; ++c)
            code[c] = 'u';
        code[int('\b')] = 'b';
        code[int('\t')] = 't';
        code[int('\n')] = 'n';
        code[int('\f')] = 'f';
        code[int('\r')] = 'r';
        code[int('"')] = '"';
        code[int('\\')] = '\\';
        code[int('/')] = '/';
    }
};
constexpr EscapeTable escapes;

// The escape of `unit` (without the backslash) written at `out`; returns the end.
template <typename Char> Char* writeEscape(Char* out, char16_t unit, char code)
{
    *out++ = '\\';
    if (code != 'u') {
        *out++ = code;
        return out;
    }
    *out++ = 'u';
    *out++ = hexDigits[(unit >> 12) & 0xF];
    *out++ = hexDigits[(unit >> 8) & 0xF];
    *out++ = hexDigits[(unit >> 4) & 0xF];
    *out++ = hexDigits[unit & 0xF];
    return out;
}

} // namespace

char* WriteAsciiStringText(char* out, QStringView text)
{
    *out++ = '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const char code = unit < 128 ? escapes.code[unit] : 'u';
        if (code == 0)
            *out++ = char(unit);
        else
            out = writeEscape(out, unit, code);
    }
    *out++ = '"';
    return out;
}

QString JsonStringText(const QString& text, JsonEscaping escaping)
{
    QString out(AsciiStringTextRoom(text.size()), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* p = begin;
    *p++ = u'"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        char code = unit < 128 ? escapes.code[unit] : 'u';
        if (escaping == JsonEscaping::Readable && (unit >= 128 || unit == u'/'))
            code = 0;
        if (code == 0)
            *p++ = unit;
        else
            p = writeEscape(p, unit, code);
    }
    *p++ = u'"';
    out.truncate(p - begin);
    return out;
}
