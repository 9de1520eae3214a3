#pragma once

// What the command-line batch benchmarks share: the CLI to measure, a folder of generated clips,
// and a settings database that sends the outputs to a folder of its own.

#include "engine/settings/SettingsStore.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

namespace CliBatchKit {

// The CLI named by the second argument, else the one built beside the benchmarks; empty when it is
// not an executable.
inline QString CliPath(int argc, char* argv[])
{
    const QString cli =
        argc > 2 ? QString::fromLocal8Bit(argv[2])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/taviencoder-cli");
    return QFileInfo(cli).isExecutable() ? cli : QString();
}

// `count` MPEG-2 transport streams of `seconds` seconds with a tone, from the lavfi `videoSource`
// (for example "testsrc=size=320x240:rate=25"), named clip0.m2t and on in `work`. Stops the
// benchmark when ffmpeg cannot make one.
inline QStringList MakeClips(const QTemporaryDir& work, int count, int seconds, const QString& videoSource)
{
    const QString duration = QString::number(seconds);
    QStringList clips;
    for (int i = 0; i < count; ++i) {
        clips << work.filePath(QStringLiteral("clip%1.m2t").arg(i));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      videoSource + QStringLiteral(":duration=") + duration, QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=") + duration, QStringLiteral("-c:v"),
                      QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("4"),
                      QStringLiteral("-c:a"), QStringLiteral("mp2"), clips.last()});
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
            qFatal("cannot make the clips");
    }
    return clips;
}

// A settings database in `work` whose record sends the outputs to `outputDir`, with what `fill`
// adds to the record; returns the database's path.
inline QString WriteSettings(const QTemporaryDir& work, const QString& outputDir,
                             const std::function<void(JsonValue&)>& fill)
{
    TDbFile store;
    ConfigureSettingsStore(store);
    store.SetFileName(work.filePath(QStringLiteral("settings.TaviencConfig")));
    store.Load();
    JsonValue settings = JsonValue::makeObject();
    settings.setMember(QStringLiteral("OutputDir"), JsonValue::makeString(outputDir + QStringLiteral("/")));
    fill(settings);
    store.CollectionByName(QStringLiteral("Options"))->NewOrUpdateRecord(QStringLiteral("Options"), settings);
    return store.FileName();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace CliBatchKit
