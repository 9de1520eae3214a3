#pragma once

#include "binding/TJsonCompRules.h"
#include "binding/TJsonCompVarType.h"
#include "binding/TLayerAndComps.h"

class QWidget;
class TLayerOfComps;

// One bound control: a member of its layer's object holding the control's value. The load rule
// moves Current() into the control, the save rule the control's value into Current(); both are
// chosen by the control's kind (TJsonCompRules) unless given explicitly.
//
// The rules below are those of the standard kinds, public so that explicit rule pairs can reuse
// them. A value type a rule does not mention leaves the control (load) or Current() (save) as it
// is. Each throws EBindingError when the component is not of the rule's kind.
class TJsonComp final : public TLayerAndComps
{
public:
    using Rule = TJsonCompRules::Rule;

    // Binds aComponent with an explicit rule pair instead of the rules of its kind, owned by
    // aParent. The rules get the binding they serve. Without a DefaultVal the save rule runs at once
    // and must give a value (EBindingError otherwise).
    static TJsonComp* Create(TLayerOfComps* aParent, const QString& aNameOfRecord, QWidget* aComponent,
                             TJsonCompVarType aVarType, const JsonValue& DefaultVal, Rule aLoadMethod,
                             Rule aSaveMethod);

    int GetCount() const override { return 0; }
    bool IsComponent() const override { return true; }

    QWidget* Component() const { return FComponent; }
    TJsonCompVarType VarType() const { return FVarType; }
    // For rules: the value a save rule produced, or the one a load is about to show.
    void SetCurrent(const JsonValue& aValue) { FCurrent = aValue; }

    // Run the bound rules.
    void Load() { FLoadMethod(); }
    void Save() { FSaveMethod(); }

    // QLineEdit. vt_String: the text as it is (UTF-8 storage loses nothing, so no narrowing is
    // needed). vt_Integer: the decimal text; saving a text that is not a decimal integer throws
    // EConvertError.
    void CustomEditLoad();
    void CustomEditSave();
    // QCheckBox: checked as a boolean (a partly checked box counts as unchecked).
    void CheckBoxLoad();
    void CheckBoxSave();
    // Any other QAbstractButton: its checked (down) state as a boolean.
    void SpeedButtonLoad();
    void SpeedButtonSave();
    // QComboBox. vt_Integer: the selected index (-1 for none; an index outside the list selects
    // nothing, and while nothing is selected saving gives the loaded value back unchanged, so that a
    // setting the list does not offer survives a save). Other types: the current text; loading selects the
    // first item with exactly that text, or item 0 when none has it. After the selection is set, the load
    // emits currentIndexChanged exactly once (also when the index did not change): that signal is the combo
    // box's change event. A window that does not want it during a load blocks the combo box's signals around
    // SetCompInfo (QSignalBlocker) or connects its handler after the load.
    void ComboBoxLoad();
    void ComboBoxSave();
    // QTableWidget. The table's header sections are the grid's fixed rows and columns, so every
    // table row and column is a data row and column, and value[r][c] is cell (r, c). Saving gives
    // an array of rows, each an array of the cells read as JSON text; a cell whose text is not JSON
    // (an empty one included) stores its text as a string. Loading sets the row count to the
    // number of rows (at least 1) and every cell to the JSON text of its element, empty where the
    // value has none; the column count stays.
    void StringGridLoad();
    void StringGridSave();
    // QListWidget: an array of [text, checked] pairs, one per item. Loading replaces the items with
    // checkable ones.
    void CheckListBoxLoad();
    void CheckListBoxSave();
    // A window: {"Width", "Height", "Top", "Left"} as integers, the position including the frame
    // (the widget's pos()). Loading sets the members that are present, in that order.
    void FormLoad();
    void FormSave();
    // QTreeWidget: the tree value (TreeViewValue.h), with the tree's signals blocked during a load.
    void TreeViewLoad();
    void TreeViewSave();

private:
    friend class TLayerOfComps;

    // The binding by kind, as AddComp makes it.
    static TJsonComp* Create(TLayerOfComps* aParent, const QString& aNameOfRecord, QWidget* aComponent,
                             TJsonCompVarType aVarType, const JsonValue& DefaultVal);

    TJsonComp(TLayerOfComps* aParent, const QString& aNameOfRecord, QWidget* aComponent,
              TJsonCompVarType aVarType, Rule aLoadMethod, Rule aSaveMethod);
    // Sets the default and the current value and links them into the parent's objects.
    void Initialise(const JsonValue& DefaultVal);

    template <class Widget> Widget* ComponentAs(const char* rule) const;

    QWidget* FComponent;
    TJsonCompVarType FVarType;
    TCompMethod FLoadMethod;
    TCompMethod FSaveMethod;
    JsonValue FUnlistedIndex; // an index the combo box was loaded with that its list lacks
};
