#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// Names of files to convert as a caller gives them: command-line arguments and lists of names,
// kept as the file system's bytes (TJobSpec::Source), so that a name that is no text still names
// its own file and no other.

// The longest name a list may hold, in bytes (a path the system takes is shorter), and the most
// bytes it may hold in all; a list beyond either (a device that never ends, say) is refused whole.
constexpr qsizetype MaxListNameBytes = 4096;
constexpr qint64 MaxListBytes = qint64(256) << 20;

// Reads the names from `device`, one per line (separated by NUL characters with `nul`, as find
// -print0 writes them), up to its end; empty names are left out and nothing else is changed,
// blanks and carriage returns included. False, with the reason naming the list `listName` and the
// line in `error`, for a line that holds a NUL character (the rest of it would name another file),
// a name or a list beyond the bounds above, or a read that fails; `names` is unchanged then.
bool ReadFileList(QIODevice& device, bool nul, const QString& listName, QList<QByteArray>* names,
                  QString* error);

// `name` as an absolute path from the current folder (ffmpeg runs in a folder of its own, so a
// relative path would not reach it). A name that is no text is only put after the current folder:
// cleaned as text, it would lose its bytes.
QString AbsoluteFileName(const QString& name);
QByteArray AbsoluteFileName(const QByteArray& name);

// `name` with every control character but the line feed and the tab shown as a backslash escape
// ("\r", "\x1b"), for a line of a terminal: a carriage return at the end of a name read from a
// list written on Windows would otherwise hide the name behind what follows it.
QString VisibleFileName(const QString& name);
