#pragma once

#include <functional>

class QWidget;
class TJsonComp;

// The control kinds that have load and save rules, in the order in which a control is tested
// against them: the first kind the control is decides. A kind derived from another comes before it
// (the record library's own controls before the standard edit and grid they are built on). Adding a
// kind is one enumerator here, at its place in the order, and one registration.
enum class TJsonCompKind
{
    FloatSpinEdit, // TFloatSpinEdit (controls/)
    RefEdit,       // TRefEdit (recordui/)
    DateTimeEdit,  // TDateTimeEdit (controls/)
    CustomEdit,    // QLineEdit
    CheckBox,      // QCheckBox
    RadioGroup,    // TRadioGroup
    ComboBox,      // QComboBox
    SpeedButton,   // any other QAbstractButton: its checked state
    RefStringGrid, // TRefStringGrid (controls/)
    StringGrid,    // QTableWidget
    CheckListBox,  // QListWidget with checkable items
    Form,          // a window: a top-level widget or an MDI subwindow
    TreeView,      // QTreeWidget
};

// The rule table of the binding. The standard kinds are filled in by the binding itself; the
// record library's controls register theirs (controls/ sits above the binding), which must happen
// before the first such control is bound, e.g. from the control's constructor.
// User-interface thread only, like the whole binding.
class TJsonCompRules final
{
public:
    // Tells whether a control is of the kind.
    using KindTest = std::function<bool(const QWidget* control)>;
    // Moves the value between TJsonComp::Current() and the control (TJsonComp::Component()).
    using Rule = std::function<void(TJsonComp& comp)>;

    struct Entry
    {
        KindTest isKind;
        Rule load;
        Rule save;

        explicit operator bool() const { return isKind && load && save; }
    };

    // Sets the rules of a kind, replacing earlier ones (registering twice is harmless).
    static void Register(TJsonCompKind kind, KindTest isKind, Rule load, Rule save);
    // The entry of the first kind, in test order, that the control is; an empty entry when none is.
    static Entry Find(const QWidget* control);
    // The entry of one kind; empty when it has not been registered.
    static Entry Of(TJsonCompKind kind);
};
