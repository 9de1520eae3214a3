#pragma once

class QTreeWidget;
class QTreeWidgetItem;

// Where a moved node lands relative to a destination node. With no destination the root level is
// meant: Add puts the node last in it, AddFirst first.
enum class TNodeAttachMode
{
    Insert,        // just before the destination, in its level
    Add,           // last in the destination's level
    AddFirst,      // first in the destination's level
    AddChild,      // last child of the destination
    AddChildFirst, // first child of the destination
};

// Moves aNode (with its subtree, keeping which of its folders are expanded) to the place aMode names
// relative to aDestination. The tree's signals are blocked meanwhile and its selection and current
// node are as before afterwards. Refused (false, tree unchanged) when aDestination is aNode or lies
// in its subtree, or when a child mode has no destination.
bool MoveTreeNode(QTreeWidget* aTree, QTreeWidgetItem* aNode, QTreeWidgetItem* aDestination,
                  TNodeAttachMode aMode);
