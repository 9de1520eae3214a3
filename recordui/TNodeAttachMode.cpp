/*
 * Moves a node by taking it out of its level and inserting it again, once the checks have shown
 * that the move is possible. Taking a node out of a Qt tree loses its expansion and selection, so
 * both are recorded before and put back after.
 */
#include "recordui/TNodeAttachMode.h"

#include <QSignalBlocker>
#include <QTreeWidget>

#include <vector>

namespace {

bool IsInSubtree(const QTreeWidgetItem* node, const QTreeWidgetItem* root)
{
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) {
        if (n == root)
            return true;
    }
    return false;
}

void CollectExpanded(QTreeWidgetItem* node, std::vector<QTreeWidgetItem*>& expanded)
{
    if (node->isExpanded())
        expanded.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        CollectExpanded(node->child(i), expanded);
}

// The level a node sits in: its parent, or the tree's invisible root for a top-level node.
QTreeWidgetItem* LevelOf(QTreeWidget* tree, QTreeWidgetItem* node)
{
    return node->parent() ? node->parent() : tree->invisibleRootItem();
}

} // namespace

bool MoveTreeNode(QTreeWidget* aTree, QTreeWidgetItem* aNode, QTreeWidgetItem* aDestination,
                  TNodeAttachMode aMode)
{
    if (!aTree || !aNode || aNode->treeWidget() != aTree)
        return false;
    if (aDestination && IsInSubtree(aDestination, aNode))
        return false;
    const bool childMode = aMode == TNodeAttachMode::AddChild || aMode == TNodeAttachMode::AddChildFirst;
    if (childMode && !aDestination)
        return false;

    const QSignalBlocker blocker(aTree);
    QTreeWidgetItem* current = aTree->currentItem();
    const QList<QTreeWidgetItem*> selected = aTree->selectedItems();
    std::vector<QTreeWidgetItem*> expanded;
    // The pointers stay valid, as takeChild removes the item without deleting it.
    CollectExpanded(aNode, expanded);

    QTreeWidgetItem* oldLevel = LevelOf(aTree, aNode);
    oldLevel->takeChild(oldLevel->indexOfChild(aNode));

    QTreeWidgetItem* level = childMode      ? aDestination
                             : aDestination ? LevelOf(aTree, aDestination)
                                            : aTree->invisibleRootItem();
    int index = 0;
    switch (aMode) {
    case TNodeAttachMode::Insert:
        // Looked up after the node was taken out, so no shift is needed: moving a before c in a,
        // b, c leaves b, c, where c is at 1, and gives b, a, c.
        index = aDestination ? level->indexOfChild(aDestination) : 0;
        break;
    case TNodeAttachMode::Add:
    case TNodeAttachMode::AddChild:
        index = level->childCount();
        break;
    case TNodeAttachMode::AddFirst:
    case TNodeAttachMode::AddChildFirst:
        index = 0;
        break;
    }
    level->insertChild(index, aNode);

    // Expansion belongs to the view, so it can be set only once the node is back in the tree.
    for (QTreeWidgetItem* node : expanded)
        node->setExpanded(true);
    // NoUpdate changes the current node without touching the selection, which is restored
    // separately below.
    if (current)
        aTree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* node : selected)
        node->setSelected(true);
    return true;
}
