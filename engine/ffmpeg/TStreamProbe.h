#pragma once

#include <QList>
#include <QString>

// What a source file holds, read with ffmpeg's own container library as ffprobe reads it: its
// streams with their codecs, languages and channels, the colour of its first video stream with the
// HDR10 metadata (mastering display and content light levels, taken from the first decoded
// picture when the container does not carry them), and its duration. The command builder maps the
// output's streams from it and refuses what the output could not hold.
struct TStreamProbe
{
    enum class TKind
    {
        video,
        audio,
        subtitle,
        other,
    };

    struct TStream
    {
        int Index = 0;     // in the file
        int KindIndex = 0; // among the streams of its kind, as ffmpeg's "0:a:1" counts them
        TKind Kind = TKind::other;
        QString Codec;    // ffmpeg's name, "aac"
        QString Language; // ISO 639-2 as tagged, lower case; empty when untagged
        int Channels = 0;
        QString ChannelLayout; // "5.1(side)"
        bool BitmapSubtitle = false;
        bool AttachedPicture = false; // a cover image, not the film
    };

    struct TMasteringDisplay
    {
        bool Present = false;
        double Primaries[3][2] = {}; // red, green, blue; x and y
        double WhitePoint[2] = {};
        double MinLuminance = 0; // cd/m²
        double MaxLuminance = 0;
    };

    bool Read = false; // false when the file could not be opened and read as media
    QList<TStream> Streams;
    double Duration = -1;    // seconds; negative when unknown
    QString ColourPrimaries; // of the first video stream, as ffmpeg names them ("bt2020")
    QString ColourTransfer;  // "smpte2084"
    QString ColourMatrix;    // "bt2020nc"
    int BitDepth = 0;        // of the first video stream's pictures
    TMasteringDisplay MasteringDisplay;
    int MaxContentLight = 0; // cd/m², 0 when absent
    int MaxFrameAverageLight = 0;

    // Reads `path`; blocks the calling thread for as long as reading the header, the first packets
    // and, for HDR video, its first picture takes (bounded).
    static TStreamProbe Of(const QString& path);

    // The source's first video stream, not a cover picture; nullptr for none.
    const TStream* FirstVideo() const;
    QList<TStream> OfKind(TKind kind) const;
    // High dynamic range: the PQ (HDR10) or HLG transfer.
    bool IsHdr() const;
};
