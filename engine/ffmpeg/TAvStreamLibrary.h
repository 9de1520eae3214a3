#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

// What the stream probe (TStreamProbe) calls of ffmpeg's libraries (libavformat, libavcodec and
// libavutil; TAvLibraries loads them when a source is first probed, unless a written file was read
// before), besides opening and closing a file, which it calls of the output check's
// (TAvFormatLibrary).
class TAvStreamLibrary final
{
public:
    // The functions, found by the first call (once for all threads); null when a library cannot be
    // loaded or lacks one of them.
    static const TAvStreamLibrary* Get();

    decltype(&av_read_frame) ReadFrame = nullptr;
    decltype(&av_stream_get_side_data) StreamSideData = nullptr;

    decltype(&avcodec_find_decoder) FindDecoder = nullptr;
    decltype(&avcodec_alloc_context3) AllocCodec = nullptr;
    decltype(&avcodec_parameters_to_context) ParametersToContext = nullptr;
    decltype(&avcodec_open2) OpenCodec = nullptr;
    decltype(&avcodec_free_context) FreeCodec = nullptr;
    decltype(&avcodec_send_packet) SendPacket = nullptr;
    decltype(&avcodec_receive_frame) ReceiveFrame = nullptr;
    decltype(&av_packet_alloc) PacketAlloc = nullptr;
    decltype(&av_packet_free) PacketFree = nullptr;
    decltype(&av_packet_unref) PacketUnref = nullptr;
    decltype(&avcodec_get_name) CodecName = nullptr;
    decltype(&avcodec_descriptor_get) CodecDescriptor = nullptr;

    decltype(&av_frame_alloc) FrameAlloc = nullptr;
    decltype(&av_frame_free) FrameFree = nullptr;
    decltype(&av_frame_get_side_data) FrameSideData = nullptr;
    decltype(&av_dict_get) DictGet = nullptr;
    decltype(&av_channel_layout_describe) DescribeLayout = nullptr;
    decltype(&av_color_primaries_name) PrimariesName = nullptr;
    decltype(&av_color_transfer_name) TransferName = nullptr;
    decltype(&av_color_space_name) SpaceName = nullptr;
    decltype(&av_pix_fmt_desc_get) PixelFormat = nullptr;

private:
    TAvStreamLibrary();

    QString FMissing;
};
