/*
 * Carries a bound JSON value into a date-time edit and back, with VarType choosing on both ways
 * between the field's text and its number.
 */
#include "controls/TDateTimeEditRule.h"

#include "binding/TJsonComp.h"
#include "binding/TJsonCompRules.h"
#include "controls/TDateTimeEdit.h"
#include "json/JsonValue.h"

namespace {

// Null when the component is another class; load and save use the result unchecked, so they count
// on the class test given at registration.
TDateTimeEdit* dateTimeEdit(const TJsonComp& comp)
{
    return qobject_cast<TDateTimeEdit*>(comp.Component());
}

} // namespace

void DateTimeEditLoad(TJsonComp& comp)
{
    TDateTimeEdit* edit = dateTimeEdit(comp);
    if (comp.VarType() == vt_String)
        edit->SetText(comp.Current().asString());
    else if (comp.VarType() == vt_Double)
        edit->SetStoredValue(comp.Current().asDouble(), comp.Current().toJsonText());
}

void DateTimeEditSave(TJsonComp& comp)
{
    TDateTimeEdit* edit = dateTimeEdit(comp);
    if (comp.VarType() == vt_String)
        comp.SetCurrent(JsonValue::makeString(edit->Text()));
    else if (comp.VarType() == vt_Double)
        comp.SetCurrent(JsonValue::makeDouble(edit->value()));
}

void RegisterDateTimeEditRule()
{
    // A local static's initialiser runs on the first call only, so later calls register nothing
    // again.
    static const bool registered = [] {
        TJsonCompRules::Register(
            TJsonCompKind::DateTimeEdit,
            [](const QWidget* control) { return qobject_cast<const TDateTimeEdit*>(control) != nullptr; },
            DateTimeEditLoad, DateTimeEditSave);
        return true;
    }();
    (void)registered;
}
