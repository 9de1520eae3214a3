#pragma once

#include <QString>
#include <QStringList>

#include <span>

// How a container carries the subtitle tracks kept from the source.
enum class TSubtitleCarriage
{
    textAsMovText, // text subtitles become the container's own timed text; pictures cannot go
    asTheyAre,     // every kind is kept as it is
    dvbOnly,       // DVB picture subtitles are kept; nothing else can go
    textAsWebVtt,  // text subtitles become WebVTT; pictures cannot go
};

// One container the outputs may be written in. Rows are known by Name, which the settings store
// ("Container") and the command line take.
struct TContainerRow
{
    QString Name;            // "mkv"
    QString Caption;         // "Matroska", the same in every language
    QString Extension;       // of the output file, with its dot
    QString MuxerArgs;       // ffmpeg's muxer and what it needs to keep the program's metadata
    QStringList AudioCodecs; // ffmpeg's names of the audio codecs it carries ("aac", "opus")
    TSubtitleCarriage Subtitles;
};

std::span<const TContainerRow> ContainerTable();

// The row named `name`, or nullptr.
const TContainerRow* FindContainer(const QString& name);

QString ContainerNames(const QString& separator);
