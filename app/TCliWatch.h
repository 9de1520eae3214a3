#pragma once

#include "engine/batch/TWatchFolders.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class TEncodeSession;

// taviencoder-cli as a watch folder: hands each file that has settled in the watched folders to the
// session as a job of its own, which takes the settings as they stand when it starts. The settings
// file is loaded again as each file is handed over and as each job ends, so that the outputs it
// plans follow the user's edits too (a file another program saved meanwhile is loaded again, unless
// it is damaged, which the store tells and the settings before it go on).
class TCliWatch final : public QObject
{
    Q_OBJECT

public:
    TCliWatch(TEncodeSession& session, const TWatchFolders::TOptions& options, const QString& preset,
              QObject* parent = nullptr);

    // The first look through the folders; the watch goes on until the object goes.
    void Start();

private:
    void Settled(const QString& path);
    QStringList OutputsOf(const QStringList& sources);
    // Loads the store again when its file has changed since it was last read.
    void TakeSettingsEdits();

    TEncodeSession& FSession;
    const QString FPreset;
    TWatchFolders FFolders;
    qint64 FStoreSize = -1;
    QDateTime FStoreModified;
};
