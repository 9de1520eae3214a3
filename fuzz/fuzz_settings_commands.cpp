// The settings readers and the ffmpeg command builders on any settings file, so on records whose
// members have any type. Whatever the record holds, the encoding line splits back to the source
// and output paths exactly, as long as the record's own free texts (which stand in the line as
// they are) hold no quote or backslash. Settings that choose their encoder, container and tracks
// ("VideoCodec", "Container", "AudioTracks", ...) are also built against sources of several kinds
// (not readable, three audio languages with text and DVB subtitles, HDR10): a source the choice
// cannot hold is refused, never half built; else the line names the chosen encoder and muxer,
// leaves no slot of the template unfilled, keeps a track, and tells when it kept the first track
// for languages none of the source's has.

#include "FuzzKit.h"
#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/StreamCommand.h"
#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/TAudioCodecRow.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "platform/CommandLine.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

QTemporaryDir* folder = nullptr;

// A source name with everything the quoting must survive.
const QString Source = QStringLiteral("/videos/it's \"a\" 50% \\ %s %1 clip.mov");

const char* const FreeTexts[] = {"AspectRatio", "Resolution", "Start", "Duration", "Filters"};

bool plainTexts(const JsonValue& settings)
{
    for (const char* key : FreeTexts) {
        const QString text = settings.member(QString::fromLatin1(key)).asString();
        if (text.contains(u'"') || text.contains(u'\\'))
            return false;
    }
    return true;
}

// No free text could put a template's slot, an encoder option or a map into the line by itself.
bool innocentTexts(const JsonValue& settings)
{
    for (const char* key : FreeTexts) {
        const QString text = settings.member(QString::fromLatin1(key)).asString();
        if (text.contains(u'%') || text.contains(u'-'))
            return false;
    }
    return plainTexts(settings);
}

using TStream = TStreamProbe::TStream;
using TKind = TStreamProbe::TKind;

TStream stream(TKind kind, int kindIndex, const char* codec, const char* language, bool bitmap = false)
{
    TStream s;
    s.Kind = kind;
    s.KindIndex = kindIndex;
    s.Codec = QString::fromLatin1(codec);
    s.Language = QString::fromLatin1(language);
    s.Channels = kind == TKind::audio ? 6 : 0;
    s.BitmapSubtitle = bitmap;
    return s;
}

// Sources of the kinds the builder tells apart.
QList<TStreamProbe> sampleSources()
{
    TStreamProbe unread;
    TStreamProbe tracks;
    tracks.Read = true;
    tracks.Duration = 60;
    tracks.Streams = {
        stream(TKind::video, 0, "h264", ""),         stream(TKind::audio, 0, "aac", "eng"),
        stream(TKind::audio, 1, "ac3", "rus"),       stream(TKind::audio, 2, "flac", "deu"),
        stream(TKind::subtitle, 0, "subrip", "eng"), stream(TKind::subtitle, 1, "dvb_subtitle", "rus", true)};
    for (int i = 0; i < tracks.Streams.size(); ++i)
        tracks.Streams[i].Index = i;
    TStreamProbe hdr = tracks;
    hdr.Streams = {stream(TKind::video, 0, "hevc", ""), stream(TKind::audio, 0, "opus", "")};
    hdr.Streams[1].Index = 1;
    hdr.ColourPrimaries = QStringLiteral("bt2020");
    hdr.ColourTransfer = QStringLiteral("smpte2084");
    hdr.ColourMatrix = QStringLiteral("bt2020nc");
    hdr.BitDepth = 10;
    hdr.MasteringDisplay = {true, {{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}, {0.3127, 0.329}, 0.0001, 1000};
    hdr.MaxContentLight = 1000;
    hdr.MaxFrameAverageLight = 400;
    return {unread, tracks, hdr};
}

// The line of a settings record that chooses its streams, for each sample source.
void checkStreamLines(const TDbFile& store, const JsonValue& settings, double maxVolume)
{
    const TEncodeRunSetup setup = TEncodeRunSetup::FromSettings(store, settings.deepCopy());
    if (setup.Classic || !setup.Problems.isEmpty())
        return;
    const TStreamChoice& choice = setup.Streams;
    FuzzKit::Check(choice.Video && choice.Container && choice.Audio,
                   "a choice without its rows passed the check", setup.CommandTemplate);
    const QString output = OutputFilePath(Source, setup.OutputDir, setup.KeepExt, setup.Extension);
    for (const TStreamProbe& probe : sampleSources()) {
        const TStreamArgs streams = StreamArgsFor(choice, probe);
        const bool hdrLost = probe.IsHdr() && !choice.Video->IsCopy() && choice.Video->BitDepth < 10;
        FuzzKit::Check(!hdrLost || !streams.Problem.isEmpty(), "HDR into an 8-bit encoder was not refused",
                       setup.CommandTemplate);
        if (!streams.Problem.isEmpty())
            continue;
        const QString line = QStringLiteral("\"ffmpeg\" ") +
                             BuildFileCommand(setup.CommandTemplate, Source, maxVolume, output, streams.Args);
        if (!plainTexts(settings))
            continue;
        const QStringList args = SplitCommandLine(line);
        FuzzKit::Check(args.contains(Source), "the stream line loses the source", line);
        FuzzKit::Check(args.contains(output), "the stream line loses the output", line);
        if (!innocentTexts(settings))
            continue;
        for (const char* slot : {"%streams%", "%intinp%", "%ratecontrol%", "%quality%", "%bitrate%",
                                 "%bufsize%", "%gop%", "%tff%"})
            FuzzKit::Check(!line.contains(QLatin1String(slot)), "a slot of the template is left in the line",
                           line);
        const QString encoder = choice.Video->IsCopy() ? QStringLiteral("copy") : choice.Video->Encoder;
        const qsizetype codecAt =
            std::max(args.indexOf(QStringLiteral("-c:v")), args.indexOf(QStringLiteral("-vcodec")));
        FuzzKit::Check(codecAt > 0 && args.value(codecAt + 1) == encoder,
                       "the line does not name its encoder", line);
        FuzzKit::Check(line.contains(choice.Container->MuxerArgs), "the line does not name its muxer", line);
        if (!probe.Read || choice.Audio->IsNone())
            continue;
        const qsizetype audioMaps = args.filter(QStringLiteral("0:a:")).size();
        FuzzKit::Check(audioMaps > 0, "no audio track is kept", line);
        if (choice.Tracks != TStreamChoice::TTracks::languages)
            continue;
        bool anyLanguage = false;
        for (const TStream& s : probe.OfKind(TKind::audio))
            anyLanguage = anyLanguage || choice.Languages.contains(s.Language);
        FuzzKit::Check(anyLanguage == streams.Notes.isEmpty(), "the first track was kept without a word",
                       line);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fileName =
        FuzzKit::WriteInputFile(folder->path(), QStringLiteral("settings.TaviencConfig"), data, size);
    TDbFile store;
    store.SetAutoLoad(false);
    store.Collections()->Add(QStringLiteral("Options"), nullptr);
    store.SetFileName(fileName);
    store.Load();
    if (!store.DbIsOpen())
        return 0;

    const JsonValue settings = ReadOptions(store);
    const QString outputDir = GetOptionDir(store, 1);
    GetOptionDir(store, 0);
    ReadOptionText(store, QStringLiteral("x"), QStringLiteral("Options"), QStringLiteral("Filters"),
                   QStringLiteral("Options"));
    ExpandSettingsPath(store, settings.member(QStringLiteral("OutputDir")).asString());

    bool isMp4 = false;
    const QString commandTemplate = BuildCommandTemplate(settings, isMp4);
    FrameRateToInt(settings.member(QStringLiteral("FrameRate")).asString());
    const QString output =
        OutputFilePath(Source, outputDir, settings.member(QStringLiteral("KeepExt")).asBool(), isMp4);
    const double maxVolume = settings.member(QStringLiteral("BitRate")).asDouble();
    const QString measure = QStringLiteral("\"ffmpeg\" ") + VolumeDetectArgs(Source);
    FuzzKit::Check(SplitCommandLine(measure).contains(Source), "the measuring line loses the source",
                   measure);

    const QString line =
        QStringLiteral("\"ffmpeg\" ") + BuildFileCommand(commandTemplate, Source, maxVolume, output);
    if (plainTexts(settings)) {
        const QStringList args = SplitCommandLine(line);
        FuzzKit::Check(args.contains(Source), "the encoding line loses the source", line);
        FuzzKit::Check(args.contains(output), "the encoding line loses the output", line);
    }
    checkStreamLines(store, settings, maxVolume);
    return 0;
}
