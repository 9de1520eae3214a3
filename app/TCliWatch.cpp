#include "app/TCliWatch.h"

#include "engine/session/TEncodeSession.h"
#include "engine/settings/SettingsStore.h"
#include "recordstore/TDbFile.h"

#include <QFileInfo>

TCliWatch::TCliWatch(TEncodeSession& session, const TWatchFolders::TOptions& options, const QString& preset,
                     QObject* parent)
    : QObject(parent), FSession(session), FPreset(preset),
      FFolders(options, [this](const QStringList& sources) { return OutputsOf(sources); })
{
    connect(&FFolders, &TWatchFolders::FileSettled, this, &TCliWatch::Settled);
    // Told before the runner it frees takes the next job, so that job starts with the edits.
    connect(&session, &TEncodeSession::JobFinished, this, [this] { TakeSettingsEdits(); });
}

void TCliWatch::Start()
{
    const QFileInfo info(FSession.Store()->FileName());
    FStoreSize = info.size();
    FStoreModified = info.lastModified();
    FFolders.Start();
}

void TCliWatch::TakeSettingsEdits()
{
    TDbFile& store = *FSession.Store();
    if (store.UseMongoDb())
        return; // the server's records are read as each job asks for them
    const QFileInfo info(store.FileName());
    if (!info.isFile() || (info.size() == FStoreSize && info.lastModified() == FStoreModified))
        return;
    FStoreSize = info.size();
    FStoreModified = info.lastModified();
    // Read first on its own, so that a file damaged meanwhile leaves the settings in memory as they were.
    TDbFile probe;
    ConfigureSettingsStore(probe);
    probe.SetNotifier(store.Notifier());
    probe.SetReadOnly(true);
    probe.SetFileName(store.FileName());
    probe.Load();
    if (!probe.DbIsOpen() || probe.SaveDisabled())
        return;
    store.Load();
}

QStringList TCliWatch::OutputsOf(const QStringList& sources)
{
    TakeSettingsEdits();
    QStringList outputs;
    for (const TEncodeSession::TJobPlan& plan : FSession.Plan(sources, FPreset))
        outputs << plan.Output;
    return outputs;
}

void TCliWatch::Settled(const QString& path)
{
    TakeSettingsEdits();
    FSession.AddFiles({path}, FPreset);
}
