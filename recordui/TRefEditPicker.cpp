// The picker of TRefEdit: a window built in code with the collection list, the record tree and the
// button panel, shown modally over the edit's form.

#include "recordui/TRefEdit.h"

#include "binding/TTreeViewOData.h"
#include "controls/ShowModalCentered.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordui/RecordUiImages.h"
#include "recordui/TRecTree.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Holds an entry's index in CollData, because list rows can differ from it: with three
// registrations and the second left out, row 1 stands for index 2.
constexpr int RegistrationRole = Qt::UserRole;

// A button aligned to the right of the panel with its own margins (left, top, right, bottom): the
// cell holds the margins, so that a hidden button takes no room.
QPushButton* PanelButton(QWidget* panel, QHBoxLayout* row, const QString& caption, const QMargins& margins)
{
    auto* cell = new QWidget(panel);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(margins);
    auto* button = new QPushButton(caption, cell);
    layout->addWidget(button);
    // Created later stands further left.
    row->insertWidget(1, cell);
    return button;
}

void ShowButton(QPushButton* button, bool visible)
{
    // Hiding the button alone would leave its cell's margins as a gap in the panel.
    button->setVisible(visible);
    button->parentWidget()->setVisible(visible);
}

} // namespace

void TRefEdit::ShowPicker()
{
    // At most one picker exists per edit; a second request brings back the open one with its state
    // kept.
    if (FdForm) {
        FdForm->showNormal();
        return;
    }
    if (CollData.isEmpty())
        return;
    auto* picker = new QDialog(this);
    picker->setObjectName(objectName() + QStringLiteral("dForm"));
    picker->setWindowTitle(FTreeCaption);
    // Closing deletes the window with its parts, and the QPointer members then become null by
    // themselves. The null checks in the commands rely on this.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->resize(400, 400);
    FdForm = picker;

    auto* panel = new QWidget(picker);
    panel->setObjectName(picker->objectName() + QStringLiteral("Panel"));
    panel->setFixedHeight(40);
    panel->setMinimumWidth(300);
    FPanelButtons = panel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch holds index 0 and PanelButton inserts at 1, so creating Clear, Back, Select
    // gives Select, Back, Clear from left to right, pushed to the right edge.
    row->addStretch();
    FBtnClear = nullptr;
    if (FEnableEmpty) {
        FBtnClear = PanelButton(panel, row, LoadResString(rsClear), QMargins(8, 8, 16, 8));
        connect(FBtnClear, &QPushButton::clicked, this, &TRefEdit::ClearClick);
    }
    FBtnBack = PanelButton(panel, row, LoadResString(rsBack), QMargins(8, 8, 8, 8));
    ShowButton(FBtnBack, false);
    connect(FBtnBack, &QPushButton::clicked, this, &TRefEdit::BackClick);
    // While Back is hidden and there is no Clear, Select is the rightmost button and takes the
    // wider edge margin of 16 that Clear has otherwise.
    FBtnSelect = PanelButton(panel, row, LoadResString(rsSelect), QMargins(8, 8, FEnableEmpty ? 8 : 16, 8));
    // Has to agree with the view on display, since SelectClick reads it to decide what "Select"
    // means: false for the list, true for the tree.
    FSelectRecords = false;
    connect(FBtnSelect, &QPushButton::clicked, this, &TRefEdit::SelectClick);
    // Enter in the list or the tree (which leave it to the window) chooses the highlighted entry;
    // otherwise the first button made, Clear or the hidden "<< Back", would be the window's default.
    FBtnSelect->setDefault(true);

    FListBox = new QListWidget(picker);
    FListBox->setObjectName(picker->objectName() + QStringLiteral("ListBox"));
    connect(FListBox, &QListWidget::itemDoubleClicked, this, &TRefEdit::SelectCollectionClick);
    for (int i = 0; i < CollData.size(); ++i) {
        bool canAdd = true;
        if (OnAddCollData)
            OnAddCollData(this, CollData[i], canAdd);
        if (!canAdd || !CollData[i].Records)
            continue;
        auto* item = new QListWidgetItem(CollData[i].Records->GetName(), FListBox);
        item->setData(RegistrationRole, i);
        // Marks the collection of the present reference, so that SelectCollectionClick below can
        // go straight to its tree.
        if (CollData[i].Records->Name() == F_ID.Collection)
            FListBox->setCurrentItem(item);
    }

    FTreeView = new TRecTree(picker);
    FTreeView->setObjectName(picker->objectName() + QStringLiteral("TreeView"));
    FTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTreeView->SetShowItems(!FFolderSelect);
    FTreeView->SetImages(RecordUiImage(QStringLiteral("BITMAP_FOLDER")),
                         RecordUiImage(QStringLiteral("BITMAP_EMPTY")));
    connect(FTreeView, &QTreeWidget::itemDoubleClicked, this, &TRefEdit::SelectRecordClick);

    auto* layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FListBox, 1);
    layout->addWidget(FTreeView, 1);
    layout->addWidget(panel);

    // Counts registrations, not list entries: with two registered and one left out by
    // OnAddCollData, the list is still used. If no entry was marked above, SelectCollectionClick
    // returns at once and the list stays on display.
    if (CollData.size() >= 2) {
        FTreeView->hide();
        FListBox->setFocus();
        SelectCollectionClick();
    } else {
        FListBox->hide();
        // With a single registration the tree is the only view, so Back stays hidden and "Select"
        // means a record from the start.
        FSelectRecords = true;
        FTreeView->SetCollectionsData(CollData.first());
        LoadPickerTree();
        FTreeView->setFocus();
    }
    ShowModalCentered(this, picker);
}

void TRefEdit::SelectClick()
{
    if (FSelectRecords)
        SelectRecordClick();
    else
        SelectCollectionClick();
}

void TRefEdit::SelectCollectionClick()
{
    if (!FListBox || !FTreeView)
        return;
    QListWidgetItem* item = FListBox->currentItem();
    // In Qt an item can be current without being selected; only a highlighted entry counts as a
    // choice.
    if (!item || !item->isSelected())
        return;
    FSelectRecords = true;
    // The tree needs its registration before LoadPickerTree fills it; ShowPicker keeps the same
    // order.
    FTreeView->SetCollectionsData(CollData.at(item->data(RegistrationRole).toInt()));
    FListBox->hide();
    LoadPickerTree();
    FTreeView->show();
    ShowButton(FBtnBack, true);
    FTreeView->setFocus();
}

void TRefEdit::BackClick()
{
    if (!FListBox || !FTreeView)
        return;
    // The list keeps its selection, so "Select" right after going back opens the same collection
    // again, with the tree loaded anew.
    FSelectRecords = false;
    FListBox->show();
    FTreeView->hide();
    ShowButton(FBtnBack, false);
    FListBox->setFocus();
}

void TRefEdit::SelectRecordClick()
{
    if (!FTreeView)
        return;
    QTreeWidgetItem* node = FTreeView->currentItem();
    if (!node || !node->isSelected() || !HasTreeViewOData(node))
        return;
    // Folders are never chosen, except when folders are what the edit refers to.
    if (TRecTree::NodIsFolder(node) != FFolderSelect)
        return;
    const QString id = GetTreeViewOData(node).member(QStringLiteral("_ID")).asString();
    // Taken from the tree and not from the list, because the list takes no part in the choice when
    // there is one registration.
    const TDbCollectionItem* records = FTreeView->CollData.Records;
    if (id.isEmpty() || !records)
        return;
    // This also closes the picker, so nothing here may use the tree afterwards.
    WriteRecordID({id, records->Name()});
}

void TRefEdit::ClearClick()
{
    // Clearing is an ordinary write of an empty reference: OnChange fires and the picker closes as
    // after a pick.
    WriteRecordID({});
}

void TRefEdit::LoadPickerTree()
{
    if (!FTreeView)
        return;
    FTreeView->Load({}, false);
    QTreeWidgetItem* selected = nullptr;
    // A std::function, because the lambda calls itself by name.
    const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* level) {
        for (int i = 0; i < level->childCount(); ++i) {
            QTreeWidgetItem* node = level->child(i);
            if (HasTreeViewOData(node) &&
                GetTreeViewOData(node).member(QStringLiteral("_ID")).asString() == F_ID._ID)
                selected = node; // the last of several
            walk(node);
        }
    };
    // Without a reference nothing is preselected; an empty identifier could otherwise match nodes
    // that have none of their own.
    if (!F_ID._ID.isEmpty())
        walk(FTreeView->invisibleRootItem());
    if (selected) {
        // Opens the ancestors only, from the nearest up to the root: for a record in B inside A,
        // first B and then A. The node itself keeps its state.
        for (QTreeWidgetItem* parent = selected->parent(); parent; parent = parent->parent())
            parent->setExpanded(true);
        FTreeView->setCurrentItem(selected);
    }
}
