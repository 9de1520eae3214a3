/*
 * Holds the resolution presets and recognises the one that keeps the source's size.
 */
#include "engine/settings/TVideoSizeTableRow.h"

const std::array<TVideoSizeTableRow, 6> VideoSizeTable = {{
    {QStringLiteral("NTSC"), 720, 480, 5000, 1500},
    {QStringLiteral("PAL"), 720, 576, 6000, 2400},
    {QStringLiteral("HD720"), 1280, 720, 12000, 5000},
    {QStringLiteral("HD1080"), 1920, 1080, 18000, 10000},
    {QStringLiteral("4K"), 3840, 2160, 70000, 40000},
    {QStringLiteral("Source"), 0, 0, 0, 0},
}};

bool NamesSourceSize(const QString& resolution)
{
    const qsizetype blank = resolution.indexOf(u' ');
    // Without a blank the whole text is the name. "source 0x0" gives "source" and matches; a
    // leading blank gives an empty name, which does not.
    const QStringView name = QStringView(resolution).left(blank < 0 ? resolution.size() : blank);
    return name.compare(VideoSizeTable[SourceSizeRow].text, Qt::CaseInsensitive) == 0;
}
