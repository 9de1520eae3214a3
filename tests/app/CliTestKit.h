#pragma once

// What the tests that run taviencoder-cli as a child process share: the program built beside the
// window program, two generated clips, and a work folder of each test function's own with a
// settings file in it.

#include "tests/engine/EncodeTestKit.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace CliTestKit {

inline const QString Cli = QStringLiteral(TAVI_BIN_DIR "/taviencoder-cli");

// A test class's clips and work folder, kept apart from the user's own settings and journals.
class TCliWork
{
protected:
    QTemporaryDir FClips;
    QString FClip; // a short clip
    QString FLong; // a longer one, for what must happen while a pass runs
    std::unique_ptr<QTemporaryDir> FWork;
    QString FSettings; // the settings file in the work folder

    QString work(const QString& name) const { return FWork->filePath(name); }

    // For initTestCase: the program is there and the clips are made.
    bool makeClips(double clipSeconds, double longSeconds)
    {
        FClip = FClips.filePath(QStringLiteral("clip.mkv"));
        FLong = FClips.filePath(QStringLiteral("long.mkv"));
        return QFileInfo(Cli).isExecutable() && EncodeTestKit::MakeClip(FClip, clipSeconds) &&
               EncodeTestKit::MakeClip(FLong, longSeconds);
    }

    // For init: a new work folder, with settings whose outputs go to its folder `outputs`.
    bool makeWork(const QString& outputs = QStringLiteral("out"))
    {
        FWork = std::make_unique<QTemporaryDir>();
        if (!FWork->isValid())
            return false;
        writeSettings({}, outputs);
        return true;
    }

    // The settings file: the fast settings (outputs in the work folder's `outputs`), as `change`
    // changes them.
    void writeSettings(const std::function<void(JsonValue&)>& change = {},
                       const QString& outputs = QStringLiteral("out"))
    {
        JsonValue settings = EncodeTestKit::FastSettings(work(outputs));
        if (change)
            change(settings);
        TDbFile store;
        EncodeTestKit::OpenStore(store, FWork->path(), settings);
        FSettings = store.FileName();
    }

    // The environment of the programs a test runs: the user's own settings and journals stay out
    // of reach, whatever a test forgets to pass.
    QProcessEnvironment cliEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), work(QStringLiteral("state")));
        environment.remove(QStringLiteral("TAVI_MONGODB_URI"));
        return environment;
    }
};

} // namespace CliTestKit
