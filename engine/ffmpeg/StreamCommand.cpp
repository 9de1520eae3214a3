/*
 * Turns a choice of container, video encoder and audio codec into ffmpeg arguments.
 * BuildStreamTemplate works from settings and choice alone and leaves "%streams%" open.
 * StreamArgsFor works out for one probed source which streams are mapped and which HDR values go
 * along, and BuildFileCommand joins the two. A source that does not suit the choice is reported
 * through Problem; Args may then be half filled and must not be used. Both functions dereference
 * the choice's Video, Audio and Container, which must be set.
 */
#include "engine/ffmpeg/StreamCommand.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/settings/TAudioCodecRow.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TRateMode.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/settings/TVideoRateTableRow.h"
#include "engine/settings/TVideoSizeTableRow.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <algorithm>

namespace {

const qint64 Mpeg2BufferSize = 9776;

// Indexed by "Rotate". CommandBuilder.cpp holds a table of its own, so a change to one does not
// reach the other.
const char16_t* const RotationFilters[] = {
    nullptr, u"transpose=0", u"transpose=1", u"transpose=2", u"transpose=3", u"transpose=2,transpose=2",
};

QString templateText(QString text)
{
    // Only for texts without slots of their own: a "%s" passed through here becomes "%%s" and
    // leaves BuildFileCommand as plain text.
    return text.replace(u'%', QStringLiteral("%%"));
}

QString number(qint64 value)
{
    return QString::number(value);
}

// The rotation and, for a hardware encoder, the scale and the upload to the device, as one chain:
// a second -vf would replace the first.
QString filterChain(const JsonValue& settings, const TVideoEncoderRow& video, const QString& size)
{
    QStringList filters;
    const qint64 rotate = settings.member(QStringLiteral("Rotate")).asInt();
    if (rotate > 0 && rotate < qint64(std::size(RotationFilters)))
        filters << QString::fromUtf16(RotationFilters[rotate]);
    // Scaling follows the rotation, so the size is that of the finished picture: scaled to
    // 1280x720 first and then turned a quarter, it would come out as 720x1280. It precedes the
    // upload because afterwards the frames are in device memory, out of reach of the software
    // scale filter.
    if (video.IsHardware() && !video.UploadFilter.isEmpty()) {
        if (!size.isEmpty())
            filters << QStringLiteral("scale=s=") + size;
        filters << video.UploadFilter;
    }
    if (filters.isEmpty())
        return {};
    return QStringLiteral("-vf \"") + filters.join(u',') + QStringLiteral("\" ");
}

QString videoArgs(const JsonValue& settings, const TVideoEncoderRow& video, const TContainerRow& container,
                  const TVideoRateTableRow& rate)
{
    if (video.IsCopy())
        return video.Segment;
    // An encoder without QualityArgs falls back to the bit rate, even when the settings ask for
    // constant quality.
    const bool quality = RateModeOf(settings) == TRateMode::constantQuality && !video.QualityArgs.isEmpty();
    const qint64 bitRate = settings.member(QStringLiteral("BitRate")).asInt();
    const qint64 bufferSize = video.Name == u"mpeg2" ? Mpeg2BufferSize : H264BufferSize(bitRate, rate);
    const QString qualityKey = QStringLiteral("Quality");
    // Limited to the encoder's own scale: 70 with a MaxQuality of 51 gives 51. DefaultQuality
    // stands in only for a missing setting and is not limited.
    const qint64 level = settings.hasMember(qualityKey)
                             ? std::clamp<qint64>(settings.member(qualityKey).asInt(), 0, video.MaxQuality)
                             : DefaultQuality;
    QString rateControl = quality ? video.QualityArgs : video.BitRateArgs;
    // %quality%, %bitrate% and %bufsize% are replaced only in the rate text, before it joins the
    // segment; %tff% and %gop% are replaced in the joined text. A placeholder left over would be
    // doubled by BuildStreamTemplate and reach ffmpeg as plain text.
    rateControl.replace(QStringLiteral("%quality%"), number(level));
    rateControl.replace(QStringLiteral("%bitrate%"), number(bitRate));
    rateControl.replace(QStringLiteral("%bufsize%"), number(bufferSize));
    QString segment = video.Segment;
    segment.replace(QStringLiteral("%ratecontrol%"), rateControl);
    segment.replace(QStringLiteral("%tff%"), rate.Interlaced ? QStringLiteral(":tff=1") : QString());
    segment.replace(QStringLiteral("%gop%"), number(FrameRateToInt(rate.FrameRate)));
    // Players of Apple's make take HEVC in MP4 only under this tag.
    if (video.Codec == u"hevc" && container.Name == u"mp4")
        segment += QStringLiteral(" -tag:v hvc1");
    return segment;
}

QString audioArgs(const TStreamChoice& choice)
{
    const TAudioCodecRow& audio = *choice.Audio;
    if (audio.IsNone())
        return QStringLiteral("-an");
    if (audio.IsCopy())
        return QStringLiteral("-c:a copy");
    // An Encoder of aac at 192 without SourceChannels gives -c:a aac -ac 2 -b:a 192k. The options
    // name no stream index, so they hold for each mapped audio stream.
    QString args = QStringLiteral("-c:a ") + audio.Encoder;
    if (!choice.SourceChannels)
        args += QStringLiteral(" -ac 2");
    if (audio.TakesBitRate)
        args += QStringLiteral(" -b:a ") + number(choice.AudioBitRate) + u'k';
    return args;
}

QString cannotGoInto(const QString& what, const TContainerRow& container)
{
    return FormatText(LoadResString(rsCannotGoInto), {what, container.Caption});
}

// The subtitle conversion of the container; empty when it copies them.
QString subtitleCodec(const TContainerRow& container)
{
    // A new carriage kind needs a case here and in carries; without one it is copied here and
    // accepted there.
    switch (container.Subtitles) {
    case TSubtitleCarriage::textAsMovText:
        return QStringLiteral("mov_text");
    case TSubtitleCarriage::textAsWebVtt:
        return QStringLiteral("webvtt");
    case TSubtitleCarriage::asTheyAre:
    case TSubtitleCarriage::dvbOnly:
        break;
    }
    return QStringLiteral("copy");
}

bool carries(const TContainerRow& container, const TStreamProbe::TStream& subtitle)
{
    switch (container.Subtitles) {
    case TSubtitleCarriage::textAsMovText:
    case TSubtitleCarriage::textAsWebVtt:
        return !subtitle.BitmapSubtitle;
    case TSubtitleCarriage::dvbOnly:
        return subtitle.Codec == u"dvb_subtitle";
    case TSubtitleCarriage::asTheyAre:
        break;
    }
    return true;
}

QString mapOf(const QString& specifier)
{
    // The first -map switches off ffmpeg's own stream selection, so a stream without a map is left
    // out. The trailing blank lets maps be strung together.
    return QStringLiteral("-map 0:") + specifier + u' ';
}

QList<TStreamProbe::TStream> chosenAudio(const TStreamChoice& choice, const TStreamProbe& probe,
                                         TStreamArgs& result)
{
    const QList<TStreamProbe::TStream> audio = probe.OfKind(TStreamProbe::TKind::audio);
    if (audio.isEmpty() || choice.Tracks == TStreamChoice::TTracks::all)
        return audio;
    if (choice.Tracks == TStreamChoice::TTracks::first)
        return {audio.first()};
    QList<TStreamProbe::TStream> chosen;
    // The order of Languages decides, not that of the source: with ger and eng chosen, a source
    // holding eng and then ger gives ger first.
    for (const QString& language : choice.Languages) {
        for (const TStreamProbe::TStream& stream : audio) {
            if (stream.Language == language)
                chosen << stream;
        }
    }
    // No match is a note, not a problem: the file goes on with its first track instead of without
    // sound.
    if (chosen.isEmpty()) {
        result.Notes << FormatText(LoadResString(rsNoTrackOfLanguages), {choice.Languages.join(u',')});
        chosen << audio.first();
    }
    return chosen;
}

// x265 and SVT-AV1 write the mastering display in these units: chromaticities in 0.00002, light
// in 0.0001 cd/m² for x265; plain numbers for SVT-AV1.
QString x265MasteringDisplay(const TStreamProbe::TMasteringDisplay& m)
{
    // 0.3127 / 0.00002 gives 15635. A plain cast could lose one when the product falls just below
    // the whole number.
    auto xy = [](const double* p) {
        return QStringLiteral("(%1,%2)").arg(qRound64(p[0] * 50000)).arg(qRound64(p[1] * 50000));
    };
    // Primaries is held as red, green, blue but written as green, blue, red; the maximum light
    // goes before the minimum.
    return QStringLiteral("G") + xy(m.Primaries[1]) + u'B' + xy(m.Primaries[2]) + u'R' + xy(m.Primaries[0]) +
           QStringLiteral("WP") + xy(m.WhitePoint) +
           QStringLiteral("L(%1,%2)")
               .arg(qRound64(m.MaxLuminance * 10000))
               .arg(qRound64(m.MinLuminance * 10000));
}

QString svtMasteringDisplay(const TStreamProbe::TMasteringDisplay& m)
{
    // Four decimals keep a minimum light of 0.0001 cd/m² from becoming zero.
    auto xy = [](const double* p) {
        return QStringLiteral("(%1,%2)").arg(p[0], 0, 'f', 4).arg(p[1], 0, 'f', 4);
    };
    return QStringLiteral("G") + xy(m.Primaries[1]) + u'B' + xy(m.Primaries[2]) + u'R' + xy(m.Primaries[0]) +
           QStringLiteral("WP") + xy(m.WhitePoint) +
           QStringLiteral("L(%1,%2)").arg(m.MaxLuminance, 0, 'f', 4).arg(m.MinLuminance, 0, 'f', 4);
}

QString hdrArgs(const TVideoEncoderRow& video, const TStreamProbe& probe)
{
    // The three colour tags are given for every encoder; mastering display and content light only
    // for the two with a branch below.
    QString args = QStringLiteral("-color_primaries ") + probe.ColourPrimaries +
                   QStringLiteral(" -color_trc ") + probe.ColourTransfer + QStringLiteral(" -colorspace ") +
                   probe.ColourMatrix + u' ';
    QStringList params;
    if (video.Encoder == u"libx265") {
        params << QStringLiteral("hdr10=1") << QStringLiteral("repeat-headers=1");
        if (probe.MasteringDisplay.Present)
            params << QStringLiteral("master-display=") + x265MasteringDisplay(probe.MasteringDisplay);
        if (probe.MaxContentLight > 0)
            params
                << QStringLiteral("max-cll=%1,%2").arg(probe.MaxContentLight).arg(probe.MaxFrameAverageLight);
        args += QStringLiteral("-x265-params ") + params.join(u':') + u' ';
    } else if (video.Encoder == u"libsvtav1") {
        if (probe.MasteringDisplay.Present)
            params << QStringLiteral("mastering-display=") + svtMasteringDisplay(probe.MasteringDisplay);
        if (probe.MaxContentLight > 0)
            params << QStringLiteral("content-light=%1,%2")
                          .arg(probe.MaxContentLight)
                          .arg(probe.MaxFrameAverageLight);
        // Unlike the x265 list, this one can be empty, and the option would then swallow the next
        // argument as its value.
        if (!params.isEmpty())
            args += QStringLiteral("-svtav1-params ") + params.join(u':') + u' ';
    }
    return args;
}

} // namespace

QString BuildStreamTemplate(const JsonValue& settings, const TStreamChoice& choice)
{
    const TVideoEncoderRow& video = *choice.Video;
    const TContainerRow& container = *choice.Container;
    const TVideoRateTableRow rate = FindVideoRate(settings.member(QStringLiteral("FrameRate")).asString());
    const QString resolutionSetting = settings.member(QStringLiteral("Resolution")).asString();
    const QString size =
        NamesSourceSize(resolutionSetting) ? QString() : resolutionSetting.section(u' ', 0, 0).toLower();

    // The rotation is already in filterChain's -vf, and a second -vf from VideoFilterArgs would
    // replace that whole chain. Trim and extra options stay in force, also for copied video. The
    // deep copy leaves the caller's settings unchanged.
    JsonValue trimOnly = settings.deepCopy();
    trimOnly.setMember(QStringLiteral("Rotate"), JsonValue::makeInt(0));
    const QString filters =
        (video.IsCopy() ? QString() : filterChain(settings, video, size)) + VideoFilterArgs(trimOnly);

    // Device and seek options must stand before -i to act on the input. Only inserted texts are
    // doubled; the literals hold the real slots. The second "%s" may become an audio filter, which
    // ffmpeg refuses on a copied stream, so copied audio needs a maxVolume of 0.
    QString text = templateText(video.DeviceArgs) + templateText(InputSeekArgs(settings)) +
                   QStringLiteral("-i \"%s\"%s ") + templateText(filters) +
                   QStringLiteral("%intinp%%streams%-map_metadata 0 -map_chapters 0 "
                                  "-metadata service_provider=\"Corvane\" ") +
                   audioArgs(choice) + u' ' + templateText(videoArgs(settings, video, container, rate));
    if (!video.IsCopy()) {
        // The interlace flags are joined to this word without a blank, so nothing may be put
        // between them.
        text += QStringLiteral(" -flags +cgop");
        if (rate.Interlaced)
            text += QStringLiteral("+ilme+ildct");
        if (!size.isEmpty() && video.UploadFilter.isEmpty()) // else scaled before the upload
            text += QStringLiteral(" -s ") + templateText(size);
        // The key-frame distance is in frames: 30000/1001 counts as 30, so a KeyframeSeconds of 2
        // gives -g 60.
        text += QStringLiteral(" -r ") + rate.FrameRate + QStringLiteral(" -g ") +
                number(FrameRateToInt(rate.FrameRate) * video.KeyframeSeconds) + QStringLiteral(" -aspect ") +
                templateText(settings.member(QStringLiteral("AspectRatio")).asString());
    }
    return text + u' ' + container.MuxerArgs + QStringLiteral(" -y \"%s\"");
}

QString HdrProblem(const TStreamChoice& choice, const TStreamProbe& probe)
{
    // A copied picture keeps its own bit depth, so only encoding into fewer than ten bits is
    // refused. Video may be null here, unlike in StreamArgsFor.
    if (!choice.Video || choice.Video->IsCopy() || !probe.IsHdr() || choice.Video->BitDepth >= 10)
        return {};
    return FormatText(LoadResString(rsHdrIntoEightBit), {probe.ColourTransfer, choice.Video->Caption});
}

TStreamArgs StreamArgsFor(const TStreamChoice& choice, const TStreamProbe& probe)
{
    TStreamArgs result;
    const TVideoEncoderRow& video = *choice.Video;
    const TContainerRow& container = *choice.Container;
    // Nothing is known of the source, so codecs and HDR go untested. The question mark makes a map
    // optional: -map 0:a:m:language:ger? is passed over when no such track exists. The video map
    // has none, so a source without video fails in ffmpeg.
    if (!probe.Read) {
        result.Args = mapOf(QStringLiteral("v:0"));
        if (!choice.Audio->IsNone()) {
            if (choice.Tracks == TStreamChoice::TTracks::all)
                result.Args += mapOf(QStringLiteral("a?"));
            else if (choice.Tracks == TStreamChoice::TTracks::first)
                result.Args += mapOf(QStringLiteral("a:0?"));
            for (const QString& language : choice.Languages)
                result.Args += mapOf(QStringLiteral("a:m:language:") + language + u'?');
        }
        if (choice.CopySubtitles)
            result.Args +=
                mapOf(QStringLiteral("s?")) + QStringLiteral("-c:s ") + subtitleCodec(container) + u' ';
        return result;
    }

    const TStreamProbe::TStream* picture = probe.FirstVideo();
    if (picture) {
        // WebM is defined for these video codecs only. An encoded picture is not tested here,
        // since the source's codec no longer matters.
        if (video.IsCopy() && container.Name == u"webm" &&
            !QStringList{QStringLiteral("vp8"), QStringLiteral("vp9"), QStringLiteral("av1")}.contains(
                picture->Codec)) {
            result.Problem = cannotGoInto(picture->Codec, container);
            return result;
        }
        result.Args = mapOf(QStringLiteral("v:") + number(picture->KindIndex));
    }
    if (!choice.Audio->IsNone()) {
        for (const TStreamProbe::TStream& stream : chosenAudio(choice, probe, result)) {
            // One unfit track refuses the whole file instead of being dropped silently; the
            // subtitles below are treated alike.
            if (choice.Audio->IsCopy() && !container.AudioCodecs.contains(stream.Codec)) {
                result.Problem = cannotGoInto(stream.Codec, container);
                return result;
            }
            result.Args += mapOf(QStringLiteral("a:") + number(stream.KindIndex));
        }
    }
    if (choice.CopySubtitles) {
        const QList<TStreamProbe::TStream> subtitles = probe.OfKind(TStreamProbe::TKind::subtitle);
        for (const TStreamProbe::TStream& stream : subtitles) {
            if (!carries(container, stream)) {
                result.Problem = cannotGoInto(stream.Codec, container);
                return result;
            }
            result.Args += mapOf(QStringLiteral("s:") + number(stream.KindIndex));
        }
        if (!subtitles.isEmpty())
            result.Args += QStringLiteral("-c:s ") + subtitleCodec(container) + u' ';
    }
    // Has to precede hdrArgs, which would otherwise add HDR tags to an eight-bit picture.
    if (const QString hdr = HdrProblem(choice, probe); !hdr.isEmpty()) {
        result.Problem = hdr;
        return result;
    }
    if (probe.IsHdr() && !video.IsCopy())
        result.Args += hdrArgs(video, probe);
    return result;
}
