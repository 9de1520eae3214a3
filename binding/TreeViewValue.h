#pragma once

#include "json/JsonValue.h"

class QTreeWidget;

// The JSON form of a tree view's nodes, shared by the binding and the record tree.
//
// The value is an array of node objects, one per top-level node in order. A node object holds
// every member of a copy of the node's data except "IsFolder", then "text" (the caption, which wins
// over a data member of that name) and "child": the array of the children's objects, or [] for a
// childless node whose data has an "IsFolder" member (a folder, even an empty one). A childless node
// without "IsFolder" has no "child".
JsonValue TreeViewValue(const QTreeWidget* aTree);

// Replaces every node of aTree by the nodes of aValue (a value that is no array leaves the tree
// empty). Each element's node data is a new object with every member of the element (shared)
// except "text" and "child", plus "IsFolder" = true when the element has a "child" member; its
// "text" becomes the caption, and the elements of a "child" array become its children.
// Emits whatever the tree emits for the changes; the binding blocks the tree's signals around it.
void LoadTreeViewValue(QTreeWidget* aTree, const JsonValue& aValue);
