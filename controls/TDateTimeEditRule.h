#pragma once

class TJsonComp;

// The binding's rules for TDateTimeEdit: vt_String the field's text (read and shown through the
// format), vt_Double its date-time value; other value types leave both sides alone.
void DateTimeEditLoad(TJsonComp& comp);
void DateTimeEditSave(TJsonComp& comp);

// Puts the rules into the binding's table; done by every TDateTimeEdit's constructor, once.
void RegisterDateTimeEditRule();
