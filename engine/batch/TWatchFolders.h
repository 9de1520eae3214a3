#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileSystemWatcher;

// Folders that files arrive in, each file told once it has settled: its size and modification time
// unchanged for the settle time and no process of this machine holding it open for writing. A file
// told is told again only when it changes (size or modification time); one that goes is forgotten.
// Files already there at Start() count as just arrived. The system's change notification starts a
// look at once where it works; a full look every rescan interval finds what it misses (other
// machines writing to a network folder, a file rewritten in place).
//
// Never told: hidden files and files in hidden folders, links (the program follows none it did not
// make), names that match none of the patterns, and the program's own outputs: a file that the
// settings make the output of another file found, or that lies in a folder outputs go to, apart
// from its sources' own. The claims and set-aside files beside outputs are hidden.
class TWatchFolders final : public QObject
{
    Q_OBJECT

public:
    struct TOptions
    {
        QStringList Folders; // absolute and clean
        bool SubFolders = false;
        QStringList Patterns; // shell patterns matched against the file's name, any case
        int SettleSeconds = 30;
        int RescanSeconds = 60;
    };
    // The outputs the settings as they stand now give `sources`, one per source (empty for none).
    using TOutputsOf = std::function<QStringList(const QStringList& sources)>;

    TWatchFolders(const TOptions& options, TOutputsOf outputsOf, QObject* parent = nullptr);
    ~TWatchFolders() override;

    // The first look; the watch goes on until the object goes.
    void Start();

    static bool Matches(const QStringList& patterns, const QString& name);

signals:
    void FileSettled(const QString& path, QPrivateSignal);

private:
    struct TFile
    {
        qint64 Size = -1;
        QDateTime Modified;
        qint64 SeenMs = 0; // when it was last seen to change, or to be open for writing
        bool Told = false;
    };

    void Rescan();
    void LookSoon();
    void Tick();
    void FindIn(const QString& folder, QStringList* files, QStringList* folders) const;
    QStringList WithoutOwnOutputs(const QStringList& files) const;

    const TOptions FOptions;
    const TOutputsOf FOutputsOf;
    QHash<QString, TFile> FFiles;
    QElapsedTimer FClock;
    QTimer FRescanTimer;
    QTimer FSoonTimer;
    QTimer FTickTimer;
    QFileSystemWatcher* FNotifier = nullptr;
};
