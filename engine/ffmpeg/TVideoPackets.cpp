#include "engine/ffmpeg/TVideoPackets.h"

#include "engine/ffmpeg/TAvStreamLibrary.h"
#include "engine/output/TAvFormatLibrary.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// However long or damaged the file, the answer comes within this bound.
constexpr std::chrono::seconds ReadTimeout(120);

int pastDeadline(void* deadline)
{
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

int videoStreamOf(const AVFormatContext& context)
{
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

} // namespace

std::optional<TVideoPackets> TVideoPackets::Read(const QString& path)
{
    // Opening and closing a file are the output check's own functions.
    const TAvFormatLibrary* container = TAvFormatLibrary::Get();
    const TAvStreamLibrary* av = TAvStreamLibrary::Get();
    if (!container || !av)
        return std::nullopt;
    AVFormatContext* context = container->AllocContext();
    if (!context)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + ReadTimeout;
    context->interrupt_callback = {pastDeadline, &deadline};
    // The protocol prefix keeps a name such as "a:b.mp4" from being read as a protocol "a".
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (container->OpenInput(&context, url.constData(), nullptr, nullptr) < 0)
        return std::nullopt; // the library has freed the context
    std::optional<TVideoPackets> packets;
    const int video = container->FindStreamInfo(context, nullptr) >= 0 ? videoStreamOf(*context) : -1;
    AVPacket* packet = video >= 0 ? av->PacketAlloc() : nullptr;
    if (packet) {
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (int(i) != video)
                context->streams[i]->discard = AVDISCARD_ALL;
        const AVRational base = context->streams[video]->time_base;
        // ffmpeg counts an input's times from the file's start, not from zero.
        const double offset =
            context->start_time == AV_NOPTS_VALUE ? 0 : double(context->start_time) / AV_TIME_BASE;
        packets.emplace();
        int read = 0;
        while ((read = av->ReadFrame(context, packet)) >= 0) {
            if (packet->stream_index == video) {
                // A packet without a time (as in some program streams) leaves the frames of a
                // stretch unknown: no plan rather than a wrong one.
                if (packet->pts == AV_NOPTS_VALUE) {
                    av->PacketUnref(packet);
                    read = AVERROR_INVALIDDATA;
                    break;
                }
                const double time = double(packet->pts) * base.num / base.den - offset;
                packets->Times << time;
                if (packet->flags & AV_PKT_FLAG_KEY)
                    packets->KeyTimes << time;
            }
            av->PacketUnref(packet);
        }
        if (read != AVERROR_EOF)
            packets.reset(); // cut short: a plan of part of the file would be wrong
        av->PacketFree(&packet);
    }
    if (packets) {
        // Packets come in decoding order; with reordered frames their times do not.
        std::sort(packets->Times.begin(), packets->Times.end());
        std::sort(packets->KeyTimes.begin(), packets->KeyTimes.end());
        if (context->duration != AV_NOPTS_VALUE)
            packets->Duration = double(context->duration) / AV_TIME_BASE;
        if (!std::isfinite(packets->Duration) || packets->Duration < 0)
            packets->Duration = 0;
        if (packets->Times.isEmpty())
            packets.reset();
    }
    container->CloseInput(&context);
    return packets;
}

qint64 TVideoPackets::CountIn(double from, double to) const
{
    const auto first = std::lower_bound(Times.begin(), Times.end(), from);
    return std::lower_bound(first, Times.end(), to) - first;
}
