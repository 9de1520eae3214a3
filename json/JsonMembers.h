#pragma once

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

// The members of a JSON object: name and value pairs in one contiguous vector, kept in the plain
// ordinal (UTF-16 code unit) order of the names, each name once. Half the memory of a tree of
// nodes, and a parsed or copied object, whose names arrive in order, is built by appending. Adding
// a name in the middle moves the later members; removing one does too. Changing the members
// invalidates iterators and references into them.
template <typename Value> class JsonMembers
{
public:
    using value_type = std::pair<QString, Value>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using const_reverse_iterator = typename std::vector<value_type>::const_reverse_iterator;

    const_iterator begin() const { return FMembers.begin(); }
    const_iterator end() const { return FMembers.end(); }
    const_reverse_iterator rbegin() const { return FMembers.rbegin(); }
    size_t size() const { return FMembers.size(); }
    bool empty() const { return FMembers.empty(); }
    void reserve(size_t count) { FMembers.reserve(count); }

    const_iterator find(const QString& name) const
    {
        const auto it = lowerBound(name);
        return it != FMembers.end() && it->first == name ? const_iterator(it) : end();
    }
    size_t count(const QString& name) const { return find(name) == end() ? 0 : 1; }

    // The value under `name`, added as a default value when there is none.
    Value& operator[](const QString& name)
    {
        auto it = lowerBound(name);
        if (it == FMembers.end() || it->first != name)
            it = FMembers.emplace(it, name, Value());
        return it->second;
    }
    // Adds a member whose name comes after every name present, as in a text written in name order.
    void append(QString name, Value value) { FMembers.emplace_back(std::move(name), std::move(value)); }
    size_t erase(const QString& name)
    {
        const auto it = lowerBound(name);
        if (it == FMembers.end() || it->first != name)
            return 0;
        FMembers.erase(it);
        return 1;
    }

private:
    typename std::vector<value_type>::iterator lowerBound(const QString& name) const
    {
        auto& members = const_cast<std::vector<value_type>&>(FMembers);
        return std::lower_bound(
            members.begin(), members.end(), name,
            [](const value_type& member, const QString& key) { return member.first < key; });
    }

    std::vector<value_type> FMembers;
};
