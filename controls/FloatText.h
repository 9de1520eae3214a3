#pragma once

#include <QChar>
#include <QString>

// Number text of the float spin edit: plain ASCII digits and signs with the locale's decimal
// separator, never thousands separators, so that every text the field writes reads back.

// x rounded to the nearest multiple of 10^power, ties to the even multiple.
double RoundToPowerOfTen(double x, int power);

// Shortest general form with up to 15 significant digits; exponent form only for very large
// or very small magnitudes.
QString FloatToText(double x, QChar decimalSeparator);

// Reads a number written with `decimalSeparator` (exponent form accepted, surrounding blanks
// ignored). False, leaving *value alone, for anything else.
bool TextToFloat(const QString& text, QChar decimalSeparator, double* value);
