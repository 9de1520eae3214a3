#pragma once

#include "json/JsonValue.h"

#include <variant>

// The shared node behind a JsonValue handle. Internal to the json layer. Only the payloads of objects
// and arrays ever change after a node is made; the parser relies on that when it lets equal scalars
// share one node.
struct JsonNode
{
    using Payload =
        std::variant<std::monostate, bool, qint64, double, QString, JsonValue::Items, JsonValue::Members>;

    Payload payload;

    JsonType type() const { return static_cast<JsonType>(payload.index()); }
};

// The node behind a handle, for the parser and the writers, which walk and build trees without
// going through the checks of the public interface.
struct JsonNodeAccess
{
    static const JsonNode* node(const JsonValue& value) { return value.FNode.get(); }
    static JsonNode* node(JsonValue& value) { return value.FNode.get(); }
};

// The number texts of both writers: integers in decimal; doubles in plain decimal notation (never an
// exponent) with the fewest digits that read back as the same double, and ".0" added to integral ones
// so that they stay doubles; non-finite as null. `out` has room for MaxNumberText characters; each
// gives the end of the text.
constexpr int MaxNumberText = 340;
char* WriteNumberText(char* out, qint64 value);
char* WriteNumberText(char* out, double value);

// The database form's string text (JsonEscaping::Ascii, quotes included) written at `out`, which
// has room for AsciiStringTextRoom(text.size()) characters; returns the end.
char* WriteAsciiStringText(char* out, QStringView text);
constexpr qsizetype AsciiStringTextRoom(qsizetype length)
{
    return 6 * length + 2;
}
