#include "controls/FloatText.h"

#include <cmath>

namespace {

// Ties to even without depending on the floating-point environment's rounding mode.
double RoundHalfEven(double x)
{
    const double r = std::round(x); // ties away from zero
    if (std::abs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return r;
}

} // namespace

double RoundToPowerOfTen(double x, int power)
{
    if (!std::isfinite(x))
        return x;
    // Scale by a whole power of ten: 100 is exact where 0.01 is not.
    const double scale = std::pow(10.0, std::abs(power));
    if (!std::isfinite(scale))
        return power < 0 ? x : 0.0;
    const double scaled = power < 0 ? x * scale : x / scale;
    // Beyond 2^52 every double is already whole; scaling back could only lose digits.
    if (!std::isfinite(scaled) || std::abs(scaled) >= 0x1p52)
        return x;
    const double r = RoundHalfEven(scaled);
    return (power < 0 ? r / scale : r * scale) + 0.0; // + 0.0 turns -0 into 0
}

QString FloatToText(double x, QChar decimalSeparator)
{
    QString text = QString::number(x, 'g', 15);
    if (decimalSeparator != u'.')
        text.replace(u'.', decimalSeparator);
    return text;
}

bool TextToFloat(const QString& text, QChar decimalSeparator, double* value)
{
    QString plain = text;
    if (decimalSeparator != u'.') {
        if (plain.contains(u'.'))
            return false;
        plain.replace(decimalSeparator, u'.');
    }
    // QString::toDouble reads the C form: no group separators, no locale digits.
    bool ok = false;
    const double x = plain.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        return false;
    *value = x;
    return true;
}
