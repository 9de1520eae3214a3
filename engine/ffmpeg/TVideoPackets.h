#pragma once

#include <QList>
#include <QString>

#include <optional>

// The times of a file's video packets, read from the container with ffmpeg's own libraries
// (TAvFormatLibrary, TAvStreamLibrary) without decoding a frame: where its keyframes lie and how many frames
// each stretch holds. Times are in seconds from the file's start, as ffmpeg counts an "-ss" of it.
struct TVideoPackets
{
    QList<double> Times;    // every packet's presentation time, in order
    QList<double> KeyTimes; // those of the keyframes, in order
    double Duration = 0;    // the container's duration; 0 when it tells none

    // The first video stream of the file at `path` (a cover picture is none); nullopt when the
    // file cannot be read as media, holds no video, or has a video packet without a presentation
    // time. Reading is bounded in time.
    static std::optional<TVideoPackets> Read(const QString& path);

    // Packets whose time lies in [from, to).
    qint64 CountIn(double from, double to) const;
};
