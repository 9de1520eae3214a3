#pragma once

// What the tests that run real encoding passes share: generated clips, a settings store in a
// temporary folder, and a look at the test's own child processes.

#include "engine/SettingsStore.h"
#include "json/JsonValue.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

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
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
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

// The processes whose parent is `parent` (by default this test), zombies included.
inline QList<qint64> ChildProcessIds(qint64 parent = getpid())
{
    QList<qint64> children;
    const QString self = QString::number(parent);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(entry));
        // "pid (name) state ppid ...": the name may hold blanks, so read after its closing parenthesis.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            children << pid;
    }
    return children;
}

// The names in `folder`, hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace EncodeTestKit
