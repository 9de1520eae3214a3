/*
 * Looks up by name the ffmpeg functions that the stream probe calls. The constructor passes every
 * function pointer to TAvLibraries::Require along with the one shared FMissing text. Get then
 * hands out the single instance only if that text stayed empty, so a caller holds either the full
 * set of functions or a null pointer.
 */
#include "engine/ffmpeg/TAvStreamLibrary.h"

#include "engine/output/TAvLibraries.h"

const TAvStreamLibrary* TAvStreamLibrary::Get()
{
    // The language runs this initialisation once, even when several threads arrive together. A
    // failed lookup is therefore kept too: later calls return null without trying again.
    static const TAvStreamLibrary library;
    return library.FMissing.isEmpty() ? &library : nullptr;
}

TAvStreamLibrary::TAvStreamLibrary()
{
    using TName = TAvLibraries::TName;
    const TAvLibraries& av = TAvLibraries::Get();
    // The name is plain text, which the compiler cannot match against the pointer's declared type,
    // so name and member must be changed together.
    av.Require(TName::avformat, "av_read_frame", ReadFrame, FMissing);
    av.Require(TName::avformat, "av_stream_get_side_data", StreamSideData, FMissing);

    av.Require(TName::avcodec, "avcodec_find_decoder", FindDecoder, FMissing);
    av.Require(TName::avcodec, "avcodec_alloc_context3", AllocCodec, FMissing);
    av.Require(TName::avcodec, "avcodec_parameters_to_context", ParametersToContext, FMissing);
    av.Require(TName::avcodec, "avcodec_open2", OpenCodec, FMissing);
    av.Require(TName::avcodec, "avcodec_free_context", FreeCodec, FMissing);
    av.Require(TName::avcodec, "avcodec_send_packet", SendPacket, FMissing);
    av.Require(TName::avcodec, "avcodec_receive_frame", ReceiveFrame, FMissing);
    av.Require(TName::avcodec, "av_packet_alloc", PacketAlloc, FMissing);
    av.Require(TName::avcodec, "av_packet_free", PacketFree, FMissing);
    av.Require(TName::avcodec, "av_packet_unref", PacketUnref, FMissing);
    av.Require(TName::avcodec, "avcodec_get_name", CodecName, FMissing);
    av.Require(TName::avcodec, "avcodec_descriptor_get", CodecDescriptor, FMissing);

    av.Require(TName::avutil, "av_frame_alloc", FrameAlloc, FMissing);
    av.Require(TName::avutil, "av_frame_free", FrameFree, FMissing);
    av.Require(TName::avutil, "av_frame_get_side_data", FrameSideData, FMissing);
    av.Require(TName::avutil, "av_dict_get", DictGet, FMissing);
    av.Require(TName::avutil, "av_channel_layout_describe", DescribeLayout, FMissing);
    av.Require(TName::avutil, "av_color_primaries_name", PrimariesName, FMissing);
    av.Require(TName::avutil, "av_color_transfer_name", TransferName, FMissing);
    av.Require(TName::avutil, "av_color_space_name", SpaceName, FMissing);
    av.Require(TName::avutil, "av_pix_fmt_desc_get", PixelFormat, FMissing);
}
