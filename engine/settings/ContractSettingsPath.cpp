#include "engine/settings/ContractSettingsPath.h"

#include "engine/text/PathText.h"
#include "recordstore/TDbFile.h"

QString ContractSettingsPath(const QString& settingsFileName, const QString& path,
                             const PlatformValues& platform)
{
    // A settings file named without a folder gives no folder to be relative to; an empty one
    // would prefix every path.
    const QString folder = ExtractFilePath(settingsFileName, platform);
    if (folder.isEmpty() || !path.startsWith(folder, Qt::CaseSensitive))
        return path;
    return platform.settingsPrefix + path.mid(folder.size());
}

QString ContractSettingsPath(const TDbFile& store, const QString& path, const PlatformValues& platform)
{
    return ContractSettingsPath(store.FileName(), path, platform);
}
