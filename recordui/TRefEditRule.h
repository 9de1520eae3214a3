#pragma once

class TJsonComp;

// The binding's rules for TRefEdit, whatever the value type: the reference as {"_ID", "_CL"} (both
// strings); loading sets RecordID from the two members read as text.
void RefEditLoad(TJsonComp& comp);
void RefEditSave(TJsonComp& comp);

// Puts the rules into the binding's table, ahead of the text edit's; done by every TRefEdit's
// constructor, once.
void RegisterRefEditRule();
