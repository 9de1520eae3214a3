/*
 * Keeps one table with a kind test, load rule and save rule per control kind, indexed by the enum
 * value, so index order is also test order. It starts with the standard controls' rules; slots not
 * filled there stay empty until Register sets them. Find walks the table for a control, Of picks
 * one slot, and both return copies.
 */
#include "binding/TJsonCompRules.h"

#include "binding/TJsonComp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTreeWidget>

#include <array>

namespace {

// Holds only while TreeView is the last enumerator; a kind placed after it would index past the
// table.
constexpr size_t KindCount = static_cast<size_t>(TJsonCompKind::TreeView) + 1;

using Table = std::array<TJsonCompRules::Entry, KindCount>;

// The cast accepts derived classes too: a QCheckBox also passes the QAbstractButton test, and
// binds as a check box only because that slot comes first.
template <class Widget> TJsonCompRules::KindTest IsA()
{
    return [](const QWidget* control) { return qobject_cast<const Widget*>(control) != nullptr; };
}

// Form is tested just before TreeView, so without the exclusion it would claim top-level trees.
bool IsForm(const QWidget* control)
{
    // A tree shown as a window of its own still binds as a tree.
    return (control->isWindow() || qobject_cast<const QMdiSubWindow*>(control)) &&
           !qobject_cast<const QTreeWidget*>(control);
}

Table StandardRules()
{
    Table table;
    auto set = [&table](TJsonCompKind kind, TJsonCompRules::KindTest isKind, TJsonCompRules::Rule load,
                        TJsonCompRules::Rule save) {
        table[static_cast<size_t>(kind)] = {std::move(isKind), std::move(load), std::move(save)};
    };
    set(TJsonCompKind::CustomEdit, IsA<QLineEdit>(), &TJsonComp::CustomEditLoad, &TJsonComp::CustomEditSave);
    set(TJsonCompKind::CheckBox, IsA<QCheckBox>(), &TJsonComp::CheckBoxLoad, &TJsonComp::CheckBoxSave);
    set(TJsonCompKind::ComboBox, IsA<QComboBox>(), &TJsonComp::ComboBoxLoad, &TJsonComp::ComboBoxSave);
    set(TJsonCompKind::SpeedButton, IsA<QAbstractButton>(), &TJsonComp::SpeedButtonLoad,
        &TJsonComp::SpeedButtonSave);
    set(TJsonCompKind::StringGrid, IsA<QTableWidget>(), &TJsonComp::StringGridLoad,
        &TJsonComp::StringGridSave);
    set(TJsonCompKind::CheckListBox, IsA<QListWidget>(), &TJsonComp::CheckListBoxLoad,
        &TJsonComp::CheckListBoxSave);
    set(TJsonCompKind::Form, IsForm, &TJsonComp::FormLoad, &TJsonComp::FormSave);
    set(TJsonCompKind::TreeView, IsA<QTreeWidget>(), &TJsonComp::TreeViewLoad, &TJsonComp::TreeViewSave);
    return table;
}

Table& Rules()
{
    // Built on first use, so Register finds the standard rules in place and its entry is not
    // overwritten later.
    static Table table = StandardRules();
    return table;
}

} // namespace

void TJsonCompRules::Register(TJsonCompKind kind, KindTest isKind, Rule load, Rule save)
{
    Rules()[static_cast<size_t>(kind)] = {std::move(isKind), std::move(load), std::move(save)};
}

TJsonCompRules::Entry TJsonCompRules::Find(const QWidget* control)
{
    if (!control)
        return {};
    for (const Entry& entry : Rules()) {
        // An empty slot must be skipped, because calling its empty test would throw.
        if (entry && entry.isKind(control))
            return entry;
    }
    return {};
}

TJsonCompRules::Entry TJsonCompRules::Of(TJsonCompKind kind)
{
    return Rules()[static_cast<size_t>(kind)];
}
