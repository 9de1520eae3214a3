#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <utility>

class TDbFile;
class TEncodeSession;

// A kept row: its source, and the preset it was added with (empty: none, the settings record).
struct TKeptFile
{
    // Not explicit: a path alone is a row without a preset.
    TKeptFile(QString source = {}, QString preset = {}) : Source(std::move(source)), Preset(std::move(preset))
    {
    }
    bool operator==(const TKeptFile&) const = default;

    QString Source;
    QString Preset;
};
using TKeptFiles = QList<TKeptFile>;

// The queue window's rows that are not done, kept in the settings store so that the next start can
// offer them again: the record "EncoderWindow" of the collection "Queue", {"Files": [source paths,
// top to bottom], "Presets": [each one's preset id, "" for none]}. "Presets" is there only when a
// row has a preset: a program that knows only "Files" reads the same files, and a record without
// it is one of rows without a preset. Only the source and the preset are kept, so every row comes
// back as waiting, whatever it was when the program ended: waiting, being encoded or failed. Done rows are
// not kept, nor rows the user cancelled (the user's decision), nor rows whose name did not survive as text
// (they could only fail again); a file queued more than once is kept once, at its first row and with its
// preset. Nothing is written to a store that is read-only or refuses to save.
//
// An object follows one session: a change of its jobs is written once the changes of the moment are
// over (one write for a whole set of files added), and only when the kept files or their order
// change; a progress text is not even looked at. A write that fails is shown once through the store's
// messages until a write succeeds again; the queue goes on.
class TKeptQueue final : public QObject
{
    Q_OBJECT

public:
    // Follows `session` from now on, starting from what `store` keeps. Both must outlive it; it is
    // destroyed before the session's jobs go, and writes a change still pending then.
    TKeptQueue(TDbFile* store, TEncodeSession* session, QObject* parent = nullptr);
    ~TKeptQueue() override;

    // Writes a pending change now.
    void Flush();

    // The files `store` keeps, top to bottom; none for a store that cannot keep them.
    static TKeptFiles Files(TDbFile* store);
    // Keeps `files` in place of what `store` kept (none: forgets them). False, with the reason
    // when one is known, when the store could not write them; true when it need not.
    static bool Keep(TDbFile* store, const TKeptFiles& files, QString* reason = nullptr);
    // The files of `session` that are kept. `canonical`, when given, remembers each source's
    // canonical path (and each folder's) across calls, so that the disk is asked once per source,
    // not at every write.
    static TKeptFiles NotDone(const TEncodeSession& session, QHash<QString, QString>* canonical = nullptr);

private:
    void Changed();
    // Without `report`, a failure is not shown.
    void Write(bool report);

    QPointer<TDbFile> FStore;
    QPointer<TEncodeSession> FSession;
    TKeptFiles FWritten;                // what the store holds
    QHash<QString, QString> FCanonical; // source or folder → the key one file is kept once by
    QTimer FPending;
    bool FFailing = false; // the last write failed and was shown
};
