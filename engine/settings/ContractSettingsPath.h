#pragma once

#include "platform/PlatformValues.h"

#include <QString>

class TDbFile;

// The counterpart of ExpandSettingsPath: a folder inside the folder that holds the settings file
// is stored relative to it, so that the settings move with their file. `path` that begins with
// that folder and its trailing separator (compared case-sensitively) gets the settings-folder
// prefix in place of that beginning; any other path, the settings folder itself included, comes
// back unchanged. Text only: the file system is not asked.
QString ContractSettingsPath(const QString& settingsFileName, const QString& path,
                             const PlatformValues& platform = PlatformValues::current());
// The same for the settings file of `store`.
QString ContractSettingsPath(const TDbFile& store, const QString& path,
                             const PlatformValues& platform = PlatformValues::current());
