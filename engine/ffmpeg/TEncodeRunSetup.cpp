/*
 * Turns a settings record into the command lines and output checks of an encode run. FromSettings
 * reads the record once and keeps a private copy, from which TemplateAt can build the command
 * template again for another quality value. Whole-file passes and target-search samples both go
 * through FileArgs, so they encode alike. In between, StreamsOf probes a source for the tracks to
 * map and remembers the last answer in FLastProbe, without a lock. That is why SampleArgs, which
 * may run on another thread, is given the streams text instead of asking for it.
 */
#include "engine/ffmpeg/TEncodeRunSetup.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/StreamCommand.h"
#include "engine/output/TOutputPlace.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/QualitySettings.h"
#include "engine/settings/SettingsCheck.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TRateMode.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/text/ClockText.h"
#include "engine/text/PathText.h"
#include "platform/CommandLine.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TEncodeRunSetup TEncodeRunSetup::Read(const TDbFile& store)
{
    return FromSettings(store, ReadOptions(store));
}

TEncodeRunSetup TEncodeRunSetup::FromSettings(const TDbFile& store, JsonValue settings)
{
    const QString outputKey = QStringLiteral("OutputDir");
    // Read before the defaults are filled in, so that hasMember still tells whether the record
    // itself named a folder.
    const QString outputDir = settings.hasMember(outputKey)
                                  ? ExpandSettingsPath(store, settings.member(outputKey).asString())
                                  : GetOptionDir(store, 1);
    FillOptionDefaults(settings);
    TEncodeRunSetup setup;
    setup.Debug = settings.member(QStringLiteral("EDebug")).asBool();
    setup.NormalizeAudio = settings.member(QStringLiteral("NormalizeAudio")).asBool();
    setup.KeepExt = settings.member(QStringLiteral("KeepExt")).asBool();
    setup.Problems = SettingsProblems(settings);
    setup.Streams = TStreamChoice::Read(settings);
    setup.Classic = setup.Streams.IsClassic();
    if (setup.Streams.Container)
        setup.Extension = setup.Streams.Container->Extension;
    const QString hardwareKey = QStringLiteral("HardwareJobs");
    // Clamped as 64 bits before narrowing, so a huge number cannot wrap: 0 becomes 1 and 100
    // becomes 64. Without the member the default of 2 stays.
    if (settings.hasMember(hardwareKey))
        setup.HardwareJobs = int(std::clamp<qint64>(settings.member(hardwareKey).asInt(), 1, 64));
    setup.TargetSsim = TargetSsimOf(settings);
    // Must come before the copy into FSettings, or templates built later would still have the old
    // rate mode.
    if (setup.TargetSsim > 0) // the search sets the value; the mode is a constant quality
        settings.setMember(QStringLiteral("RateMode"), JsonValue::makeInt(int(TRateMode::constantQuality)));
    setup.FSettings = settings.deepCopy(); // its own: read by the target search's thread too
    // TemplateAt reads Classic, Problems, Streams and FSettings, so all four have to be set by
    // now.
    setup.CommandTemplate = setup.TemplateAt(-1);
    setup.OutputDir = TOutputPlace::AbsoluteOutputDir(outputDir);
    // A time that reads otherwise than here (ffmpeg knows more forms) leaves the length unchecked.
    const QString start = settings.member(QStringLiteral("Start")).asString().trimmed();
    const QString length = settings.member(QStringLiteral("Duration")).asString().trimmed();
    bool ok = true;
    setup.Trim.StartText = start;
    if (!start.isEmpty())
        setup.Trim.Start = ReadFfmpegTime(start, &ok);
    // Stored before `ok` is used again for the length; a readable length must not hide an
    // unreadable start.
    setup.Trim.CheckLength = ok;
    if (!length.isEmpty())
        setup.Trim.Length = ReadFfmpegTime(length, &ok);
    setup.Trim.CheckLength = setup.Trim.CheckLength && ok;
    setup.Trim.Quality.Mode = QualityModeOf(settings);
    setup.Trim.Quality.MinSsim = MinSsimOf(settings);
    setup.Trim.Quality.PixelFormat = ComparisonFormat(setup.Streams.Video);
    return setup;
}

QString TEncodeRunSetup::TemplateAt(int quality) const
{
    // Only a classic setup still builds its template when there are problems; otherwise the
    // template stays empty.
    if (!Classic && !Problems.isEmpty())
        return {};
    // A fresh copy for each call, so that trying one quality value never alters FSettings for the
    // next.
    JsonValue settings = FSettings.deepCopy();
    if (quality >= 0)
        settings.setMember(QStringLiteral("Quality"), JsonValue::makeInt(quality));
    if (!Classic)
        return BuildStreamTemplate(settings, Streams);
    // The format the choice names, which "VFormat" stated alone before there was a choice.
    if (settings.hasMember(QStringLiteral("VideoCodec")))
        settings.setMember(QStringLiteral("VFormat"),
                           JsonValue::makeInt(Streams.Video->Name == u"h264" ? 0 : 1));
    bool isMp4 = true;
    return BuildCommandTemplate(settings, isMp4);
}

QString TEncodeRunSetup::ComparisonFormat(const TVideoEncoderRow* video)
{
    // The encoder's own format, so that the comparison sees every step of a 10-bit picture.
    if (video) {
        // A segment with "-pix_fmt p010le" gives "p010le". Without that option a 10-bit row gives
        // yuv420p10le, and anything else yuv420p.
        const QStringList words = video->Segment.split(u' ', Qt::SkipEmptyParts);
        if (const qsizetype at = words.indexOf(QStringLiteral("-pix_fmt")); at >= 0 && at + 1 < words.size())
            return words[at + 1];
        if (video->BitDepth == 10)
            return QStringLiteral("yuv420p10le");
    }
    return QStringLiteral("yuv420p");
}

QString TEncodeRunSetup::WithSampledKeyframes(const QString& args, const QString& source,
                                              TOutputCheck& check) const
{
    // A copied stream keeps the source's keyframes.
    const qsizetype output = args.lastIndexOf(QStringLiteral(" -y "));
    // Without " -y " there is no known place to insert the keyframes, so the arguments go back
    // unchanged.
    if ((Streams.Video && Streams.Video->IsCopy()) || output < 0)
        return args;
    // The windows are laid over the expected length of the output, which a trim can make shorter
    // than the source.
    const QList<TQualityWindow> windows = TQualityMeasure::Windows(
        TQualityMode::sampled, check.ExpectedSeconds(TOutputCheck::ReadDuration(source)));
    const QString keyframes = TQualityMeasure::KeyframeArgs(windows);
    if (keyframes.isEmpty())
        return args;
    // Set only when the keyframes go in as well, so that the check compares the very windows that
    // start on a keyframe.
    check.Quality.Windows = windows;
    // The keyframes land before the last " -y ": "-i a -c:v x -y b" becomes "-i a -c:v x KEYFRAMES
    // -y b".
    return args.left(output) + u' ' + keyframes + args.mid(output);
}

int TEncodeRunSetup::HighestQuality() const
{
    // A row without quality arguments has no scale of its own and falls back on the general
    // MaxQuality.
    return Streams.Video && !Streams.Video->QualityArgs.isEmpty() ? Streams.Video->MaxQuality : MaxQuality;
}

QStringList TEncodeRunSetup::SampleArgs(const QString& source, const QString& streams, int quality,
                                        double start, double length, const QString& encoded) const
{
    // The volume of 0 leaves the audio level alone. Calling FileArgs rather than EncodingArgs
    // keeps this off StreamsOf and its unlocked cache.
    QStringList args = SplitCommandLine(FileArgs(source, 0, encoded, quality, streams));
    // The trim is the sample's own: its start and length are given before the input, where they
    // seek instead of decoding everything before them.
    for (qsizetype i = args.indexOf(QStringLiteral("-i")) + 2; i + 1 < args.size();) {
        // The scan starts after the input's path. Removing a pair moves the next option to `i`, so
        // `i` advances only when nothing was removed.
        if (args[i] == u"-ss" || args[i] == u"-t")
            args.remove(i, 2);
        else
            ++i;
    }
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    if (input < 0 || input + 1 >= args.size())
        return {};
    // With the "file:" prefix ffmpeg takes the name as a path, even if it contains a colon or
    // starts with a dash.
    args[input + 1] = QStringLiteral("file:") + args[input + 1];
    args.last() = QStringLiteral("file:") + args.last();
    // Whatever preceded "-i" stays in front, and the sample's own trim goes right before the
    // input. A start of 12.5 is written as "12.500".
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                       QStringLiteral("-loglevel"), QStringLiteral("error")} +
           args.first(input) +
           QStringList{QStringLiteral("-ss"), QString::number(start, 'f', 3), QStringLiteral("-t"),
                       QString::number(length, 'f', 3)} +
           args.sliced(input);
}

void TEncodeRunSetup::Place(const TOutputPlace& place)
{
    // An empty folder keeps the one from the settings, whereas KeepFoldersBase is replaced even by
    // an empty text.
    if (!place.OutputDir.isEmpty())
        OutputDir = place.OutputDir;
    KeepFoldersBase = place.KeepFoldersBase;
}

QString TEncodeRunSetup::OutputFor(const QString& source) const
{
    const QString folder = TOutputPlace::FolderFor(source, OutputDir, KeepFoldersBase);
    return folder.isEmpty() ? QString() : OutputFilePath(source, folder, KeepExt, Extension);
}

TOutputCheck TEncodeRunSetup::CheckFor(const QString& source, const QString& output) const
{
    // A copy, so each file gets the run's trim and quality limits while Trim itself stays
    // unchanged.
    TOutputCheck check = Trim;
    check.Output = output;
    check.Quality.Source = source;
    return check;
}

QString TEncodeRunSetup::MeasuringArgs(const QString& source) const
{
    return VolumeDetectArgs(source);
}

QString TEncodeRunSetup::EncodingArgs(const QString& source, double maxVolume, const QString& output,
                                      int quality) const
{
    // Unless the setup is classic, this may probe the source, so it belongs on the same thread as
    // StreamsOf.
    return FileArgs(source, maxVolume, output, quality, Classic ? QString() : StreamsOf(source).Args);
}

QString TEncodeRunSetup::FileArgs(const QString& source, double maxVolume, const QString& output, int quality,
                                  const QString& streams) const
{
    // The prepared template serves the usual case; a given quality has its template built anew on
    // each call.
    const QString commandTemplate = quality < 0 ? CommandTemplate : TemplateAt(quality);
    if (Classic)
        return BuildFileCommand(commandTemplate, source, maxVolume, output);
    return BuildFileCommand(commandTemplate, source, maxVolume, output, streams);
}

TStreamArgs TEncodeRunSetup::StreamsOf(const QString& source) const
{
    if (!Streams.Video || !Streams.Container || !Streams.Audio)
        return {};
    const QFileInfo info(source);
    // Size and modification time are compared as well as the path, so a file replaced under the
    // same name is probed again.
    if (FLastProbe.Source == source && FLastProbe.Size == info.size() &&
        FLastProbe.Modified == info.lastModified())
        return FLastProbe.Args;
    const TStreamProbe probe = TStreamProbe::Of(source);
    TStreamArgs args;
    if (Classic)
        args.Problem = HdrProblem(Streams, probe); // the classic line keeps its own maps
    else
        args = StreamArgsFor(Streams, probe);
    // A Problem is remembered like any other answer, so asking again about an unchanged file does
    // not open it again.
    FLastProbe = {source, info.size(), info.lastModified(), args};
    return args;
}

QString TEncodeRunSetup::PassArgs(TPass pass, const QString& source, double maxVolume, const QString& output,
                                  int quality) const
{
    // The measuring pass uses only the source; volume, output and quality are ignored for it.
    return pass == TPass::measuring ? MeasuringArgs(source)
                                    : EncodingArgs(source, maxVolume, output, quality);
}
