/*
 * Registers a load and a save function for TFloatSpinEdit with the JSON binding. Both pick the
 * number's form by the bound value type, and with a type other than vt_Integer or vt_Double
 * neither touches the field or the JSON.
 */
#include "controls/TFloatSpinEditRule.h"

#include "binding/TJsonComp.h"
#include "binding/TJsonCompRules.h"
#include "controls/TFloatSpinEdit.h"
#include "json/JsonValue.h"

namespace {

TFloatSpinEdit* spinEdit(const TJsonComp& comp)
{
    return qobject_cast<TFloatSpinEdit*>(comp.Component());
}

} // namespace

void FloatSpinEditLoad(TJsonComp& comp)
{
    TFloatSpinEdit* edit = spinEdit(comp);
    if (comp.VarType() == vt_Integer)
        edit->SetValue(static_cast<double>(comp.Current().asInt()));
    else if (comp.VarType() == vt_Double)
        edit->SetValue(comp.Current().asDouble());
}

void FloatSpinEditSave(TJsonComp& comp)
{
    TFloatSpinEdit* edit = spinEdit(comp);
    // Goes through a JsonValue double so that JsonValue's own conversion does the rounding, not a
    // plain cast, which would cut the fraction off.
    if (comp.VarType() == vt_Integer)
        comp.SetCurrent(JsonValue::makeInt(JsonValue::makeDouble(edit->value()).asInt()));
    else if (comp.VarType() == vt_Double)
        comp.SetCurrent(JsonValue::makeDouble(edit->value()));
}

void RegisterFloatSpinEditRule()
{
    // A function-local static runs its initialiser once, so later calls add no second entry.
    static const bool registered = [] {
        TJsonCompRules::Register(
            TJsonCompKind::FloatSpinEdit,
            [](const QWidget* control) { return qobject_cast<const TFloatSpinEdit*>(control) != nullptr; },
            FloatSpinEditLoad, FloatSpinEditSave);
        return true;
    }();
    (void)registered;
}
