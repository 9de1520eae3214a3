#pragma once

class TJsonComp;

// The binding's rules for TRefStringGrid, whatever the bound value type. Load: LoadFromJson.
// Save: an array with one array per data row; per non-fixed column, the editor's SaveCell, the
// text as a JSON string (vt_String) or as a JSON integer (vt_Integer; a text that is not a decimal
// integer throws EConvertError); other columns take no place.
void RefStringGridLoad(TJsonComp& comp);
void RefStringGridSave(TJsonComp& comp);

// Puts the rules into the binding's table; done by every TRefStringGrid's constructor, once.
void RegisterRefStringGridRule();
