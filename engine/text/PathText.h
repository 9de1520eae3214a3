#pragma once

#include "platform/PlatformValues.h"

#include <QString>

// Path texts taken apart by a platform's rules, as text only: the settings hold Windows paths even
// where this build runs elsewhere, so these never ask the file system. On Windows "/" and the drive
// colon end a folder as well as "\".

// The folder part of `path`, with its trailing separator; empty when the path names no folder.
QString ExtractFilePath(const QString& path, const PlatformValues& platform = PlatformValues::current());

// The file name part of `path`: everything after the last separator.
QString ExtractFileName(const QString& path, const PlatformValues& platform = PlatformValues::current());

// `path` without its extension, the part of the file name from its last "." on (a file name without
// "." has none, and a "." in a folder name never counts).
QString RemoveFileExtension(const QString& path, const PlatformValues& platform = PlatformValues::current());

// `folder` with the platform's separator appended when it does not end in one already; the empty
// text becomes the separator alone.
QString IncludeTrailingSeparator(const QString& folder,
                                 const PlatformValues& platform = PlatformValues::current());
