/*
 * Connects TRefEdit to the JSON binding by a load and a save function, entered in the rule table
 * together with a test that recognises the control.
 */
#include "recordui/TRefEditRule.h"

#include "binding/TJsonComp.h"
#include "binding/TJsonCompRules.h"
#include "recordui/TRefEdit.h"
#include "json/JsonValue.h"

namespace {

const QString IdKey = QStringLiteral("_ID");
const QString CollectionKey = QStringLiteral("_CL");

TRefEdit* refEdit(const TJsonComp& comp)
{
    return qobject_cast<TRefEdit*>(comp.Component());
}

} // namespace

void RefEditLoad(TJsonComp& comp)
{
    const JsonValue& value = comp.Current();
    // Goes through the normal write, so loading fires OnChange and closes an open picker.
    refEdit(comp)->SetRecordID({value.member(IdKey).asString(), value.member(CollectionKey).asString()});
}

void RefEditSave(TJsonComp& comp)
{
    const TrefID id = refEdit(comp)->RecordID();
    // Built afresh, so the saved value has just these two members; an empty reference is saved as
    // two empty strings.
    JsonValue value = JsonValue::makeObject();
    value.setMember(IdKey, JsonValue::makeString(id._ID));
    value.setMember(CollectionKey, JsonValue::makeString(id.Collection));
    comp.SetCurrent(value);
}

void RegisterRefEditRule()
{
    // A function-local static is initialised once, so later edits do not register the rule again.
    static const bool registered = [] {
        TJsonCompRules::Register(
            TJsonCompKind::RefEdit,
            [](const QWidget* control) { return qobject_cast<const TRefEdit*>(control) != nullptr; },
            RefEditLoad, RefEditSave);
        return true;
    }();
    (void)registered;
}
