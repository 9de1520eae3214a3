#pragma once

#include <QByteArray>
#include <QString>

// Replaces the contents of `fileName` (through a symbolic link: the file it names) with `bytes`, so
// that the file holds either its previous contents or the new ones, whole: the bytes go to a
// temporary copy beside it, named as the file followed by TemporaryCopyMark and six letters or
// digits; every write, the flush and the sync to disk are checked before the copy is renamed over
// the file. A new file gets the permissions the user's defaults give, a replaced one keeps its own.
//
// Where no copy can be made beside the file (a folder the user may not write to) but the file itself
// is writable, the file is overwritten in place, and on a failure its previous contents are written
// back as far as the disk allows.
//
// After a successful replacement, temporary copies of that naming left by an earlier replacement
// that never finished (killed, a power cut) are removed; copies younger than a minute may belong to
// a replacement still running in another process and stay.
//
// False on any failure, with `reason` saying why; the file is then as it was.
bool ReplaceFileContents(const QString& fileName, const QByteArray& bytes, QString* reason);

inline constexpr char TemporaryCopyMark[] = ".tavi-save-";
