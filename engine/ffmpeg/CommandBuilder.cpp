/*
 * Builds the ffmpeg argument texts for the H.264 and MPEG-2 encoding runs and for the volume
 * measuring run, along with output paths and the finished command line. BuildCommandTemplate turns
 * the settings into a template that still has its per-file slots, and BuildFileCommand fills these
 * with the source, the volume gain and the output. Literal percent signs travel between the two
 * doubled, so a new free settings text has to pass through templateText.
 */
#include "engine/ffmpeg/CommandBuilder.h"

#include "engine/settings/TRateMode.h"
#include "engine/settings/TVideoSizeTableRow.h"
#include "engine/text/PathText.h"
#include "platform/CommandLine.h"

#include <QFileInfo>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The "%s" slots are filled by position, as source path, volume argument and output path, so their
// order must match slotValues in BuildFileCommand. The second touches the quote before it because
// VolumeGainArgs brings its own leading blank.
const QString MainTemplate =
    QStringLiteral("%InputSeek%-i \"%s\"%s %VideoFilter%%intinp%-metadata service_provider=\"Corvane\" "
                   "-acodec aac -ac 2 -ab 128k "
                   "%VideoCodec% -flags +cgop%InterlacedOut%%size% -r %framerate% -g %gop% -aspect %aspect% "
                   "-y \"%s\"");

// One -x264opts list: ffmpeg keeps only the last one given, and everything x264 needs for its rate
// control is in this one. The MP4 muxer drops service_provider unless told to keep such tags.
const QString H264Segment = QStringLiteral(
    "-x264opts level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:"
    "%ratecontrol%keyint=%gop%%tff% "
    "-f mp4 -movflags use_metadata_tags -c:v libx264 -profile high -pix_fmt yuv420p");

// Both rate control texts end in a colon, since keyint follows directly in the option list.
const QString H264BitRate =
    QStringLiteral("bitrate=%bitrate%:vbv-maxrate=%bitrate%:vbv-bufsize=%bufsize%:ratetol=1:vbv-init=1:");
// A constant quality has no rate to hold, so no buffer either.
const QString H264Quality = QStringLiteral("crf=%1:");

// The frame size; the source size gives none, and ffmpeg keeps the picture as it is.
const QString SizeArgs = QStringLiteral(" -s %resolut%");

// Interlaced, top field first, asked of x264 inside its list: a bare word after the options would
// be taken by ffmpeg for a second output file.
const QString H264TopFieldFirst = QStringLiteral(":tff=1");

const QString Mpeg2Segment =
    QStringLiteral("-b:v %bitrate%k -minrate %bitrate%k -maxrate %bitrate%k -bufsize %bufsize%k -f mpegts "
                   "-vcodec mpeg2video -sc_threshold 1000000000");

// In kbit, and independent of bit rate and frame rate, unlike the H.264 buffer.
const qint64 Mpeg2BufferSize = 9776;

const QString MeasureTemplate = QStringLiteral("-i \"%s\" -af \"volumedetect\" -f null ");

// Indexed by the "Rotate" setting: 2 gives transpose=1, a quarter turn clockwise, and 5 makes two
// quarter turns, a half turn. Entry 0 is null and is kept from being read by the test for rotate >
// 0.
const char16_t* const RotationFilters[] = {
    nullptr, u"transpose=0", u"transpose=1", u"transpose=2", u"transpose=3", u"transpose=2,transpose=2",
};

using Substitutions = std::vector<std::pair<QString, QString>>;

// One left-to-right pass: each placeholder found in `text` is replaced by its value, and the values
// put in are never scanned again.
QString substitute(const QString& text, const Substitutions& values)
{
    QString out;
    out.reserve(text.size() + 256);
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == u'%') {
            for (const auto& [name, value] : values) {
                if (QStringView(text).mid(i).startsWith(name)) {
                    out.append(value);
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        // A percent sign that starts no listed name is copied as it is. This lets "%s" and
        // "%intinp%" pass through BuildCommandTemplate and reach BuildFileCommand.
        if (!replaced)
            out.append(text.at(i++));
    }
    return out;
}

// A settings text as it must stand in a template: BuildFileCommand turns "%%" back into "%".
QString templateText(QString text)
{
    return text.replace(u'%', QStringLiteral("%%"));
}

// The settings' texts are trimmed of blanks and control characters at both ends.
QString trimmedText(const JsonValue& settings, const QString& key)
{
    const QString text = settings.member(key).asString();
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A text of blanks only leaves begin equal to end and comes back empty, which the callers take
    // as not set.
    while (begin < end && text.at(begin) <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1) <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

qint64 roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2, where
    // std::round would give 3.
    return static_cast<qint64>(std::nearbyint(value));
}

// "0.##": up to two decimals, no trailing zeros, "." whatever the locale.
QString formatDecibels(double value)
{
    // The decimal point stops the zero stripping, so 10 goes from "10.00" over "10." to "10" and
    // keeps its own zero. A value of -0.004 becomes "-0.00" and then "-0", which the last test
    // turns into "0".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

} // namespace

QString BuildCommandTemplate(const JsonValue& settings, bool& isMp4)
{
    const TVideoRateTableRow rate = FindVideoRate(settings.member(QStringLiteral("FrameRate")).asString());
    const qint64 bitRate = settings.member(QStringLiteral("BitRate")).asInt();
    isMp4 = settings.member(QStringLiteral("VFormat")).asInt() == 0;

    QString segment;
    qint64 bufferSize = 0;
    if (isMp4) {
        const QString rateControl = RateModeOf(settings) == TRateMode::constantQuality
                                        ? H264Quality.arg(QualityOf(settings))
                                        : H264BitRate;
        // The bit rate text brings in %bitrate% and %bufsize%, which this pass does not scan
        // again; the last pass of the function fills them.
        segment = substitute(H264Segment,
                             {{QStringLiteral("%ratecontrol%"), rateControl},
                              {QStringLiteral("%tff%"), rate.Interlaced ? H264TopFieldFirst : QString()}});
        bufferSize = H264BufferSize(bitRate, rate);
    } else {
        segment = Mpeg2Segment;
        bufferSize = Mpeg2BufferSize;
    }

    const QString resolutionSetting = settings.member(QStringLiteral("Resolution")).asString();
    QString resolution = resolutionSetting.toLower();
    const qsizetype blank = resolution.indexOf(u' ');
    if (blank >= 0)
        resolution.truncate(blank);

    // The segment goes in first, so that its own placeholders are filled with the template's.
    const QString fixedText =
        substitute(MainTemplate,
                   {{QStringLiteral("%VideoCodec%"), segment},
                    {QStringLiteral("%size%"), NamesSourceSize(resolutionSetting) ? QString() : SizeArgs}});
    // Free settings texts are doubled by templateText; numbers and fixed flags need no doubling.
    // For H.264, %gop% occurs both as keyint in the x264 list and as -g, and both get the same
    // number.
    return substitute(
        fixedText,
        {
            {QStringLiteral("%bitrate%"), QString::number(bitRate)},
            {QStringLiteral("%aspect%"),
             templateText(settings.member(QStringLiteral("AspectRatio")).asString())},
            {QStringLiteral("%VideoFilter%"), templateText(VideoFilterArgs(settings))},
            {QStringLiteral("%InputSeek%"), templateText(InputSeekArgs(settings))},
            {QStringLiteral("%InterlacedOut%"), rate.Interlaced ? QStringLiteral("+ilme+ildct") : QString()},
            {QStringLiteral("%resolut%"), templateText(resolution)},
            {QStringLiteral("%framerate%"), rate.FrameRate},
            {QStringLiteral("%keyint%"), QString::number(KeyFrameInterval(rate))},
            {QStringLiteral("%bufsize%"), QString::number(bufferSize)},
            {QStringLiteral("%gop%"), QString::number(FrameRateToInt(rate.FrameRate))},
        });
}

qint32 FrameRateToInt(const QString& rate)
{
    const qsizetype slash = rate.indexOf(u'/');
    if (slash < 0)
        return rate.toInt();
    const int numerator = rate.left(slash).toInt();
    const int denominator = rate.mid(slash + 1).toInt();
    if (denominator == 0)
        return 0;
    // Divided as doubles, because whole-number division would cut 30000/1001 down to 29.
    return static_cast<qint32>(roundHalfEven(double(numerator) / double(denominator)));
}

int KeyFrameInterval(const TVideoRateTableRow& rate)
{
    return static_cast<int>(roundHalfEven(rate.FrameRateAsReal));
}

qint64 H264BufferSize(qint64 bitRate, const TVideoRateTableRow& rate)
{
    // 4000 kbit/s at 25 frames/s gives 12600 / 25 = 504. FrameRateAsReal must not be zero, since
    // an infinite quotient has no qint64 value.
    return roundHalfEven(double(bitRate) * 3.15 / rate.FrameRateAsReal);
}

QString VideoFilterArgs(const JsonValue& settings)
{
    QString args;
    const qint64 rotate = settings.member(QStringLiteral("Rotate")).asInt();
    if (rotate > 0 && rotate < qint64(std::size(RotationFilters)))
        args +=
            QStringLiteral("-vf \"") + QString::fromUtf16(RotationFilters[rotate]) + QStringLiteral("\" ");
    const QString start = trimmedText(settings, QStringLiteral("Start"));
    // The start is given once, either here after the input or by InputSeekArgs before it; giving
    // both would trim twice.
    if (!start.isEmpty() && InputSeekArgs(settings).isEmpty())
        args += QStringLiteral("-ss ") + start + u' ';
    const QString duration = trimmedText(settings, QStringLiteral("Duration"));
    if (!duration.isEmpty())
        args += QStringLiteral("-t ") + duration + u' ';
    // These are whole ffmpeg options, not links of the -vf chain above, and they are put in
    // without quoting.
    const QString filters = trimmedText(settings, QStringLiteral("Filters"));
    if (!filters.isEmpty())
        args += filters + u' ';
    return args;
}

QString InputSeekArgs(const JsonValue& settings)
{
    const QString start = trimmedText(settings, QStringLiteral("Start"));
    if (start.isEmpty() || !settings.member(QStringLiteral("SeekInput")).asBool())
        return {};
    return QStringLiteral("-ss ") + start + u' ';
}

QString OutputFilePath(const QString& source, const QString& outputDir, bool keepExt, bool mp4,
                       const PlatformValues& platform)
{
    return OutputFilePath(source, outputDir, keepExt, mp4 ? QStringLiteral(".mp4") : QStringLiteral(".m2t"),
                          platform);
}

QString OutputFilePath(const QString& source, const QString& outputDir, bool keepExt,
                       const QString& extension, const PlatformValues& platform)
{
    // clip.mov gives clip.mp4, or clip.mov.mp4 with keepExt, which keeps clip.mov and clip.avi
    // from sharing one output name.
    const QString base = keepExt ? source : RemoveFileExtension(source, platform);
    return IncludeTrailingSeparator(outputDir, platform) + ExtractFileName(base, platform) + extension;
}

bool OutputWouldReplaceSource(const QString& source, const QString& output)
{
    const QFileInfo sourceInfo(source);
    const QFileInfo outputInfo(output);
    // An output that does not exist yet cannot be the source; one that does may be a link to it.
    if (!sourceInfo.exists() || !outputInfo.exists())
        return false;
    // Qt leaves this comparison undefined for files that do not exist, another reason for testing
    // both first.
    return sourceInfo == outputInfo;
}

QString VolumeGainArgs(double maxVolume)
{
    // A peak of -4.5 dB gives volume=4.5dB, which lifts it to 0 dB; a positive peak is lowered.
    if (maxVolume == 0)
        return QString();
    return QStringLiteral(" -af \"volume=") + formatDecibels(-maxVolume) + QStringLiteral("dB\"");
}

QString VolumeDetectArgs(const QString& source, const PlatformValues& platform)
{
    // The path is put in as a value and this text is no template for BuildFileCommand, so its
    // percent signs stay single.
    return substitute(MeasureTemplate, {{QStringLiteral("%s"), EscapeQuotedArgument(source)}}) +
           platform.nullDevice;
}

QString BuildFileCommand(const QString& commandTemplate, const QString& source, double maxVolume,
                         const QString& output, const QString& streams)
{
    const QString slotValues[] = {EscapeQuotedArgument(source), VolumeGainArgs(maxVolume),
                                  EscapeQuotedArgument(output)};
    QString out;
    out.reserve(commandTemplate.size() + source.size() + output.size() + 32);
    size_t next = 0;
    for (qsizetype i = 0; i < commandTemplate.size();) {
        const QStringView rest = QStringView(commandTemplate).mid(i);
        // Tested first, so that a doubled percent sign is never read as a slot: a setting "50%s"
        // stands in the template as "50%%s" and comes out as "50%s". Paths are appended without
        // being scanned, so a "%s" in a file name stays too.
        if (rest.startsWith(u"%%")) {
            out.append(u'%');
            i += 2;
        } else if (rest.startsWith(u"%streams%")) { // before "%s", which it begins with
            out.append(streams);
            i += 9;
        } else if (rest.startsWith(u"%s")) {
            if (next < std::size(slotValues))
                out.append(slotValues[next]);
            ++next;
            i += 2;
        } else if (rest.startsWith(u"%intinp%")) {
            i += 8;
        } else {
            out.append(commandTemplate.at(i++));
        }
    }
    return out;
}

QString FfmpegProgramPath(const QString& programDir, const PlatformValues& platform)
{
    return IncludeTrailingSeparator(programDir, platform) + platform.ffmpegRelativePath;
}

QString FullCommandLine(const QString& ffmpegPath, const QString& args)
{
    // Only the program path is quoted here; the paths inside args already are, and escaping them
    // again would change them.
    return u'"' + EscapeQuotedArgument(ffmpegPath) + QStringLiteral("\" ") + args;
}
