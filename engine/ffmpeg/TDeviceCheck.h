#pragma once

#include "engine/settings/TVideoEncoderRow.h"

#include <QString>
#include <QStringList>

// Whether the encoders can be used on this machine: the ffmpeg has them, and a hardware encoder's
// device is there and takes a frame. Asked before a run that uses a hardware encoder, so that a
// missing device fails the run at once, naming it, with nothing converted.
class TDeviceCheck final
{
public:
    // The device of `row` as the user knows it ("/dev/dri/renderD128"); empty for a software row.
    static QString DeviceName(const TVideoEncoderRow& row);

    // A test double: `path` stands for the device node of `device` (empty: the real one again). The
    // tests of what depends on a device use a file of their own, since no machine they run on need
    // have the hardware; the program never calls it. Set before a session runs, on its thread.
    static void UseDeviceNodeForTests(TEncoderDevice device, const QString& path);

    // Empty when `row` needs no device, or its device exists, opens, and `ffmpegPath` encodes one
    // frame on it; else the text for the user, naming the device and the encoder.
    static QString DeviceProblem(const TVideoEncoderRow& row, const QString& ffmpegPath);

    // The encoders `ffmpegPath` has, as its "-encoders" lists them; empty when it cannot be run.
    static QStringList FfmpegEncoders(const QString& ffmpegPath);

    // "available", or why `row` is not: the ffmpeg lacks its encoder, or its device is missing.
    static QString Availability(const TVideoEncoderRow& row, const QString& ffmpegPath,
                                const QStringList& encoders);

private:
    static QString& TestNode(TEncoderDevice device);

    // Why the device file of `row` cannot be opened; empty when it can.
    static QString DeviceFileProblem(const QString& device);
};
