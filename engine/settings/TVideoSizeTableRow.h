#pragma once

#include <QString>

#include <array>

// A resolution preset. Its lower-case name is the frame size ffmpeg is given; the pixel size is
// only shown to the user. The source-size row has no size (0 × 0): the picture keeps the size it
// has, and the row proposes no bit rate (0).
struct TVideoSizeTableRow
{
    QString text;
    qint32 x;
    qint32 y;
    qint32 bitRateMP2;  // kbit/s proposed for MPEG-2
    qint32 BitRateH264; // kbit/s proposed for H.264
};

// The resolution presets, in the order the options window lists them. Rows are only ever appended:
// a stored setting names its row by text, a list by position.
extern const std::array<TVideoSizeTableRow, 6> VideoSizeTable;

// The row whose name and bit rates are the defaults of the settings ("HD1080").
inline constexpr int DefaultVideoSizeRow = 3;
// The row that keeps the source's picture size ("Source"): no -s is given to ffmpeg.
inline constexpr int SourceSizeRow = 5;

// True when the "Resolution" text `resolution` names the source-size row: its text before the first
// blank is the row's name, in any case.
bool NamesSourceSize(const QString& resolution);
