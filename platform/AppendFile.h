#pragma once

#include <QByteArray>
#include <QString>

// Appends `bytes` to the file at `path` (made when missing) with a single write on a file opened for
// appending, so that the lines of several programs appending to one local file never interleave
// within a line. False, with the system's reason in `error`, when the file cannot be opened or the
// write does not take the bytes whole.
bool AppendWhole(const QString& path, const QByteArray& bytes, QString* error);
