#pragma once

// What the stand-in MongoDB servers of the tests (mongo_peer.py, deploy_peer.py) share: the peer
// script run by Debian's Python, which has their packages, on a free loopback port that it prints
// first, and told what to do by lines on its standard input, each answered by a line. The test
// that starts a peer ends it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace PeerProcessKit {

inline QString Python()
{
    return QStringLiteral("/usr/bin/python3");
}

class PeerProcess final
{
public:
    // Runs `script` with `arguments` and waits for the port it listens on.
    PeerProcess(const QString& script, const QStringList& arguments)
    {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(Python(), QStringList{script} + arguments);
        FPort = static_cast<quint16>(ReadLine().toUInt());
    }
    // Its standard input closed, a peer ends by itself; one that does not is killed.
    ~PeerProcess()
    {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(15000)) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // 0 when the peer did not start.
    quint16 Port() const { return FPort; }
    // Sends `line` (with its line feed); whether the peer answered "ok".
    bool Tell(const QByteArray& line)
    {
        FProcess.write(line);
        return ReadLine() == "ok";
    }
    // Sends `line` (with its line feed); the number the peer answered, -1 when it answered none.
    int Number(const QByteArray& line)
    {
        FProcess.write(line);
        bool ok = false;
        const int n = ReadLine().toInt(&ok);
        return ok ? n : -1;
    }

private:
    QByteArray ReadLine()
    {
        while (!FProcess.canReadLine())
            if (!FProcess.waitForReadyRead(15000))
                return {};
        return FProcess.readLine().trimmed();
    }

    QProcess FProcess;
    quint16 FPort = 0;
};

} // namespace PeerProcessKit
