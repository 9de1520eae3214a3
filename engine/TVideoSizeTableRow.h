#pragma once

#include <QString>

#include <array>

// A resolution preset. Its lower-case name is the frame size ffmpeg is given; the pixel size is
// only shown to the user.
struct TVideoSizeTableRow
{
    QString text;
    qint32 x;
    qint32 y;
    qint32 bitRateMP2;  // kbit/s proposed for MPEG-2
    qint32 BitRateH264; // kbit/s proposed for H.264
};

// The resolution presets, in the order the options window lists them.
extern const std::array<TVideoSizeTableRow, 5> VideoSizeTable;

// The row whose name and bit rates are the defaults of the settings ("HD1080").
inline constexpr int DefaultVideoSizeRow = 3;
