/*
 * Opens a media file with ffmpeg's libraries and records its duration, its streams and the colour
 * and HDR details of its main video stream. Of drives it all: it lists the streams first, then
 * takes the light metadata from the container, and decodes a picture only when the transfer is an
 * HDR one and some of that metadata is still absent. One deadline, held in Of, covers opening,
 * analysis and packet reading. The helpers use both library tables without a check, so they may
 * run only after Of has found them present.
 */
#include "engine/ffmpeg/TStreamProbe.h"

#include "engine/ffmpeg/TAvStreamLibrary.h"
#include "engine/output/TAvFormatLibrary.h"

#include <QFile>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

#include <chrono>
#include <memory>

namespace {

// However damaged the file, or slow its disk, the probe ends within this bound.
constexpr std::chrono::seconds ReadTimeout(30);
// A picture that is not found within this many packets is not looked for further.
constexpr int MaxPacketsForPicture = 200;

// ffmpeg calls this during blocking reads and gives up when it returns non-zero. The argument is a
// fixed point in time rather than a span, so the steps share one time limit instead of each
// getting a new one.
int pastDeadline(void* deadline)
{
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

const TAvStreamLibrary* av()
{
    return TAvStreamLibrary::Get();
}

// Opening and closing a file are the output check's own functions.
const TAvFormatLibrary* container()
{
    return TAvFormatLibrary::Get();
}

// ffmpeg's name lookups return null for values they do not know; that becomes an empty string.
QString nameOr(const char* name)
{
    return name ? QString::fromUtf8(name) : QString();
}

// A zero denominator marks an unset value and gives 0 instead of an infinity or NaN. 34000/50000
// gives 0.68.
double q2d(AVRational value)
{
    return value.den ? av_q2d(value) : 0;
}

// Takes the metadata whole or not at all: with primaries or luminance missing, Present stays as it
// was and a later source may still fill it in. Index c runs over red, green and blue, with x at
// [0] and y at [1].
void takeMastering(TStreamProbe& probe, const AVMasteringDisplayMetadata& data)
{
    if (!data.has_primaries || !data.has_luminance)
        return;
    probe.MasteringDisplay.Present = true;
    for (int c = 0; c < 3; ++c) {
        probe.MasteringDisplay.Primaries[c][0] = q2d(data.display_primaries[c][0]);
        probe.MasteringDisplay.Primaries[c][1] = q2d(data.display_primaries[c][1]);
    }
    probe.MasteringDisplay.WhitePoint[0] = q2d(data.white_point[0]);
    probe.MasteringDisplay.WhitePoint[1] = q2d(data.white_point[1]);
    probe.MasteringDisplay.MinLuminance = q2d(data.min_luminance);
    probe.MasteringDisplay.MaxLuminance = q2d(data.max_luminance);
}

// A MaxCLL of 0 leaves MaxContentLight at the value that Of and readPictureMetadata take to mean
// "not found yet".
void takeLight(TStreamProbe& probe, const AVContentLightMetadata& data)
{
    probe.MaxContentLight = int(data.MaxCLL);
    probe.MaxFrameAverageLight = int(data.MaxFALL);
}

// ffmpeg's closing functions take the address of the pointer and set it to null. Here that clears
// only the local copy, which is enough, as unique_ptr gives up its own. CodecCloser works the same
// way.
struct ContextCloser
{
    void operator()(AVFormatContext* context) const { container()->CloseInput(&context); }
};
struct CodecCloser
{
    void operator()(AVCodecContext* context) const { av()->FreeCodec(&context); }
};

// HEVC and AV1 carry the HDR10 metadata in the pictures themselves: decode the first one.
void readPictureMetadata(TStreamProbe& probe, AVFormatContext* format, const AVStream* stream)
{
    const AVCodec* decoder = av()->FindDecoder(stream->codecpar->codec_id);
    if (!decoder)
        return;
    std::unique_ptr<AVCodecContext, CodecCloser> codec(av()->AllocCodec(decoder));
    // The stream's parameters must be copied before the codec is opened, since they carry the
    // setup data a decoder may need. A failure up to this point leaves the probe as it was.
    if (!codec || av()->ParametersToContext(codec.get(), stream->codecpar) < 0 ||
        av()->OpenCodec(codec.get(), decoder, nullptr) < 0)
        return;
    AVPacket* packet = av()->PacketAlloc();
    AVFrame* frame = av()->FrameAlloc();
    bool got = false;
    // The limit counts packets of all streams, not just the video's. A decoder may take several
    // packets before it gives a picture, so a failed ReceiveFrame just means going on to the next
    // one.
    for (int n = 0; !got && n < MaxPacketsForPicture && av()->ReadFrame(format, packet) >= 0; ++n) {
        if (packet->stream_index == stream->index && av()->SendPacket(codec.get(), packet) >= 0)
            got = av()->ReceiveFrame(codec.get(), frame) >= 0;
        // The same packet is filled again on the next turn, so its data is released here whether
        // or not it was sent.
        av()->PacketUnref(packet);
    }
    // A null packet tells the decoder that no more input follows, which makes it hand over a
    // picture it was holding back for reordering. This helps with very short files.
    if (!got && av()->SendPacket(codec.get(), nullptr) >= 0)
        got = av()->ReceiveFrame(codec.get(), frame) >= 0;
    // Values already found in the container are kept; the picture only fills the gaps, each of the
    // two on its own. The side data belongs to the frame, so it has to be copied before FrameFree.
    if (got) {
        if (const AVFrameSideData* side =
                av()->FrameSideData(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
            side && !probe.MasteringDisplay.Present)
            takeMastering(probe, *reinterpret_cast<const AVMasteringDisplayMetadata*>(side->data));
        if (const AVFrameSideData* side = av()->FrameSideData(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
            side && probe.MaxContentLight == 0)
            takeLight(probe, *reinterpret_cast<const AVContentLightMetadata*>(side->data));
    }
    av()->FrameFree(&frame);
    av()->PacketFree(&packet);
}

} // namespace

TStreamProbe TStreamProbe::Of(const QString& path)
{
    TStreamProbe probe;
    if (!av() || !container())
        return probe; // ffmpeg's libraries are missing: the source reads as unknown
    // The context is allocated by hand so that the interrupt callback is already in place while
    // the file is being opened.
    AVFormatContext* raw = container()->AllocContext();
    if (!raw)
        return probe;
    auto deadline = std::chrono::steady_clock::now() + ReadTimeout;
    raw->interrupt_callback = {pastDeadline, &deadline};
    // The protocol prefix keeps a name such as "a:b.mp4" from being read as a protocol "a".
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (container()->OpenInput(&raw, url.constData(), nullptr, nullptr) < 0)
        return probe; // the library has freed the context
    // Ownership starts only now: after a failed open the context is already gone, and closing it
    // would free it twice. `format` is declared after `deadline`, so it is closed while the
    // deadline its callback points to still exists.
    std::unique_ptr<AVFormatContext, ContextCloser> format(raw);
    if (container()->FindStreamInfo(format.get(), nullptr) < 0)
        return probe;
    // Set once the streams are known, so a probe with Read false holds no details of the file.
    probe.Read = true;
    // ffmpeg gives the duration in units of 1/AV_TIME_BASE second, so 12500000 becomes 12.5. An
    // unknown duration leaves the field at its default.
    if (format->duration != AV_NOPTS_VALUE)
        probe.Duration = double(format->duration) / AV_TIME_BASE;

    // One counter per kind, indexed by the value of TKind, so a further kind needs a larger array.
    int counts[4] = {};
    const AVStream* video = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        TStream entry;
        entry.Index = int(i);
        entry.Kind = par->codec_type == AVMEDIA_TYPE_VIDEO      ? TKind::video
                     : par->codec_type == AVMEDIA_TYPE_AUDIO    ? TKind::audio
                     : par->codec_type == AVMEDIA_TYPE_SUBTITLE ? TKind::subtitle
                                                                : TKind::other;
        // Numbers the stream among those of its own kind: in a file with one video and then two
        // audio streams, the second audio has Index 2 and KindIndex 1. Cover pictures count as
        // video here.
        entry.KindIndex = counts[int(entry.Kind)]++;
        entry.Codec = nameOr(av()->CodecName(par->codec_id));
        if (const AVDictionaryEntry* tag = av()->DictGet(stream->metadata, "language", nullptr, 0))
            entry.Language = QString::fromUtf8(tag->value).toLower();
        entry.Channels = par->ch_layout.nb_channels;
        char layout[64] = {};
        if (par->ch_layout.nb_channels > 0 &&
            av()->DescribeLayout(&par->ch_layout, layout, sizeof layout) > 0)
            entry.ChannelLayout = QString::fromUtf8(layout);
        if (const AVCodecDescriptor* descriptor = av()->CodecDescriptor(par->codec_id))
            entry.BitmapSubtitle = (descriptor->props & AV_CODEC_PROP_BITMAP_SUB) != 0;
        entry.AttachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        // Cover art is stored as a video stream, so it is passed over. FirstVideo uses the same
        // rule, and the two must agree, or the colour details would describe another stream.
        if (entry.Kind == TKind::video && !entry.AttachedPicture && !video)
            video = stream;
        probe.Streams << entry;
    }
    // A file with sound only is still a successful read: Read is true and the streams are listed.
    if (!video)
        return probe;
    const AVCodecParameters* par = video->codecpar;
    probe.ColourPrimaries = nameOr(av()->PrimariesName(par->color_primaries));
    probe.ColourTransfer = nameOr(av()->TransferName(par->color_trc));
    probe.ColourMatrix = nameOr(av()->SpaceName(par->color_space));
    if (const AVPixFmtDescriptor* pixels = av()->PixelFormat(AVPixelFormat(par->format)))
        probe.BitDepth = pixels->comp[0].depth;
    // The size is compared with the structure before the cast, so a block that is too short is
    // ignored instead of being read past its end.
    size_t size = 0;
    if (const uint8_t* data = av()->StreamSideData(video, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        data && size >= sizeof(AVMasteringDisplayMetadata))
        takeMastering(probe, *reinterpret_cast<const AVMasteringDisplayMetadata*>(data));
    if (const uint8_t* data = av()->StreamSideData(video, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        data && size >= sizeof(AVContentLightMetadata))
        takeLight(probe, *reinterpret_cast<const AVContentLightMetadata*>(data));
    // IsHdr looks at ColourTransfer, so this has to come after the names are filled in. Decoding
    // is the slow path, and other sources skip it.
    if (probe.IsHdr() && (!probe.MasteringDisplay.Present || probe.MaxContentLight == 0))
        readPictureMetadata(probe, format.get(), video);
    return probe;
}

// The pointer leads into Streams, so it is valid only while this probe exists and its list is not
// changed. Null means there is no video other than cover art.
const TStreamProbe::TStream* TStreamProbe::FirstVideo() const
{
    for (const TStream& stream : Streams) {
        if (stream.Kind == TKind::video && !stream.AttachedPicture)
            return &stream;
    }
    return nullptr;
}

// Returns copies in file order; for video this includes cover pictures, unlike FirstVideo.
QList<TStreamProbe::TStream> TStreamProbe::OfKind(TKind kind) const
{
    QList<TStream> streams;
    for (const TStream& stream : Streams) {
        if (stream.Kind == kind)
            streams << stream;
    }
    return streams;
}

// These are ffmpeg's names for the PQ and HLG transfer curves. A source that does not state its
// transfer counts as not HDR, even if it carries mastering data.
bool TStreamProbe::IsHdr() const
{
    return ColourTransfer == u"smpte2084" || ColourTransfer == u"arib-std-b67";
}
