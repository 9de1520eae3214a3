#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// This process's own list of the outputs its passes guard (see TOutputSetAside), in a small file of
// its own in the user's state folder that no other process writes while it runs: written down before
// a file moves, struck out when the pass has settled. It needs nothing of the settings store, so the
// guard holds with a read-only or full settings store too.
//
// A process that ends without settling (killed, crashed, a power cut) leaves its file behind; the
// next start of either program finds it (RestoreEnded) and has each output's claim put right what
// the pass left (see TOutputClaim). Each journal object has a file of its own, named after the host,
// the process id and a number within the process: {"Machine", "Pid", "Boot", "Items": [{"Output",
// "Aside"}]}. The file goes once nothing is left in it.
class TProcessJournal final
{
public:
    // `folder`: where the file goes (made when needed); by default the user's state folder.
    explicit TProcessJournal(const QString& folder = {});
    ~TProcessJournal();
    TProcessJournal(const TProcessJournal&) = delete;
    TProcessJournal& operator=(const TProcessJournal&) = delete;

    // `output` is about to be guarded, its earlier file waiting at `aside` (empty: none). False, with
    // the reason, when it could not be written: the pass must not start unguarded.
    bool Record(const QString& output, const QString& aside, QString* reason);
    // The pass that guarded `output` has settled. A failure to write leaves the entry on disk, which
    // is harmless: the output's claim says it settled.
    void Settled(const QString& output);

    QString FileName() const { return FFileName; }

    // Puts right the outputs in the journals of processes of this machine that no longer run (their
    // passes never settled), removing each journal once done with it; an entry whose output cannot be
    // put right yet (its folder read-only) stays for a later start. Returns the outputs whose earlier
    // file was put back.
    static QStringList RestoreEnded(const QString& folder = {});

    static QString DefaultFolder();

private:
    bool Write(QString* reason);

    struct Entry
    {
        QString Output;
        QString Aside;
    };
    QString FFolder;
    QString FFileName;
    QList<Entry> FEntries;
};
