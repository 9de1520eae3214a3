#pragma once

#include "json/JsonValue.h"

#include <QMetaType>
#include <Qt>

class QTreeWidgetItem;

// The node data of a tree-view node: one JSON value, held by reference, so that the node and
// whoever attached the value share it. Kept in column 0 of the item under TreeViewODataRole; it
// goes with the item when the item is deleted.
struct TTreeViewOData
{
    JsonValue JSON;
};

Q_DECLARE_METATYPE(TTreeViewOData)

// A role of its own, clear of the small offsets from Qt::UserRole that windows use for their data.
inline constexpr int TreeViewODataRole = Qt::UserRole + 0x4A53;

// Stores aValue as the node's data (shared, not copied); does nothing without a node.
void SetTreeViewOData(QTreeWidgetItem* aNode, const JsonValue& aValue);
// The node's data; none when there is no node or it has no data.
JsonValue GetTreeViewOData(const QTreeWidgetItem* aNode);
// Whether the node carries node data (which may itself be none).
bool HasTreeViewOData(const QTreeWidgetItem* aNode);
