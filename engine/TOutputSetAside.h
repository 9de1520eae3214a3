#pragma once

#include <QString>

class TSetAsideJournal;

// Keeps an earlier output file safe while a pass writes a new one under its name. ffmpeg's "-y"
// truncates the file when it starts, so without this a failed or cancelled re-encode would destroy
// the earlier good output and leave a broken file that looks finished.
//
// Use: SetAside() before the pass, then Commit() when the pass succeeded or Restore() when it did
// not. An object destroyed while a file is set aside restores it, so ending the run in any way
// (window closed, program interrupted) never loses the earlier file. With a journal, each guard is
// written down before the file moves and struck out when it has settled, so that a program that
// ends without settling (killed, crashed) has the earlier file put back at the next start.
class TOutputSetAside final
{
public:
    TOutputSetAside() = default;
    ~TOutputSetAside();
    TOutputSetAside(const TOutputSetAside&) = delete;
    TOutputSetAside& operator=(const TOutputSetAside&) = delete;

    // Where the guards are written down; nullptr (the default) for nowhere. It must outlive this
    // object.
    void SetJournal(TSetAsideJournal* journal) { FJournal = journal; }

    // Starts guarding `output`: an existing file there moves to a short hidden name in the same
    // folder (of the same length whatever the output's name). False when it exists but could not be
    // moved; nothing is guarded then, and the pass overwrites the file as ffmpeg does by itself.
    bool SetAside(const QString& output);

    // The new file is good: the earlier one is removed.
    void Commit();

    // The new file is bad: it is removed and the earlier one, if any, is put back.
    void Restore();

    bool Active() const { return !FOutput.isEmpty(); }
    // Where the earlier file waits; empty when there was none.
    QString AsidePath() const { return FAside; }

private:
    void Settled();

    TSetAsideJournal* FJournal = nullptr;
    QString FOutput; // the guarded output path; empty while nothing is guarded
    QString FAside;
};
