/*
 * Holds the fixed table of output containers, with the muxer arguments, audio codecs and subtitle
 * handling of each, and looks rows up by name. TStreamChoice keeps the row pointers it gets here,
 * which stay valid because the table is never rebuilt or changed.
 */
#include "engine/settings/TContainerRow.h"

#include <array>

namespace {

// The audio lists are compared with TAudioCodecRow::Codec, not with its Encoder, so an entry must
// read "opus" and not "libopus". An audio choice whose codec is absent from a row is reported as
// not fitting that container: "flac" stands only under "mkv".
std::array<TContainerRow, 4> makeTable()
{
    // The MP4 muxer drops service_provider unless told to keep such tags.
    return {{
        {QStringLiteral("mp4"),
         QStringLiteral("MP4"),
         QStringLiteral(".mp4"),
         QStringLiteral("-f mp4 -movflags use_metadata_tags"),
         {QStringLiteral("aac"), QStringLiteral("opus"), QStringLiteral("ac3"), QStringLiteral("mp3"),
          QStringLiteral("eac3")},
         TSubtitleCarriage::textAsMovText},
        // ".m2t", as the MPEG-2 outputs have always been named.
        {QStringLiteral("ts"),
         QStringLiteral("MPEG-TS"),
         QStringLiteral(".m2t"),
         QStringLiteral("-f mpegts"),
         {QStringLiteral("aac"), QStringLiteral("opus"), QStringLiteral("ac3"), QStringLiteral("mp2"),
          QStringLiteral("mp3"), QStringLiteral("eac3")},
         TSubtitleCarriage::dvbOnly},
        {QStringLiteral("mkv"),
         QStringLiteral("Matroska"),
         QStringLiteral(".mkv"),
         QStringLiteral("-f matroska"),
         {QStringLiteral("aac"), QStringLiteral("opus"), QStringLiteral("ac3"), QStringLiteral("flac"),
          QStringLiteral("mp2"), QStringLiteral("mp3"), QStringLiteral("eac3"), QStringLiteral("vorbis"),
          QStringLiteral("dts"), QStringLiteral("truehd"), QStringLiteral("pcm_s16le")},
         TSubtitleCarriage::asTheyAre},
        {QStringLiteral("webm"),
         QStringLiteral("WebM"),
         QStringLiteral(".webm"),
         QStringLiteral("-f webm"),
         {QStringLiteral("opus"), QStringLiteral("vorbis")},
         TSubtitleCarriage::textAsWebVtt},
    }};
}

} // namespace

std::span<const TContainerRow> ContainerTable()
{
    // Filled on the first call and shared by all later ones.
    static const std::array<TContainerRow, 4> table = makeTable();
    return table;
}

const TContainerRow* FindContainer(const QString& name)
{
    for (const TContainerRow& row : ContainerTable()) {
        // Compared exactly, so "mkv" is found but "MKV" or ".mkv" is not.
        if (row.Name == name)
            return &row;
    }
    return nullptr;
}

QString ContainerNames(const QString& separator)
{
    QStringList names;
    // With ", " as separator this gives "mp4, ts, mkv, webm".
    for (const TContainerRow& row : ContainerTable())
        names << row.Name;
    return names.join(separator);
}
