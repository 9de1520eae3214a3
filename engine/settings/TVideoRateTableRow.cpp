/*
 * Holds the frame-rate presets and finds one by its stored name, with a default row for names it
 * does not know.
 */
#include "engine/settings/TVideoRateTableRow.h"

const std::array<TVideoRateTableRow, 7> VideoRateTable = {{
    {QStringLiteral("24P"), QStringLiteral("24000/1001"), false, 23.976},
    {QStringLiteral("25P"), QStringLiteral("25"), false, 25.0},
    {QStringLiteral("30P"), QStringLiteral("30000/1001"), false, 29.97},
    {QStringLiteral("50P"), QStringLiteral("50"), false, 50.0},
    {QStringLiteral("60P"), QStringLiteral("60000/1001"), false, 59.94},
    {QStringLiteral("50I"), QStringLiteral("25"), true, 25.0},
    {QStringLiteral("60I"), QStringLiteral("30000/1001"), true, 29.97},
}};

TVideoRateTableRow FindVideoRate(const QString& name)
{
    for (const TVideoRateTableRow& row : VideoRateTable) {
        if (row.text == name)
            return row;
    }
    // Reached for "25p" or an empty name too; reordering the table would change which preset this
    // index means.
    return VideoRateTable[DefaultVideoRateRow];
}
