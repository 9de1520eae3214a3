/*
 * Works out the path of the per-user state folder by the platform's convention.
 */
#include "platform/UserStateFolder.h"

#include <QDir>
#include <QStandardPaths>

QString UserStateFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/taviencoder");
#else
    // Only an absolute path counts, as the XDG rules ask.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    // cleanPath drops a trailing slash, so "/data/state/" gives "/data/state/taviencoder", without
    // a double slash.
    return QDir::cleanPath(base) + QStringLiteral("/taviencoder");
#endif
}
