/*
 * Looks through folders for files that match the patterns and tells each one once it has settled:
 * its size and time have stayed the same for the settle time and no program is found writing to
 * it. Rescan rebuilds FFiles from the folders, at a fixed interval and soon after a change is
 * notified; Tick then follows the files not yet told, on its own timer while one of them is
 * waiting.
 */
#include "engine/batch/TWatchFolders.h"

#include "platform/OpenForWriting.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

// The closing slash makes a prefix test compare whole folder names: /in/out/ does not begin
// /in/output/.
QString withSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString folderOf(const QString& file)
{
    return withSeparator(QFileInfo(file).absolutePath());
}

} // namespace

TWatchFolders::TWatchFolders(const TOptions& options, TOutputsOf outputsOf, QObject* parent)
    : QObject(parent), FOptions(options), FOutputsOf(std::move(outputsOf))
{
    FClock.start();
    // At least one second, multiplied as a 64-bit number and capped, so that a very long interval
    // does not overflow the timer's int.
    FRescanTimer.setInterval(
        int(std::min<qint64>(qint64(std::max(1, FOptions.RescanSeconds)) * 1000, INT_MAX)));
    connect(&FRescanTimer, &QTimer::timeout, this, &TWatchFolders::Rescan);
    // Notifications come in bursts while a file is copied in: one look for a burst.
    FSoonTimer.setSingleShot(true);
    FSoonTimer.setInterval(200);
    connect(&FSoonTimer, &QTimer::timeout, this, &TWatchFolders::Rescan);
    // A quarter of the settle time within 50 ms and 1 s: 2 seconds give 500 ms, 10 seconds give 1
    // s.
    FTickTimer.setInterval(int(std::clamp<qint64>(qint64(FOptions.SettleSeconds) * 250, 50, 1000)));
    connect(&FTickTimer, &QTimer::timeout, this, &TWatchFolders::Tick);
}

TWatchFolders::~TWatchFolders() = default;

void TWatchFolders::Start()
{
    FNotifier = new QFileSystemWatcher(this);
    connect(FNotifier, &QFileSystemWatcher::directoryChanged, this, &TWatchFolders::LookSoon);
    FRescanTimer.start();
    // This first look can already tell files when the settle time is 0, so FileSettled should be
    // connected before Start.
    Rescan();
}

bool TWatchFolders::Matches(const QStringList& patterns, const QString& name)
{
    // A pattern has to match the whole name, in any case of letters: *.mkv takes FILM.MKV. Without
    // patterns nothing matches.
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                  QRegularExpression::CaseInsensitiveOption)
            .match(name)
            .hasMatch();
    });
}

void TWatchFolders::LookSoon()
{
    // A running timer is not started again, or a steady flow of notifications would put the look
    // off for ever.
    if (!FSoonTimer.isActive())
        FSoonTimer.start();
}

void TWatchFolders::FindIn(const QString& folder, QStringList* files, QStringList* folders) const
{
    const QDir dir(folder);
    // A folder that is missing now is passed over without an error and found by a later rescan
    // once it exists.
    if (!dir.exists())
        return;
    folders->append(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        if (Matches(FOptions.Patterns, name))
            files->append(withSeparator(folder) + name);
    }
    if (!FOptions.SubFolders)
        return;
    // Links are not followed, so a link to a folder above cannot make this go round for ever.
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        FindIn(withSeparator(folder) + name, files, folders);
}

// Keeps the program from converting what it has made itself. The outputs are matched to the files
// by position, so an empty one must hold its place.
QStringList TWatchFolders::WithoutOwnOutputs(const QStringList& files) const
{
    const QStringList outputs = FOutputsOf ? FOutputsOf(files) : QStringList();
    QSet<QString> outputSet;
    QSet<QString> outputFolders;
    for (qsizetype i = 0; i < outputs.size() && i < files.size(); ++i) {
        if (outputs.at(i).isEmpty())
            continue;
        const QString output = QDir::cleanPath(outputs.at(i));
        if (output == files.at(i))
            continue; // its job fails, telling why
        outputSet.insert(output);
        // Only a folder apart from the source's is left out as a whole; otherwise the sources
        // beside their outputs would go too. With /in/a.avi going to /in/out/a.mkv, everything in
        // and below /in/out/ is left out.
        if (folderOf(output) != folderOf(files.at(i)))
            outputFolders.insert(folderOf(output));
    }
    QStringList sources;
    for (const QString& file : files) {
        const QString folder = folderOf(file);
        const bool inOutputFolder = std::any_of(outputFolders.begin(), outputFolders.end(),
                                                [&](const QString& out) { return folder.startsWith(out); });
        if (!inOutputFolder && !outputSet.contains(file))
            sources << file;
    }
    return sources;
}

void TWatchFolders::Rescan()
{
    QStringList files;
    QStringList folders;
    for (const QString& folder : FOptions.Folders)
        FindIn(folder, &files, &folders);
    if (FNotifier) {
        const QStringList watched = FNotifier->directories();
        QStringList added;
        for (const QString& folder : folders) {
            if (!watched.contains(folder))
                added << folder;
        }
        if (!added.isEmpty())
            FNotifier->addPaths(added); // a folder it cannot watch is still looked at by the rescans
    }
    const qint64 now = FClock.elapsed();
    // Built afresh, so a file that is gone is forgotten, and one that comes back later is told
    // again.
    QHash<QString, TFile> seen;
    for (const QString& file : WithoutOwnOutputs(files)) {
        const QFileInfo info(file);
        TFile entry = FFiles.value(file);
        const bool changed = entry.Size != info.size() || entry.Modified != info.lastModified();
        if (changed) {
            entry.Size = info.size();
            entry.Modified = info.lastModified();
            entry.SeenMs = now;
            // A file replaced after it was told is a new one and will be told again.
            entry.Told = false;
        }
        seen.insert(file, entry);
    }
    FFiles = std::move(seen);
    Tick();
}

void TWatchFolders::Tick()
{
    const qint64 now = FClock.elapsed();
    const qint64 settleMs = qint64(FOptions.SettleSeconds) * 1000;
    // The canonical path is what FilesOpenForWriting is asked with; the value leads back to the
    // entry in FFiles.
    QHash<QString, QString> settled; // by canonical path
    bool waiting = false;
    for (auto it = FFiles.begin(); it != FFiles.end(); ++it) {
        TFile& entry = it.value();
        if (entry.Told)
            continue;
        const QFileInfo info(it.key());
        if (!info.exists())
            continue; // gone: the next look forgets it
        if (entry.Size != info.size() || entry.Modified != info.lastModified()) {
            entry.Size = info.size();
            entry.Modified = info.lastModified();
            entry.SeenMs = now;
        }
        // With a settle time of 5 seconds, a file last seen to change at 12000 ms is ready from
        // 17000 ms on.
        if (now - entry.SeenMs >= settleMs)
            settled.insert(info.canonicalFilePath(), it.key());
        else
            waiting = true;
    }
    if (!settled.isEmpty()) {
        const QSet<QString> candidates(settled.keyBegin(), settled.keyEnd());
        const QSet<QString> writing = FilesOpenForWriting(candidates);
        QStringList ready;
        for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
            TFile& entry = FFiles[it.value()];
            if (writing.contains(it.key())) {
                entry.SeenMs = now; // settles from when it is closed
                waiting = true;
                continue;
            }
            // Marked before any signal goes out, so a slot that leads to another Tick does not get
            // the same file twice.
            entry.Told = true;
            ready << it.value();
        }
        ready.sort(); // in name order, as a listing shows them
        for (const QString& file : ready)
            emit FileSettled(file, QPrivateSignal());
    }
    // The timer runs only while a file is waiting; the next Rescan starts it again through Tick
    // when one turns up.
    if (waiting && !FTickTimer.isActive())
        FTickTimer.start();
    else if (!waiting)
        FTickTimer.stop();
}
