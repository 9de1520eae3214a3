/*
 * Stores a JSON value in column 0 of a tree item, wrapped in a QVariant, and reads it back.
 */
#include "binding/TTreeViewOData.h"

#include <QTreeWidgetItem>

void SetTreeViewOData(QTreeWidgetItem* aNode, const JsonValue& aValue)
{
    if (aNode)
        aNode->setData(0, TreeViewODataRole, QVariant::fromValue(TTreeViewOData{aValue}));
}

JsonValue GetTreeViewOData(const QTreeWidgetItem* aNode)
{
    if (!HasTreeViewOData(aNode))
        return {};
    return aNode->data(0, TreeViewODataRole).value<TTreeViewOData>().JSON;
}

bool HasTreeViewOData(const QTreeWidgetItem* aNode)
{
    // An unset role gives an invalid QVariant, which converts to nothing, so the result is false.
    return aNode && aNode->data(0, TreeViewODataRole).canConvert<TTreeViewOData>();
}
