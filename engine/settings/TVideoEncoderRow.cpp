/*
 * Holds the ffmpeg arguments of the video encoders on offer in one constant table, with a lookup
 * by name and a joined list of the names. The rows are built on the first call of
 * VideoEncoderTable, and the other two public functions go through that call, so they share one
 * table and its order. The texts carry placeholders such as %bitrate% and %ratecontrol%, which
 * nothing here replaces. A row's rate texts are written to fit the spot where %ratecontrol% stands
 * in its segment.
 */
#include "engine/settings/TVideoEncoderRow.h"

#include <array>

namespace {

// x264's own options as the H.264 MP4 output has always had them, so that H.264 into another
// container encodes alike.
const QString X264Segment = QStringLiteral(
    "-x264opts level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:"
    "%ratecontrol%keyint=%gop%%tff% -c:v libx264 -profile high -pix_fmt yuv420p");

// Shared by the x265 and NVENC rows. The peak rate equals the target, so only the buffer lets the
// stream rise above it for a while. The "k" belongs to the text because the numbers come in
// kbit/s: 5000 with a buffer of 10000 gives "-b:v 5000k -maxrate 5000k -bufsize 10000k".
const QString SoftwareBitRate = QStringLiteral("-b:v %bitrate%k -maxrate %bitrate%k -bufsize %bufsize%k");

// The render node every VAAPI and QSV row opens; a machine with several cards uses the first.
const QString RenderNode = QStringLiteral("/dev/dri/renderD128");

// A scale, when there is one, goes before the upload: the device's pictures are not the CPU's.
const QString VaapiUpload = QStringLiteral("format=nv12,hwupload");

// The values are matched to the fields of TVideoEncoderRow by position, so a field added in the
// middle of the struct shifts every row. Rows that stop at UploadFilter keep the default
// KeyframeSeconds of 1. The array size must equal the number of rows: a larger one compiles but
// leaves a row with an empty Name, which a search for an empty name would find and IsCopy would
// take for the stream copy.
std::array<TVideoEncoderRow, 13> makeTable()
{
    // The first name is the default container, so rows with this list default to mp4. WebM is left
    // out because it does not take H.264 or HEVC.
    const QStringList allButWebm = {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("ts")};
    // The trailing blank keeps the device path apart from the argument that follows.
    const QString vaapiDevice = QStringLiteral("-vaapi_device ") + RenderNode + u' ';
    // The first "hw" is the name given to the device, and -filter_hw_device refers to it by that
    // name, so the two must stay alike. Without the second option the hwupload filter is not told
    // which device to use.
    const QString qsvDevice = QStringLiteral("-init_hw_device qsv=hw:hw,child_device=") + RenderNode +
                              QStringLiteral(" -filter_hw_device hw ");
    // In the x264 row %ratecontrol% sits inside the -x264opts list, so its rate texts are
    // key=value pairs ending in a colon: quality 20 gives "crf=20:keyint=". The other encoding
    // rows take whole ffmpeg options there. VP9 and NVENC add "-b:v 0" to the quality text so that
    // no target bit rate limits the constant quality. Where a segment names a pixel format, it has
    // to agree with BitDepth: yuv420p10le goes with 10.
    return {{
        {QStringLiteral("h264"),
         QStringLiteral("H.264 (x264)"),
         QStringLiteral("libx264"),
         QStringLiteral("h264"),
         allButWebm,
         X264Segment,
         QStringLiteral(
             "bitrate=%bitrate%:vbv-maxrate=%bitrate%:vbv-bufsize=%bufsize%:ratetol=1:vbv-init=1:"),
         QStringLiteral("crf=%quality%:"),
         51,
         8,
         TEncoderDevice::none,
         {},
         {}},
        {QStringLiteral("hevc"),
         QStringLiteral("HEVC (x265)"),
         QStringLiteral("libx265"),
         QStringLiteral("hevc"),
         {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("ts")},
         QStringLiteral("-c:v libx265 -preset medium -pix_fmt yuv420p %ratecontrol%"),
         SoftwareBitRate,
         QStringLiteral("-crf %quality%"),
         51,
         8,
         TEncoderDevice::none,
         {},
         {},
         10},
        {QStringLiteral("hevc10"),
         QStringLiteral("HEVC 10-bit (x265)"),
         QStringLiteral("libx265"),
         QStringLiteral("hevc"),
         {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("ts")},
         QStringLiteral("-c:v libx265 -preset medium -profile:v main10 -pix_fmt yuv420p10le %ratecontrol%"),
         SoftwareBitRate,
         QStringLiteral("-crf %quality%"),
         51,
         10,
         TEncoderDevice::none,
         {},
         {},
         10},
        {QStringLiteral("av1"),
         QStringLiteral("AV1 (SVT-AV1)"),
         QStringLiteral("libsvtav1"),
         QStringLiteral("av1"),
         {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm")},
         QStringLiteral("-c:v libsvtav1 -preset 8 -pix_fmt yuv420p10le %ratecontrol%"),
         QStringLiteral("-b:v %bitrate%k"),
         QStringLiteral("-crf %quality%"),
         63,
         10,
         TEncoderDevice::none,
         {},
         {},
         10},
        {QStringLiteral("vp9"),
         QStringLiteral("VP9 (libvpx)"),
         QStringLiteral("libvpx-vp9"),
         QStringLiteral("vp9"),
         {QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("mp4")},
         QStringLiteral(
             "-c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 -pix_fmt yuv420p %ratecontrol%"),
         QStringLiteral("-b:v %bitrate%k"),
         QStringLiteral("-crf %quality% -b:v 0"),
         63,
         8,
         TEncoderDevice::none,
         {},
         {},
         10},
        {QStringLiteral("mpeg2"),
         QStringLiteral("MPEG-2"),
         QStringLiteral("mpeg2video"),
         QStringLiteral("mpeg2video"),
         {QStringLiteral("ts"), QStringLiteral("mkv"), QStringLiteral("mp4")},
         QStringLiteral("%ratecontrol% -vcodec mpeg2video -sc_threshold 1000000000"),
         QStringLiteral("-b:v %bitrate%k -minrate %bitrate%k -maxrate %bitrate%k -bufsize %bufsize%k"),
         QString(),
         0,
         8,
         TEncoderDevice::none,
         {},
         {}},
        {QStringLiteral("copy"),
         QStringLiteral("Copy (no re-encode)"),
         QString(),
         QString(),
         {QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("ts"), QStringLiteral("webm")},
         QStringLiteral("-c:v copy"),
         QString(),
         QString(),
         0,
         0,
         TEncoderDevice::none,
         {},
         {}},
        {QStringLiteral("h264-vaapi"), QStringLiteral("H.264 (VAAPI)"), QStringLiteral("h264_vaapi"),
         QStringLiteral("h264"), allButWebm, QStringLiteral("-c:v h264_vaapi %ratecontrol%"),
         QStringLiteral("-b:v %bitrate%k -maxrate %bitrate%k"), QStringLiteral("-rc_mode CQP -qp %quality%"),
         51, 8, TEncoderDevice::vaapi, vaapiDevice, VaapiUpload},
        {QStringLiteral("hevc-vaapi"), QStringLiteral("HEVC (VAAPI)"), QStringLiteral("hevc_vaapi"),
         QStringLiteral("hevc"), allButWebm, QStringLiteral("-c:v hevc_vaapi %ratecontrol%"),
         QStringLiteral("-b:v %bitrate%k -maxrate %bitrate%k"), QStringLiteral("-rc_mode CQP -qp %quality%"),
         51, 8, TEncoderDevice::vaapi, vaapiDevice, VaapiUpload},
        {QStringLiteral("h264-nvenc"),
         QStringLiteral("H.264 (NVENC)"),
         QStringLiteral("h264_nvenc"),
         QStringLiteral("h264"),
         allButWebm,
         QStringLiteral("-c:v h264_nvenc -preset p5 -pix_fmt yuv420p %ratecontrol%"),
         SoftwareBitRate,
         QStringLiteral("-rc vbr -cq %quality% -b:v 0"),
         51,
         8,
         TEncoderDevice::nvenc,
         {},
         {}},
        {QStringLiteral("hevc-nvenc"),
         QStringLiteral("HEVC (NVENC)"),
         QStringLiteral("hevc_nvenc"),
         QStringLiteral("hevc"),
         allButWebm,
         QStringLiteral("-c:v hevc_nvenc -preset p5 -pix_fmt yuv420p %ratecontrol%"),
         SoftwareBitRate,
         QStringLiteral("-rc vbr -cq %quality% -b:v 0"),
         51,
         8,
         TEncoderDevice::nvenc,
         {},
         {}},
        {QStringLiteral("h264-qsv"), QStringLiteral("H.264 (Quick Sync)"), QStringLiteral("h264_qsv"),
         QStringLiteral("h264"), allButWebm, QStringLiteral("-c:v h264_qsv -preset medium %ratecontrol%"),
         QStringLiteral("-b:v %bitrate%k -maxrate %bitrate%k"), QStringLiteral("-global_quality %quality%"),
         51, 8, TEncoderDevice::qsv, qsvDevice, QStringLiteral("format=nv12,hwupload=extra_hw_frames=64")},
        {QStringLiteral("hevc-qsv"), QStringLiteral("HEVC (Quick Sync)"), QStringLiteral("hevc_qsv"),
         QStringLiteral("hevc"), allButWebm, QStringLiteral("-c:v hevc_qsv -preset medium %ratecontrol%"),
         QStringLiteral("-b:v %bitrate%k -maxrate %bitrate%k"), QStringLiteral("-global_quality %quality%"),
         51, 8, TEncoderDevice::qsv, qsvDevice, QStringLiteral("format=nv12,hwupload=extra_hw_frames=64")},
    }};
}

} // namespace

std::span<const TVideoEncoderRow> VideoEncoderTable()
{
    // Built once, even when several threads make the first call together, and never moved, so
    // spans and row pointers stay valid until the program ends. The first call reads the string
    // constants above and so has to come after their initialisation.
    static const std::array<TVideoEncoderRow, 13> table = makeTable();
    return table;
}

const TVideoEncoderRow* FindVideoEncoder(const QString& name)
{
    for (const TVideoEncoderRow& row : VideoEncoderTable()) {
        // The comparison is exact: "hevc" finds its row, "HEVC" gives nullptr. The first match
        // wins, so a second row with the same name would never be reached.
        if (row.Name == name)
            return &row;
    }
    return nullptr;
}

QString VideoEncoderNames(const QString& separator)
{
    QStringList names;
    for (const TVideoEncoderRow& row : VideoEncoderTable())
        names << row.Name;
    return names.join(separator);
}
