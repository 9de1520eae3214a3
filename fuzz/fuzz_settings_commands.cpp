// The settings readers and the ffmpeg command builder on any settings file, so on records whose
// members have any type. Whatever the record holds, the encoding line splits back to the source
// and output paths exactly, as long as the record's own free texts (which stand in the line as
// they are) hold no quote or backslash.

#include "FuzzKit.h"
#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/settings/SettingsReaders.h"
#include "platform/CommandLine.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

QTemporaryDir* folder = nullptr;

// A source name with everything the quoting must survive.
const QString Source = QStringLiteral("/videos/it's \"a\" 50% \\ %s %1 clip.mov");

bool plainTexts(const JsonValue& settings)
{
    for (const char* key : {"AspectRatio", "Resolution", "Start", "Duration", "Filters"}) {
        const QString text = settings.member(QString::fromLatin1(key)).asString();
        if (text.contains(u'"') || text.contains(u'\\'))
            return false;
    }
    return true;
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
    return 0;
}
