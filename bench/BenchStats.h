#pragma once

// The spread of a benchmark's figures over its rounds.

#include <QString>

#include <algorithm>
#include <vector>

namespace BenchStats {

struct Spread
{
    double Min = 0;
    double Median = 0;
    double Max = 0;
};

// The lowest, middle (the upper of the two middle ones for an even count) and highest of `values`,
// which must not be empty.
inline Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// "median (min–max)" with `decimals` digits after the point.
inline QString SpreadText(const Spread& spread, int decimals)
{
    return QStringLiteral("%1 (%2-%3)")
        .arg(spread.Median, 0, 'f', decimals)
        .arg(spread.Min, 0, 'f', decimals)
        .arg(spread.Max, 0, 'f', decimals);
}

} // namespace BenchStats
