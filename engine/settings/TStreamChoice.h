#pragma once

#include "json/JsonValue.h"

#include <QString>
#include <QStringList>

struct TAudioCodecRow;
struct TContainerRow;
struct TVideoEncoderRow;

// Which encoders, container and tracks the settings ask for, read from their keys: "VideoCodec"
// (a TVideoEncoderRow name; without it "VFormat" chooses H.264 or MPEG-2, as it always has),
// "Container" (the encoder's first container when missing), "AudioCodec", "AudioBitRate",
// "AudioChannels" ("stereo" or "source"), "AudioTracks" ("first", "all" or a list of languages
// such as "rus,eng") and "Subtitles" ("none" or "copy"). A settings record without these keys asks
// for exactly what the program has always made. Names the tables do not hold leave their row
// nullptr; SettingsProblems tells the user.
struct TStreamChoice
{
    enum class TTracks
    {
        first,
        all,
        languages,
    };

    const TVideoEncoderRow* Video = nullptr;
    const TContainerRow* Container = nullptr;
    const TAudioCodecRow* Audio = nullptr;
    QString VideoName;     // as stored, for the messages
    QString ContainerName; // as stored, or the encoder's default
    QString AudioName;
    qint64 AudioBitRate = 0;
    bool SourceChannels = false;
    TTracks Tracks = TTracks::first;
    QStringList Languages; // with TTracks::languages, in the order the user gave them
    QString TracksText;    // as stored
    bool TracksValid = true;
    bool CopySubtitles = false;
    QString SubtitlesText;
    bool SubtitlesValid = true;

    static TStreamChoice Read(const JsonValue& settings);

    // The choice every settings record made before there was one: H.264 in MP4 or MPEG-2 in a
    // transport stream, the first audio track as stereo AAC at 128 kbit/s, no subtitles. Such
    // settings are converted with the command line they have always given.
    bool IsClassic() const;

    // Why the choice cannot be made; empty when it can. Names each setting and value concerned.
    QStringList Problems() const;
};

// The settings' own text for a choice of the video encoder: the "VideoCodec" name, else H.264 for
// "VFormat" 0 and MPEG-2 for any other.
QString VideoCodecNameOf(const JsonValue& settings);
