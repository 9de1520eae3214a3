#pragma once

// A session bus of a test's own, for the tests of what the program says and takes over the bus.

#include "tests/engine/EncodeTestKit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

namespace SessionBusKit {

// A message bus of the test's own (Debian's dbus-daemon), with nothing on it but what the test puts
// there: no service of this machine is started on demand.
class TTestBus
{
public:
    ~TTestBus()
    {
        FDaemon.terminate();
        FDaemon.waitForFinished(10000);
    }

    // The bus's address, or empty when it did not start.
    QString Start()
    {
        const QString config = FDir.filePath(QStringLiteral("bus.conf"));
        const QString text = QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                            "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                            "<allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                            "</policy></busconfig>")
                                 .arg(FDir.path());
        if (!EncodeTestKit::WriteFile(config, text.toUtf8()))
            return {};
        FDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FDaemon.setStandardInputFile(QProcess::nullDevice());
        // A test that ends abruptly takes the bus with it (it would keep the test's output open).
        FDaemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        FDaemon.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                       QStringLiteral("--nofork")});
        while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(FDaemon.readLine()).trimmed();
    }

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
};

} // namespace SessionBusKit
