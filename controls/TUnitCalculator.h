#pragma once

#include "controls/TUnit.h"

#include <QList>

// The units of a float spin edit, in the order added, with their conversion factors. Index -1
// means no unit; an index outside the list, or a unit with a zero factor, converts like -1.
class TUnitCalculator final
{
public:
    int Count() const { return FUnit.size(); }

    void Clear();
    void AddUnit(const QString& name, qint32 mult, qint32 divi);

    // Units text: "name|mult|divi" per unit, units joined by "|". Groups whose factors are not
    // decimal integers are skipped; an incomplete last group is ignored.
    void ParseUnits(const QString& text);
    void SetUnitsText(const QString& text);
    QString UnitsText() const;

    // Empty for -1 and for an index outside the list.
    QString UnitName(int index) const;
    // First unit whose name equals `name` exactly (case-sensitive), else -1.
    int IndexOf(const QString& name) const;

    double ToBase(int index, double x) const;
    double FromBase(int index, double x) const;

private:
    // The unit at `index` if it exists and converts; null otherwise.
    const TUnit* ConvertingUnit(int index) const;

    QList<TUnit> FUnit;
};
