#pragma once

#include <QStringList>

class QObject;
class TDbFile;

// What a start does first: puts back the earlier outputs that passes of programs no longer running
// left set aside, and tells the user.
//
// Each process journals its own guards (TProcessJournal). Programs of an earlier version kept one
// shared journal instead, as the record "SetAside" of the collection "Options": {"Items": [{"Output",
// "Aside", "Pid", "Boot", "Machine"}]}; it is read once more at each start so that an update loses
// nothing they left. Only its entries of ended processes of this machine count, and of those only an
// earlier file still waiting at its hidden name is put back, under the output's claim: that shared
// journal also kept entries of passes that had finished, so an entry without one never removes the
// output. Entries are struck out only where the store can be written.
class TSetAsideJournal final
{
public:
    TSetAsideJournal() = delete;

    // Puts back every earlier output whose pass was left unsettled by a program that no longer runs
    // (both journals), removes the partial files written in their place where there was none, and
    // strikes out those entries. Returns the outputs put back, to be told to the user once.
    static QStringList RestoreUnsettled(TDbFile& store);
    // Tells the user, through the current prompts and as information, which earlier outputs were
    // put back; nothing when none was.
    static void TellRestored(const QStringList& outputs, QObject* owner = nullptr);
};
