#include "engine/ffmpeg/TAvStreamLibrary.h"

#include <QLibrary>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
}

namespace {

template <typename Function> bool Resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace

const TAvStreamLibrary* TAvStreamLibrary::Get()
{
    static const TAvStreamLibrary* const library = [] {
        static TAvStreamLibrary loaded;
        return loaded.Load() ? &loaded : nullptr;
    }();
    return library;
}

bool TAvStreamLibrary::Load()
{
    // Never unloaded: the libraries stay for the rest of the process, as linked ones would.
    static QLibrary avutil(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    static QLibrary avcodec(QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR);
    static QLibrary avformat(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
    if (!avutil.load() || !avcodec.load() || !avformat.load())
        return false;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    const bool resolved =
        Resolve(avutil, "av_log_set_level", logSetLevel) &&
        Resolve(avformat, "avformat_alloc_context", AllocContext) &&
        Resolve(avformat, "avformat_open_input", OpenInput) &&
        Resolve(avformat, "avformat_find_stream_info", FindStreamInfo) &&
        Resolve(avformat, "avformat_close_input", CloseInput) &&
        Resolve(avformat, "av_read_frame", ReadFrame) &&
        Resolve(avformat, "av_stream_get_side_data", StreamSideData) &&
        Resolve(avcodec, "avcodec_find_decoder", FindDecoder) &&
        Resolve(avcodec, "avcodec_alloc_context3", AllocCodec) &&
        Resolve(avcodec, "avcodec_parameters_to_context", ParametersToContext) &&
        Resolve(avcodec, "avcodec_open2", OpenCodec) && Resolve(avcodec, "avcodec_free_context", FreeCodec) &&
        Resolve(avcodec, "avcodec_send_packet", SendPacket) &&
        Resolve(avcodec, "avcodec_receive_frame", ReceiveFrame) &&
        Resolve(avcodec, "av_packet_alloc", PacketAlloc) && Resolve(avcodec, "av_packet_free", PacketFree) &&
        Resolve(avcodec, "av_packet_unref", PacketUnref) && Resolve(avcodec, "avcodec_get_name", CodecName) &&
        Resolve(avcodec, "avcodec_descriptor_get", CodecDescriptor) &&
        Resolve(avutil, "av_frame_alloc", FrameAlloc) && Resolve(avutil, "av_frame_free", FrameFree) &&
        Resolve(avutil, "av_frame_get_side_data", FrameSideData) && Resolve(avutil, "av_dict_get", DictGet) &&
        Resolve(avutil, "av_channel_layout_describe", DescribeLayout) &&
        Resolve(avutil, "av_color_primaries_name", PrimariesName) &&
        Resolve(avutil, "av_color_transfer_name", TransferName) &&
        Resolve(avutil, "av_color_space_name", SpaceName) &&
        Resolve(avutil, "av_pix_fmt_desc_get", PixelFormat);
    if (!resolved)
        return false;
    // What the libraries say about a broken file would land on the program's own error output; the
    // probe's result already tells it.
    logSetLevel(AV_LOG_QUIET);
    return true;
}
