#pragma once

#include "platform/TLockedFile.h"

#include <QString>

// One program's claim on an output file for as long as it works on it: an advisory lock on a small
// hidden file beside the output (see TLockedFile), which every copy of the program, on this machine
// or another sharing the folder, respects. The kernel drops the lock when the process ends in any
// way, so a claim outlives no program.
//
// The claim file also says what its holder has done to the output: while a pass runs with the
// earlier file set aside, it names the holder and where the earlier file waits; empty once the pass
// has settled. Whoever takes a claim whose file still says so finds a holder that ended (or could
// not move the earlier file back) without settling, and puts its files right first: the earlier file
// back over the partial one. Only the lock decides who may do that, so an output whose pass settled is
// never touched. Anyone who can write to a shared folder can plant a claim file, so only a plain file
// of the user's own is taken, it is read up to a small bound, and it is followed only to a set-aside
// name of this program in the output's own folder; a claim that says anything else is damaged and
// fails the claim with every file left as it is.
class TOutputClaim final
{
public:
    enum class TResult
    {
        Claimed,
        Busy,  // another program (or another row of this one) works on it
        Failed // no claim can be made; the reason says why
    };

    TOutputClaim() = default;
    ~TOutputClaim() { Release(); }
    TOutputClaim(const TOutputClaim&) = delete;
    TOutputClaim& operator=(const TOutputClaim&) = delete;

    // Claims `output` without waiting, putting right first what an earlier holder left unsettled; it
    // fails (and holds nothing) when that cannot be done.
    TResult Claim(const QString& output, QString* reason = nullptr);
    bool Held() const { return FFile.Held(); }
    QString Output() const { return FOutput; }
    // The earlier file that Claim() put back over a partial one.
    bool PutBack() const { return FPutBack; }

    // Writes down, before anything moves, that the pass guards the output with its earlier file at
    // `aside`, a set-aside name in the output's folder (empty: there is none).
    bool Guard(const QString& aside, QString* reason = nullptr);
    // The output's files have settled: nothing for a later holder to put right.
    bool Settled();
    // Lets go. A settled claim's file goes with it; an unsettled one stays for the next holder.
    void Release();

    // A new set-aside name (a bare file name) and whether `name` is one.
    static QString NewAsideName();
    static bool IsAsideName(const QString& name);

    // The claim file of `output`: hidden, in its folder, of one short length whatever its name.
    static QString ClaimPathFor(const QString& output);

private:
    bool PutRight(const QByteArray& content, QString* reason);

    TLockedFile FFile;
    QString FOutput;
    bool FSettled = true;
    bool FPutBack = false;
};
