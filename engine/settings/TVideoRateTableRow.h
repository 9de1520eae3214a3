#pragma once

#include <QString>

#include <array>

// A frame-rate preset. The interlaced presets give the frame rate, not the field rate.
struct TVideoRateTableRow
{
    QString text;           // the name stored under "FrameRate"
    QString FrameRate;      // as ffmpeg takes it: "25" or "30000/1001"
    bool Interlaced;        // the output is interlaced, top field first
    double FrameRateAsReal; // frames per second for the arithmetic, as rounded decimals (23.976)
};

// The frame-rate presets, in the order the options window lists them.
extern const std::array<TVideoRateTableRow, 7> VideoRateTable;

// The row used when "FrameRate" names no preset ("25P").
inline constexpr int DefaultVideoRateRow = 1;

// The preset named exactly `name` (case-sensitively), else the "25P" row.
TVideoRateTableRow FindVideoRate(const QString& name);
