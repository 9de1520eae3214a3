#include "engine/ffmpeg/TEncodeRunSetup.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/output/TOutputPlace.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/QualitySettings.h"
#include "engine/settings/SettingsCheck.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/text/ClockText.h"
#include "engine/text/PathText.h"
#include "json/JsonValue.h"

#include <QDir>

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
    setup.CommandTemplate = BuildCommandTemplate(settings, setup.IsMp4);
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
    return folder.isEmpty() ? QString() : OutputFilePath(source, folder, KeepExt, IsMp4);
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
    return BuildFileCommand(CommandTemplate, source, maxVolume, output);
}

QString TEncodeRunSetup::PassArgs(TPass pass, const QString& source, double maxVolume,
                                  const QString& output) const
{
    return pass == TPass::measuring ? MeasuringArgs(source) : EncodingArgs(source, maxVolume, output);
}
