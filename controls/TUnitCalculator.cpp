/*
 * Keeps an ordered list of units, converts numbers between a unit and the base, and reads and
 * writes the list as one text. Units are addressed by their position in the list, and both
 * conversions go through ConvertingUnit, which decides whether there is anything to convert.
 */
#include "controls/TUnitCalculator.h"

#include <QStringList>

namespace {

const QChar fieldSeparator = u'|';

// A factor field: optional sign and decimal digits only, within 32 bits. QString::toInt alone
// would also take surrounding blanks.
bool ParseFactor(const QString& field, qint32* value)
{
    if (field.isEmpty() || field.front().isSpace() || field.back().isSpace())
        return false;
    bool ok = false;
    *value = field.toInt(&ok, 10);
    return ok;
}

} // namespace

void TUnitCalculator::Clear()
{
    FUnit.clear();
}

void TUnitCalculator::AddUnit(const QString& name, qint32 mult, qint32 divi)
{
    // Factors are stored unchecked: a unit with a zero factor keeps its place and name, and only
    // the conversions pass it over.
    TUnit unit;
    unit.name = name;
    unit.mult = mult;
    unit.divi = divi;
    FUnit.append(unit);
}

void TUnitCalculator::ParseUnits(const QString& text)
{
    const QStringList fields = text.split(fieldSeparator);
    // Steps by whole groups, so a skipped group does not shift the next one. "mm|10|1|cm" has four
    // fields: the first three make a unit, the last is left.
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3) {
        qint32 mult = 0;
        qint32 divi = 0;
        if (ParseFactor(fields[i + 1], &mult) && ParseFactor(fields[i + 2], &divi))
            AddUnit(fields[i], mult, divi);
    }
}

void TUnitCalculator::SetUnitsText(const QString& text)
{
    // ParseUnits only appends, so the old units have to go first.
    Clear();
    ParseUnits(text);
}

QString TUnitCalculator::UnitsText() const
{
    QStringList fields;
    for (const TUnit& unit : FUnit)
        fields << unit.name << QString::number(unit.mult) << QString::number(unit.divi);
    return fields.join(fieldSeparator);
}

QString TUnitCalculator::UnitName(int index) const
{
    return index >= 0 && index < FUnit.size() ? FUnit[index].name : QString();
}

int TUnitCalculator::IndexOf(const QString& name) const
{
    for (qsizetype i = 0; i < FUnit.size(); ++i) {
        if (FUnit[i].name == name)
            return int(i);
    }
    return -1;
}

double TUnitCalculator::ToBase(int index, double x) const
{
    const TUnit* unit = ConvertingUnit(index);
    // The product is taken first, in double, so no integer division cuts it: with mult 10 and divi
    // 1, 25 becomes 2.5.
    return unit ? x * unit->divi / unit->mult : x;
}

double TUnitCalculator::FromBase(int index, double x) const
{
    const TUnit* unit = ConvertingUnit(index);
    return unit ? x * unit->mult / unit->divi : x;
}

const TUnit* TUnitCalculator::ConvertingUnit(int index) const
{
    if (index < 0 || index >= FUnit.size() || !FUnit[index].Converts())
        return nullptr;
    return &FUnit[index];
}
