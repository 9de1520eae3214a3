#pragma once

class TJsonComp;

// The binding's rules for TFloatSpinEdit: the field's `value` as a JSON integer (halves to the even
// neighbour) or as a JSON double, by the bound value type.
void FloatSpinEditLoad(TJsonComp& comp);
void FloatSpinEditSave(TJsonComp& comp);

// Puts the rules into the binding's table; done by every TFloatSpinEdit's constructor, once.
void RegisterFloatSpinEditRule();
