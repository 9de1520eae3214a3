/*
 * Converts between a tree widget's items and a JSON array of nested node objects. Both directions
 * recurse depth first and use the item's node data to carry members other than the caption and
 * children, so these survive a load followed by a save.
 */
#include "binding/TreeViewValue.h"

#include "binding/TTreeViewOData.h"

#include <QTreeWidget>

namespace {

const QString TextKey = QStringLiteral("text");
const QString ChildKey = QStringLiteral("child");
const QString IsFolderKey = QStringLiteral("IsFolder");

JsonValue NodeObject(const QTreeWidgetItem* node)
{
    JsonValue object = JsonValue::makeObject();
    const JsonValue data = GetTreeViewOData(node);
    for (const auto& [name, value] : data.members()) {
        // IsFolder is internal to the node data and reaches the output only as an empty "child"
        // array.
        if (name != IsFolderKey)
            object.setMember(name, value.deepCopy());
    }
    // Set after the data members, so the caption replaces a data member named "text".
    object.setMember(TextKey, JsonValue::makeString(node->text(0)));
    if (node->childCount() > 0) {
        JsonValue children = JsonValue::makeArray();
        for (int i = 0; i < node->childCount(); ++i)
            children.append(NodeObject(node->child(i)));
        object.setMember(ChildKey, children);
    } else if (data.hasMember(IsFolderKey)) {
        object.setMember(ChildKey, JsonValue::makeArray());
    }
    return object;
}

QTreeWidgetItem* NewNode(const JsonValue& element)
{
    JsonValue data = JsonValue::makeObject();
    for (const auto& [name, value] : element.members()) {
        if (name != TextKey && name != ChildKey)
            data.setMember(name, value);
    }
    // Remembers that "child" was present even if empty: {"text":"A","child":[]} loads with
    // IsFolder set and is saved with "child":[] again.
    if (element.hasMember(ChildKey))
        data.setMember(IsFolderKey, JsonValue::makeBool(true));
    auto* node = new QTreeWidgetItem(QStringList{element.member(TextKey).asString()});
    SetTreeViewOData(node, data);
    // The subtree is complete before its root is added to the tree.
    for (const JsonValue& child : element.member(ChildKey).items())
        node->addChild(NewNode(child));
    return node;
}

} // namespace

JsonValue TreeViewValue(const QTreeWidget* aTree)
{
    JsonValue nodes = JsonValue::makeArray();
    for (int i = 0; i < aTree->topLevelItemCount(); ++i)
        nodes.append(NodeObject(aTree->topLevelItem(i)));
    return nodes;
}

void LoadTreeViewValue(QTreeWidget* aTree, const JsonValue& aValue)
{
    aTree->clear();
    for (const JsonValue& element : aValue.items())
        aTree->addTopLevelItem(NewNode(element));
}
