/*
 * Ties a TRadioGroup's selected index to a JSON integer, through a load and a save function
 * entered in the binding's table together with a test for the control's type.
 */
#include "controls/TRadioGroupRule.h"

#include "binding/TJsonComp.h"
#include "binding/TJsonCompRules.h"
#include "controls/TRadioGroup.h"
#include "json/JsonValue.h"

#include <limits>

namespace {

TRadioGroup* radioGroup(const TJsonComp& comp)
{
    return qobject_cast<TRadioGroup*>(comp.Component());
}

int ToIndex(qint64 value)
{
    // A bare cast could wrap into a valid index: 4294967296 would become 0 and select the first
    // item. As -1 it selects none.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(value);
}

} // namespace

void RadioGroupLoad(TJsonComp& comp)
{
    radioGroup(comp)->setItemIndex(ToIndex(comp.Current().asInt()));
}

void RadioGroupSave(TJsonComp& comp)
{
    comp.SetCurrent(JsonValue::makeInt(radioGroup(comp)->itemIndex()));
}

void RegisterRadioGroupRule()
{
    static const bool registered = [] {
        TJsonCompRules::Register(
            TJsonCompKind::RadioGroup,
            [](const QWidget* control) { return qobject_cast<const TRadioGroup*>(control) != nullptr; },
            RadioGroupLoad, RadioGroupSave);
        return true;
    }();
    (void)registered;
}
