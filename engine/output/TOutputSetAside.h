#pragma once

#include "engine/output/TOutputClaim.h"

#include <QString>

class TProcessJournal;

// Keeps an earlier output file safe while a pass writes a new one under its name, and keeps every
// other program off that output meanwhile. ffmpeg's "-y" truncates the file when it starts, so
// without this a failed or cancelled re-encode would destroy the earlier good output and leave a
// broken file that looks finished; and two programs writing one output would leave a file neither
// made whole.
//
// Use: Claim() before any pass of the file, SetAside() before the pass that writes it, then Commit()
// when the pass succeeded or Restore() when it did not, and Release() when the file is done with.
// An object destroyed while a file is set aside restores it, so ending the run in any way (window
// closed, program interrupted) never loses the earlier file. Each guard is written down in the claim
// and in this process's journal before the file moves, and struck out when it has settled, so that a
// program that ends without settling (killed, crashed) has the earlier file put back at the next
// start, or by the next program that claims the output.
class TOutputSetAside final
{
public:
    TOutputSetAside() = default;
    ~TOutputSetAside();
    TOutputSetAside(const TOutputSetAside&) = delete;
    TOutputSetAside& operator=(const TOutputSetAside&) = delete;

    // Where the guards are written down; without one, SetAside() refuses. It must outlive this
    // object.
    void SetJournal(TProcessJournal* journal) { FJournal = journal; }

    // Claims `output` for this program (see TOutputClaim). When it cannot be had (another program
    // converts it, or no claim can be made), `refusal` gets the text the file's job ends with.
    TOutputClaim::TResult Claim(const QString& output, QString* refusal);

    // Starts guarding the claimed output: an existing file there moves to a short hidden name in the
    // same folder (of the same length whatever the output's name). False, with the text the row ends
    // with, when the guard cannot be written down: nothing moved, and the pass must not start. An
    // existing file that cannot be moved is left where it is, guarded by nothing: the pass overwrites
    // it as ffmpeg does by itself.
    bool SetAside(QString* refusal);

    // The new file is good: the earlier one is removed.
    void Commit();

    // The new file is bad: it is removed and the earlier one, if any, is put back. An earlier file
    // that cannot be moved back (its folder turned read-only) is told to the user once, with both
    // paths, and stays written down, to be put back at the next start or the next claim.
    void Restore();

    // Lets go of the claim, restoring first a file still set aside.
    void Release();

    bool Active() const { return !FOutput.isEmpty(); }
    // Where the earlier file waits; empty when there was none.
    QString AsidePath() const { return FAside; }

private:
    void Settled();

    TProcessJournal* FJournal = nullptr;
    TOutputClaim FClaim;
    QString FOutput; // the guarded output path; empty while nothing is guarded
    QString FAside;
};
