#pragma once

// What the tests that run real encoding passes share: generated clips and copies of them, and a
// settings store in a temporary folder.

#include "engine/settings/SettingsStore.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace EncodeTestKit {

inline QString Ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Makes `path`: `seconds` of a small moving test picture (MPEG-2, 25 frames/s) with an audio track
// from the ffmpeg expression `audio` (uncompressed, so that its peak stays exact), or no audio when
// `audio` is empty. The default tone peaks at -6.4 dBFS.
inline bool MakeClip(const QString& path, double seconds,
                     const QString& audio = QStringLiteral("0.4786*sin(2*PI*440*t)"))
{
    const QString length = QString::number(seconds);
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=160x120:rate=25:duration=") + length};
    if (!audio.isEmpty()) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(audio, length) << QStringLiteral("-c:a")
             << QStringLiteral("pcm_s16le");
    }
    args << QStringLiteral("-c:v") << QStringLiteral("mpeg2video") << QStringLiteral("-q:v")
         << QStringLiteral("4") << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(Ffmpeg(), args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Settings that keep the passes short: the smallest preset at a low bit rate.
inline JsonValue FastSettings(const QString& outputDir)
{
    JsonValue settings = JsonValue::makeObject();
    settings.setMember(QStringLiteral("OutputDir"), JsonValue::makeString(outputDir));
    settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("NTSC 720x480")));
    settings.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(300));
    return settings;
}

// The program's settings store with its database in `folder` and `settings` as its record.
inline void OpenStore(TDbFile& store, const QString& folder, const JsonValue& settings)
{
    ConfigureSettingsStore(store);
    store.SetFileName(folder + QStringLiteral("/settings.TaviencConfig"));
    store.Load();
    store.CollectionByName(QStringLiteral("Options"))->NewOrUpdateRecord(QStringLiteral("Options"), settings);
}

// A fresh copy of `clip` at `path`, for a test to encode; the test cannot go on without it.
inline QString CopyClip(const QString& clip, const QString& path)
{
    QFile::remove(path);
    if (!QFile::copy(clip, path))
        qFatal("cannot copy the clip");
    return path;
}

// The names in `folder`, hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The same without the claim files of passes under way (or of a program killed during one).
inline QStringList OutputEntries(const QString& folder)
{
    QStringList entries = FolderEntries(folder);
    entries.removeIf([](const QString& name) { return name.startsWith(QStringLiteral(".tavi-claim-")); });
    return entries;
}

// The width and height of the video of `file`, as ffprobe reads them; empty when it cannot.
inline QSize VideoSize(const QString& file)
{
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                 QStringLiteral("-of"), QStringLiteral("json"), file});
    if (!probe.waitForFinished(30000))
        return {};
    const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                   .object()
                                   .value(QStringLiteral("streams"))
                                   .toArray()
                                   .first()
                                   .toObject();
    return {stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt()};
}

} // namespace EncodeTestKit
