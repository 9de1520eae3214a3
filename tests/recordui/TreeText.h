#pragma once

#include "binding/TTreeViewOData.h"

#include <QStringList>

#include "json/JsonValue.h"

#include <QTreeWidget>
#include <functional>

// A tree's shape as text: captions in order, a folder's children in parentheses ("F(a b) c"), "+"
// after an expanded folder's caption.
inline QString TreeText(const QTreeWidgetItem* level)
{
    QStringList parts;
    for (int i = 0; i < level->childCount(); ++i) {
        const QTreeWidgetItem* node = level->child(i);
        QString part = node->text(0);
        const bool folder = GetTreeViewOData(node).hasMember(QStringLiteral("IsFolder"));
        if (folder || node->childCount() > 0) {
            if (node->isExpanded())
                part += QLatin1Char('+');
            part += QLatin1Char('(') + TreeText(node) + QLatin1Char(')');
        }
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

inline QString TreeText(const QTreeWidget& tree)
{
    return TreeText(tree.invisibleRootItem());
}

// The node with that caption, anywhere in the tree; null when there is none.
inline QTreeWidgetItem* NodeByText(const QTreeWidget& tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The stored tree record (NeedIDs off: entries keep their "text") of a shape written as TreeText
// writes it; the names of the folders marked "+" are added to `expanded`.
inline JsonValue TreeRecordOf(const QString& shape, QStringList* expanded = nullptr)
{
    qsizetype pos = 0;
    const std::function<JsonValue()> level = [&]() {
        JsonValue entries = JsonValue::makeArray();
        while (pos < shape.size() && shape[pos] != QLatin1Char(')')) {
            if (shape[pos] == QLatin1Char(' ')) {
                ++pos;
                continue;
            }
            QString name;
            while (pos < shape.size() && shape[pos].isLetterOrNumber())
                name += shape[pos++];
            JsonValue entry = JsonValue::makeObject();
            entry.setMember(QStringLiteral("text"), JsonValue::makeString(name));
            if (pos < shape.size() && shape[pos] == QLatin1Char('+')) {
                ++pos;
                if (expanded)
                    *expanded << name;
            }
            if (pos < shape.size() && shape[pos] == QLatin1Char('(')) {
                ++pos;
                entry.setMember(QStringLiteral("child"), level());
                ++pos; // ')'
            }
            entries.append(entry);
        }
        return entries;
    };
    return level();
}
