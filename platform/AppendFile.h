#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Appends `bytes` to the file at `path` (made when missing) with a single write on a file opened for
// appending, so that the lines of several programs appending to one local file never interleave
// within a line. False, with the system's reason in `error`, when the file cannot be opened or the
// write does not take the bytes whole.
//
// A path that is no regular file (a named pipe) may take nothing for as long as its reader wants:
// there the wait for a reader and for room is asked of `giveUp` every few hundredths of a second,
// and ends false when it says so; a reader that has gone is an error, never the end of the program.
bool AppendWhole(const QString& path, const QByteArray& bytes, QString* error,
                 const std::function<bool()>& giveUp = {});
