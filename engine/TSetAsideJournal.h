#pragma once

#include "recordstore/TDbFile.h"

#include <QPointer>
#include <QString>
#include <QStringList>

// The outputs that passes in progress guard (see TOutputSetAside), written down in the settings
// store before ffmpeg starts and struck out when the pass has settled. A program that ends without
// settling its pass (killed, crashed, a power cut) leaves its entries behind, and the next start of
// either program puts those earlier outputs back (RestoreUnsettled).
//
// Kept as the record "SetAside" of the collection "Options": {"Items": [{"Output", "Aside", "Pid",
// "Boot", "Machine"}]}, "Aside" empty when there was no earlier output; only the machine that made an
// entry settles it (a MongoDB store may be shared). Nothing is written to a store that is
// read-only or refuses to save (it would only show its refusal each time).
class TSetAsideJournal final
{
public:
    explicit TSetAsideJournal(TDbFile* store) : FStore(store) {}

    // `output` is about to be guarded; its earlier file will wait at `aside` (empty: there is none).
    void Record(const QString& output, const QString& aside);
    // The pass that guarded `output` has settled.
    void Settled(const QString& output);

    // Puts back every earlier output whose pass was left unsettled by a program that no longer runs,
    // removes the partial files written in their place, and strikes out those entries. Returns the
    // outputs put back, to be told to the user once.
    static QStringList RestoreUnsettled(TDbFile& store);
    // Tells the user, through the current prompts and as information, which earlier outputs were
    // put back; nothing when none was.
    static void TellRestored(const QStringList& outputs, QObject* owner = nullptr);

private:
    QPointer<TDbFile> FStore;
};
