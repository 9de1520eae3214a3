#pragma once

#include "engine/session/TEncodeJob.h"
#include "engine/session/TJobRefusal.h"

#include <QMultiHash>
#include <QSet>

class TJobOrder;

// The ends of the jobs of a session: the outcome each is given, and what the jobs still to start
// must know of the ended ones: the outputs done jobs wrote (no job of another source replaces
// them) and the done jobs removed since (a job waiting for one may still start).
class TJobEndings final
{
public:
    // The coarse result of a job that ended with `code`.
    static TJobResult ResultOf(TJobCode code);
    // The state a job that ended with `code` stands in.
    static TJobState StateOf(TJobCode code);

    // Gives `job` its outcome; its state is the caller's to set (StateOf).
    void End(TEncodeJob& job, TJobCode code, const QString& error, const QString& ffmpegOutput);
    // `job` leaves the session.
    void Forget(const TEncodeJob& job);

    // How `job` ends before it starts for the jobs of `order` it waits for: no code while they may
    // still end done.
    TJobRefusal PredecessorEnding(const TEncodeJob& job, const TJobOrder& order) const;
    // Every job `job` waits for has ended done (a removed one included).
    bool PredecessorsDone(const TEncodeJob& job, const TJobOrder& order) const;
    // The source of a done job of another source than `job`'s that has written `output`; empty
    // for none.
    QString OtherSourceWrote(const TEncodeJob& job, const QString& output) const;

private:
    QMultiHash<QString, const TEncodeJob*> FDoneOutputs; // the done jobs by their output
    QSet<TJobId> FDoneGone;                              // done jobs removed since
};
