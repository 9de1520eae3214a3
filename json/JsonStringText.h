#pragma once

#include <QString>

// How much a JSON string text escapes. Ascii: plain ASCII, as the database form writes it (\uXXXX
// in lower-case hex for every code unit outside 32..127, and "\/"). Readable: only what JSON needs
// (quote, backslash, control characters), so that letters outside ASCII stand as they are.
enum class JsonEscaping
{
    Ascii,
    Readable
};

// `text` as a JSON string, quotes included.
QString JsonStringText(const QString& text, JsonEscaping escaping);
