#pragma once

#include <QString>

// One measurement unit of a float spin edit. A value in base units shows in this unit as
// base × mult ÷ divi; a number read in this unit becomes number × divi ÷ mult.
struct TUnit
{
    QString name; // shown after the number and recognised when text is read
    qint32 divi = 1;
    qint32 mult = 1;

    // A factor of 0 would divide by zero in one direction; such a unit converts like no unit.
    bool Converts() const { return divi != 0 && mult != 0; }
};
