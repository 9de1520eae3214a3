#pragma once

class TJsonComp;

// The binding's rules for TRadioGroup: the selected index as a JSON integer, -1 for none; an index
// outside the items selects none.
void RadioGroupLoad(TJsonComp& comp);
void RadioGroupSave(TJsonComp& comp);

// Puts the rules into the binding's table; done by every TRadioGroup's constructor, once.
void RegisterRadioGroupRule();
