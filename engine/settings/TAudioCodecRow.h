#pragma once

#include <QString>

#include <span>

// One audio choice of the outputs: an encoder, the copy of the source's tracks, or no audio.
// Rows are known by Name, which the settings store ("AudioCodec") and the command line take.
struct TAudioCodecRow
{
    QString Name;    // "opus"
    QString Caption; // "Opus", the same in every language
    QString Encoder; // ffmpeg's encoder ("libopus"); empty for copy and none
    QString Codec;   // the codec as ffmpeg names a stream of it; empty for copy and none
    bool TakesBitRate = true;

    bool IsCopy() const { return Name == u"copy"; }
    bool IsNone() const { return Name == u"none"; }
};

std::span<const TAudioCodecRow> AudioCodecTable();

// The row named `name`, or nullptr.
const TAudioCodecRow* FindAudioCodec(const QString& name);

QString AudioCodecNames(const QString& separator);

// The audio bit rate of the outputs when the settings name none, in kbit/s, and the range taken.
inline constexpr int DefaultAudioBitRate = 128;
inline constexpr int MinAudioBitRate = 8;
inline constexpr int MaxAudioBitRate = 1024;
