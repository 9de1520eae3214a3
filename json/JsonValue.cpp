/*
 * Reads, changes, copies and compares JSON trees through handles that share their nodes. The make
 * functions create a node; each accessor then looks at the node's type before it touches the
 * payload, so a wrong type gives a neutral result instead of an exception from std::get. Path
 * functions walk down by taking one handle after another, and because a handle shares its node, a
 * write at the end of the walk is seen from the root. Copying and comparing recurse over the same
 * containers that members() and items() expose.
 */
#include "json/JsonValue.h"

#include "json/JsonNode.h"

#include <cmath>
#include <limits>

namespace {

// One empty container that lives as long as the program, so that members() can return a reference
// even when there is no object behind the handle.
const JsonValue::Members& emptyMembers()
{
    static const JsonValue::Members members;
    return members;
}

const JsonValue::Items& emptyItems()
{
    static const JsonValue::Items items;
    return items;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN gives 0, and values outside
// the qint64 range are clamped to its ends.
qint64 roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    // The constant is 2^63 as a double. The largest qint64, 2^63 - 1, has no exact double, so the
    // test must be >= : casting 2^63 itself would be undefined behaviour.
    if (rounded >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

} // namespace

JsonValue JsonValue::makeNull()
{
    return JsonValue(std::make_shared<JsonNode>());
}

JsonValue JsonValue::makeBool(bool value)
{
    return JsonValue(std::make_shared<JsonNode>(JsonNode{value}));
}

JsonValue JsonValue::makeInt(qint64 value)
{
    return JsonValue(std::make_shared<JsonNode>(JsonNode{value}));
}

JsonValue JsonValue::makeDouble(double value)
{
    return JsonValue(std::make_shared<JsonNode>(JsonNode{value}));
}

JsonValue JsonValue::makeString(const QString& value)
{
    return JsonValue(std::make_shared<JsonNode>(JsonNode{value}));
}

JsonValue JsonValue::makeArray()
{
    return JsonValue(std::make_shared<JsonNode>(JsonNode{Items{}}));
}

JsonValue JsonValue::makeObject()
{
    return JsonValue(std::make_shared<JsonNode>(JsonNode{Members{}}));
}

JsonType JsonValue::type() const
{
    return FNode ? FNode->type() : JsonType::Null;
}

// Unlike type(), this tells a JSON null from none: for none, type() reports Null but isNull() is
// false.
bool JsonValue::isNull() const
{
    return FNode && FNode->type() == JsonType::Null;
}

bool JsonValue::asBool() const
{
    if (!FNode)
        return false;
    switch (type()) {
    case JsonType::Null:
        return false;
    case JsonType::Boolean:
        return std::get<bool>(FNode->payload);
    case JsonType::Integer:
        return std::get<qint64>(FNode->payload) != 0;
    case JsonType::Double:
        return std::get<double>(FNode->payload) != 0.0;
    case JsonType::String:
        return !std::get<QString>(FNode->payload).isEmpty();
    case JsonType::Array:
    case JsonType::Object:
        return true;
    }
    return false;
}

qint64 JsonValue::asInt() const
{
    if (!FNode)
        return 0;
    switch (type()) {
    case JsonType::Boolean:
        return std::get<bool>(FNode->payload) ? 1 : 0;
    case JsonType::Integer:
        return std::get<qint64>(FNode->payload);
    case JsonType::Double:
        return roundHalfEven(std::get<double>(FNode->payload));
    case JsonType::String: {
        bool ok = false;
        // The whole text must be an integer in range: "12" gives 12, while "1.5" fails and gives
        // 0, although asDouble() reads it as 1.5.
        const qint64 value = std::get<QString>(FNode->payload).toLongLong(&ok, 10);
        return ok ? value : 0;
    }
    default:
        return 0;
    }
}

double JsonValue::asDouble() const
{
    if (!FNode)
        return 0.0;
    switch (type()) {
    case JsonType::Boolean:
        return std::get<bool>(FNode->payload) ? 1.0 : 0.0;
    case JsonType::Integer:
        // Integers beyond 2^53 can lose their last digits here: 9007199254740993 becomes
        // 9007199254740992.
        return static_cast<double>(std::get<qint64>(FNode->payload));
    case JsonType::Double:
        return std::get<double>(FNode->payload);
    case JsonType::String: {
        bool ok = false;
        const double value = std::get<QString>(FNode->payload).toDouble(&ok);
        return ok ? value : 0.0;
    }
    default:
        return 0.0;
    }
}

// A string comes back raw, without quotes or escapes. A JSON null gives the text "null", whereas
// none gives an empty string.
QString JsonValue::asString() const
{
    if (!FNode)
        return {};
    if (type() == JsonType::String)
        return std::get<QString>(FNode->payload);
    return toJsonText();
}

JsonValue JsonValue::member(const QString& name) const
{
    if (!isObject())
        return {};
    const Members& members = std::get<Members>(FNode->payload);
    const auto it = members.find(name);
    return it == members.end() ? JsonValue() : it->second;
}

bool JsonValue::hasMember(const QString& name) const
{
    return isObject() && std::get<Members>(FNode->payload).count(name) > 0;
}

void JsonValue::setMember(const QString& name, const JsonValue& value)
{
    if (isObject())
        std::get<Members>(FNode->payload)[name] = value;
}

bool JsonValue::removeMember(const QString& name)
{
    return isObject() && std::get<Members>(FNode->payload).erase(name) > 0;
}

// The reference points into the node, so it is valid only while some handle keeps that node alive.
const JsonValue::Members& JsonValue::members() const
{
    return isObject() ? std::get<Members>(FNode->payload) : emptyMembers();
}

QStringList JsonValue::memberNames() const
{
    QStringList names;
    for (const auto& [name, value] : members())
        names.append(name);
    return names;
}

JsonValue JsonValue::at(const QString& path) const
{
    if (path.isEmpty())
        return *this;
    JsonValue current = *this;
    for (const QString& name : path.split(u'.')) {
        current = current.member(name);
        // Nothing can be found below a missing step. A scalar in mid-path ends here too, since
        // member() gives none for it.
        if (current.isNone())
            break;
    }
    return current;
}

// With {"A": 5} and the path "A.B.C", the 5 is replaced by an object, B is created inside it and C
// is set in B. A handle that is not an object is left alone, as is an empty path.
void JsonValue::setAt(const QString& path, const JsonValue& value)
{
    if (!isObject() || path.isEmpty())
        return;
    const QStringList names = path.split(u'.');
    JsonValue current = *this;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        JsonValue next = current.member(names.at(i));
        if (!next.isObject()) {
            next = makeObject();
            // The new object is linked while still empty; what is added to it later shows in the
            // tree because both handles share the node.
            current.setMember(names.at(i), next);
        }
        // This only points the local handle at the next node; no node is changed by it.
        current = next;
    }
    current.setMember(names.last(), value);
}

bool JsonValue::removeAt(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return removeMember(path);
    // "A.B.C" becomes the removal of C from the object at "A.B". If that parent is missing, at()
    // gives none and the result is false.
    return at(path.left(dot)).removeMember(path.mid(dot + 1));
}

qsizetype JsonValue::size() const
{
    if (isArray())
        return static_cast<qsizetype>(std::get<Items>(FNode->payload).size());
    if (isObject())
        return static_cast<qsizetype>(std::get<Members>(FNode->payload).size());
    return 0;
}

JsonValue JsonValue::item(qsizetype index) const
{
    // A non-array yields the empty list, so the range check below covers that case as well.
    const Items& all = items();
    if (index < 0 || index >= static_cast<qsizetype>(all.size()))
        return {};
    return all[static_cast<size_t>(index)];
}

void JsonValue::append(const JsonValue& value)
{
    if (isArray())
        std::get<Items>(FNode->payload).push_back(value);
}

void JsonValue::setItem(qsizetype index, const JsonValue& value)
{
    if (!isArray())
        return;
    Items& all = std::get<Items>(FNode->payload);
    if (index >= 0 && index < static_cast<qsizetype>(all.size()))
        all[static_cast<size_t>(index)] = value;
}

// Later items move down by one, so a loop that removes several by index should run from the end.
void JsonValue::removeItem(qsizetype index)
{
    if (!isArray())
        return;
    Items& all = std::get<Items>(FNode->payload);
    if (index >= 0 && index < static_cast<qsizetype>(all.size()))
        all.erase(all.begin() + index);
}

const JsonValue::Items& JsonValue::items() const
{
    return isArray() ? std::get<Items>(FNode->payload) : emptyItems();
}

// Sharing inside the tree is not kept: a node reachable by two routes becomes two separate copies.
JsonValue JsonValue::deepCopy() const
{
    if (!FNode)
        return {};
    switch (type()) {
    case JsonType::Array: {
        JsonValue copy = makeArray();
        Items& target = std::get<Items>(copy.FNode->payload);
        target.reserve(items().size());
        for (const JsonValue& item : items())
            target.push_back(item.deepCopy());
        return copy;
    }
    case JsonType::Object: {
        JsonValue copy = makeObject();
        Members& target = std::get<Members>(copy.FNode->payload);
        target.reserve(members().size());
        for (const auto& [name, value] : members())
            target.append(name, value.deepCopy());
        return copy;
    }
    default:
        // Null and scalar payloads hold no child handles, so copying the node is already a full
        // copy.
        return JsonValue(std::make_shared<JsonNode>(*FNode));
    }
}

bool JsonValue::deepEquals(const JsonValue& other) const
{
    // Also covers two none values. After the next test, none differs from everything else, JSON
    // null included.
    if (FNode == other.FNode)
        return true;
    if (!FNode || !other.FNode)
        return false;
    // Numbers come before the type test so that 1 equals 1.0. Two integers are compared as qint64,
    // because as doubles neighbours above 2^53 could look equal.
    if (isNumber() && other.isNumber()) {
        if (isInt() && other.isInt())
            return asInt() == other.asInt();
        return asDouble() == other.asDouble();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case JsonType::Null:
        return true;
    case JsonType::Boolean:
        return asBool() == other.asBool();
    case JsonType::String:
        return std::get<QString>(FNode->payload) == std::get<QString>(other.FNode->payload);
    case JsonType::Array: {
        const Items& a = items();
        const Items& b = other.items();
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i].deepEquals(b[i]))
                return false;
        }
        return true;
    }
    case JsonType::Object: {
        const Members& a = members();
        const Members& b = other.members();
        if (a.size() != b.size())
            return false;
        // Both sides run in name order, so equal objects match pair by pair; the equal sizes
        // checked above let one end test serve both iterators.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia->first != ib->first || !ia->second.deepEquals(ib->second))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// Each container uses up one level, even an empty one. [[1]] with levels 1 is true: the inner
// array is reached with 0 left. With levels 2 it is false. The recursion stops once the levels are
// used up, so the check itself stays shallow on a very deep tree.
bool JsonValue::nestsDeeperThan(int levels) const
{
    if (!isArray() && !isObject())
        return false;
    if (levels <= 0)
        return true;
    if (isArray()) {
        for (const JsonValue& item : items()) {
            if (item.nestsDeeperThan(levels - 1))
                return true;
        }
        return false;
    }
    for (const auto& [key, value] : members()) {
        if (value.nestsDeeperThan(levels - 1))
            return true;
    }
    return false;
}
