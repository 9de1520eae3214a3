#pragma once

#include "json/JsonMembers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class JsonType
{
    Null,
    Boolean,
    Integer,
    Double,
    String,
    Array,
    Object
};

struct JsonNode;

// A JSON value with reference semantics: copying a JsonValue shares the node, so a member put into
// an object is that object's own value, and changes made through any handle show through all of
// them. deepCopy() gives an independent tree. A default-constructed JsonValue is "none" (no value at
// all), which is not the same as a JSON null.
class JsonValue final
{
public:
    // Object members in the plain ordinal (UTF-16 code unit) order of their names; the text form
    // writes them in this order. Member order carries no meaning.
    using Members = JsonMembers<JsonValue>;
    using Items = std::vector<JsonValue>;

    // Texts nested deeper than this are refused by the parser, so that nothing recurses without limit.
    static constexpr int MaxDepth = 512;

    JsonValue() = default;

    static JsonValue makeNull();
    static JsonValue makeBool(bool value);
    static JsonValue makeInt(qint64 value);
    static JsonValue makeDouble(double value);
    static JsonValue makeString(const QString& value);
    static JsonValue makeArray();
    static JsonValue makeObject();

    bool isNone() const { return !FNode; }
    explicit operator bool() const { return FNode != nullptr; }
    // The type of the value; a none value reports Null.
    JsonType type() const;
    bool isNull() const;
    bool isBool() const { return type() == JsonType::Boolean; }
    bool isInt() const { return type() == JsonType::Integer; }
    bool isDouble() const { return type() == JsonType::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == JsonType::String; }
    bool isArray() const { return type() == JsonType::Array; }
    bool isObject() const { return type() == JsonType::Object; }

    // Typed reading with conversions: a string is true when not empty, a number when not 0, null
    // false, an object or array true; a string gives its decimal value (0 when it is not one), a
    // double gives the nearest integer with halves to the even neighbour, a boolean 0 or 1; the
    // text of a non-string is its JSON text. A none value gives false, 0 and the empty text.
    bool asBool() const;
    qint64 asInt() const;
    double asDouble() const;
    QString asString() const;

    // Objects. Reading a missing member (or from a non-object) gives none.
    JsonValue member(const QString& name) const;
    bool hasMember(const QString& name) const;
    // Puts `value` under `name` (sharing it); does nothing on a non-object.
    void setMember(const QString& name, const JsonValue& value);
    // True when the member existed.
    bool removeMember(const QString& name);
    const Members& members() const;
    QStringList memberNames() const;

    // Dotted paths: "A.B.C" is member C of member B of member A. Reading gives none where any step is
    // missing; writing creates (or replaces by) objects on the way. An empty path is the value itself.
    JsonValue at(const QString& path) const;
    void setAt(const QString& path, const JsonValue& value);
    bool removeAt(const QString& path);

    // Arrays. item() outside the array gives none.
    qsizetype size() const;
    JsonValue item(qsizetype index) const;
    void append(const JsonValue& value);
    void setItem(qsizetype index, const JsonValue& value);
    void removeItem(qsizetype index);
    const Items& items() const;
    // Whether arrays and objects nest in it more than `levels` deep, itself the first level: what a
    // writer checks so as never to write a text its reader refuses (MaxDepth).
    bool nestsDeeperThan(int levels) const;

    // An independent tree with equal values.
    JsonValue deepCopy() const;
    // Same type (an integer and a double compare by value), same members or items, equal values.
    bool deepEquals(const JsonValue& other) const;
    // Both handles share one node. Meaningful for objects and arrays: scalars cannot be changed in
    // place, and equal scalars read from one text may share a node.
    bool isSameNode(const JsonValue& other) const { return FNode == other.FNode; }

    // Parses JSON text (UTF-8 bytes, or a QString). Gives none for text that is not JSON, is nested
    // deeper than MaxDepth, holds a number too large for a double or has anything after the value;
    // `error` then says why. A number too small for a double reads as zero.
    static JsonValue parse(const QByteArray& utf8, QString* error = nullptr);
    static JsonValue parse(const QString& text, QString* error = nullptr);

    // The database text form: indented by one blank per level, CR LF line breaks, plain ASCII with
    // escapes (\uXXXX in lower-case hex for every code unit outside 32..127), members in ordinal order.
    QByteArray toDbText() const;
    // Compact JSON text with the same escapes, as used when a value is read as text.
    QString toJsonText() const;

private:
    friend struct JsonNodeAccess;
    explicit JsonValue(std::shared_ptr<JsonNode> node) : FNode(std::move(node)) {}

    std::shared_ptr<JsonNode> FNode;
};
