#pragma once

#include "json/JsonValue.h"

#include <variant>

// The shared node behind a JsonValue handle. Internal to the json layer.
struct JsonNode
{
    using Payload = std::variant<std::monostate, bool, qint64, double, QString, JsonValue::Items, JsonValue::Members>;

    Payload payload;

    JsonType type() const { return static_cast<JsonType>(payload.index()); }
};

// The number texts of both writers: integers in decimal; doubles in the shortest form that reads back
// as the same double, with ".0" added to integral ones so that they stay doubles; non-finite as null.
void AppendNumberText(QByteArray& out, qint64 value);
void AppendNumberText(QByteArray& out, double value);
