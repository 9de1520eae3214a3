#pragma once

// The JSON type a bound value (or a grid column) is read and written as. The numbering is stored
// with form descriptions, so the order is fixed.
enum TJsonCompVarType
{
    vt_None = 0,
    vt_String = 1,
    vt_Integer = 2,
    vt_Double = 3
};
