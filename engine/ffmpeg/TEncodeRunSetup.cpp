#include "engine/ffmpeg/TEncodeRunSetup.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/StreamCommand.h"
#include "engine/output/TOutputPlace.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/QualitySettings.h"
#include "engine/settings/SettingsCheck.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/text/ClockText.h"
#include "engine/text/PathText.h"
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
    if (settings.hasMember(hardwareKey))
        setup.HardwareJobs = int(std::clamp<qint64>(settings.member(hardwareKey).asInt(), 1, 64));
    if (setup.Classic) {
        // The format the choice names, which "VFormat" stated alone before there was a choice.
        JsonValue classic = settings.deepCopy();
        if (settings.hasMember(QStringLiteral("VideoCodec")))
            classic.setMember(QStringLiteral("VFormat"),
                              JsonValue::makeInt(setup.Streams.Video->Name == u"h264" ? 0 : 1));
        bool isMp4 = true;
        setup.CommandTemplate = BuildCommandTemplate(classic, isMp4);
    } else if (setup.Problems.isEmpty()) {
        setup.CommandTemplate = BuildStreamTemplate(settings, setup.Streams);
    }
    setup.OutputDir = TOutputPlace::AbsoluteOutputDir(outputDir);
    // A time that reads otherwise than here (ffmpeg knows more forms) leaves the length unchecked.
    const QString start = settings.member(QStringLiteral("Start")).asString().trimmed();
    const QString length = settings.member(QStringLiteral("Duration")).asString().trimmed();
    bool ok = true;
    setup.Trim.StartText = start;
    if (!start.isEmpty())
        setup.Trim.Start = ReadFfmpegTime(start, &ok);
    setup.Trim.CheckLength = ok;
    if (!length.isEmpty())
        setup.Trim.Length = ReadFfmpegTime(length, &ok);
    setup.Trim.CheckLength = setup.Trim.CheckLength && ok;
    setup.Trim.Quality.Mode = QualityModeOf(settings);
    setup.Trim.Quality.MinSsim = MinSsimOf(settings);
    return setup;
}

void TEncodeRunSetup::Place(const TOutputPlace& place)
{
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
    TOutputCheck check = Trim;
    check.Output = output;
    check.Quality.Source = source;
    return check;
}

QString TEncodeRunSetup::MeasuringArgs(const QString& source) const
{
    return VolumeDetectArgs(source);
}

QString TEncodeRunSetup::EncodingArgs(const QString& source, double maxVolume, const QString& output) const
{
    if (Classic)
        return BuildFileCommand(CommandTemplate, source, maxVolume, output);
    return BuildFileCommand(CommandTemplate, source, maxVolume, output, StreamsOf(source).Args);
}

TStreamArgs TEncodeRunSetup::StreamsOf(const QString& source) const
{
    if (!Streams.Video || !Streams.Container || !Streams.Audio)
        return {};
    const QFileInfo info(source);
    if (FLastProbe.Source == source && FLastProbe.Size == info.size() &&
        FLastProbe.Modified == info.lastModified())
        return FLastProbe.Args;
    const TStreamProbe probe = TStreamProbe::Of(source);
    TStreamArgs args;
    if (Classic)
        args.Problem = HdrProblem(Streams, probe); // the classic line keeps its own maps
    else
        args = StreamArgsFor(Streams, probe);
    FLastProbe = {source, info.size(), info.lastModified(), args};
    return args;
}

QString TEncodeRunSetup::PassArgs(TPass pass, const QString& source, double maxVolume,
                                  const QString& output) const
{
    return pass == TPass::measuring ? MeasuringArgs(source) : EncodingArgs(source, maxVolume, output);
}
