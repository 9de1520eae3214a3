#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Names of files to convert as a caller gives them: command-line arguments and lists of names.
// A name whose file-system bytes do not survive the conversion to text carries a NUL character at
// its end, the mark that TEncodeQueue::addFiles knows (no file name holds one).

// The names in `bytes`, one per line (separated by NUL characters with `nul`, as find -print0
// writes them); empty names are left out and nothing else is changed, blanks included.
QStringList ReadFileList(const QByteArray& bytes, bool nul);

// `name` as an absolute path from the current folder (ffmpeg runs in a folder of its own, so a
// relative path would not reach it), its mark kept.
QString AbsoluteFileName(const QString& name);
