#pragma once

#include <QString>
#include <QStringList>

#include <span>

// Where a hardware encoder does its work: a run that uses one first checks that the device is
// there and encodes a frame on it (TDeviceCheck), and the jobs at once on one device are bounded by
// a setting of their own rather than by the cores.
enum class TEncoderDevice
{
    none,
    vaapi, // a render node of the kernel's graphics driver
    nvenc, // an NVIDIA card, through its driver's library
    qsv,   // Intel's media engine, through the same render node as VAAPI
};

// One video encoder the program offers, registered once: everything the command builder, the
// settings check and the lists of the window and the command line need of it. A new encoder is a
// new row; rows are known by Name, which the settings store ("VideoCodec") and the command line
// take, so a name is never changed or reused.
struct TVideoEncoderRow
{
    QString Name;           // "hevc10"
    QString Caption;        // what the lists show, the same in every language ("HEVC 10-bit (x265)")
    QString Encoder;        // ffmpeg's encoder; empty for the stream copy
    QString Codec;          // the codec as ffmpeg names a stream of it ("hevc")
    QStringList Containers; // TContainerRow names that take the codec, the default first
    QString Segment;        // the encoder's own arguments; %ratecontrol% stands for the rate's
    QString BitRateArgs;    // at the bit rate: %bitrate% and %bufsize% in kbit/s
    QString QualityArgs;    // at a constant quality: %quality%; empty when it has none
    int MaxQuality = 51;    // the quality scale runs from 0 (best) to this
    int BitDepth = 8;       // bits per sample of the pictures it writes; 0 for the copy
    TEncoderDevice Device = TEncoderDevice::none;
    QString DeviceArgs;   // before the input: how ffmpeg opens the device
    QString UploadFilter; // at the end of the filter chain: how the pictures reach the device
    // The most seconds from one key frame to the next ("-g" in frames). A second, as the H.264 and
    // MPEG-2 outputs have always had it; the newer codecs spend far more on a key frame, so they
    // take ten, as their encoders' own defaults and the other converters do.
    int KeyframeSeconds = 1;

    bool IsCopy() const { return Encoder.isEmpty(); }
    bool IsHardware() const { return Device != TEncoderDevice::none; }
    bool Takes(const QString& container) const { return Containers.contains(container); }
};

// Every row, in the order the lists show them.
std::span<const TVideoEncoderRow> VideoEncoderTable();

// The row named `name` (case as stored), or nullptr for a name no row has.
const TVideoEncoderRow* FindVideoEncoder(const QString& name);

// The names of every row, joined by `separator`, for texts that list the choices.
QString VideoEncoderNames(const QString& separator);
