#pragma once

#include <QString>

// Keeps an earlier output file safe while a pass writes a new one under its name. ffmpeg's "-y"
// truncates the file when it starts, so without this a failed or cancelled re-encode would destroy
// the earlier good output and leave a broken file that looks finished.
//
// Use: SetAside() before the pass, then Commit() when the pass succeeded or Restore() when it did
// not. An object destroyed while a file is set aside restores it, so ending the run in any way
// (window closed, program interrupted) never loses the earlier file.
class TOutputSetAside final
{
public:
    TOutputSetAside() = default;
    ~TOutputSetAside();
    TOutputSetAside(const TOutputSetAside&) = delete;
    TOutputSetAside& operator=(const TOutputSetAside&) = delete;

    // Starts guarding `output`: an existing file there moves to a hidden name in the same folder.
    // False when it exists but could not be moved; nothing is guarded then, and the pass overwrites
    // the file as ffmpeg does by itself.
    bool SetAside(const QString& output);

    // The new file is good: the earlier one is removed.
    void Commit();

    // The new file is bad: it is removed and the earlier one, if any, is put back.
    void Restore();

    bool Active() const { return !FOutput.isEmpty(); }
    // Where the earlier file waits; empty when there was none.
    QString AsidePath() const { return FAside; }

private:
    QString FOutput; // the guarded output path; empty while nothing is guarded
    QString FAside;
};
