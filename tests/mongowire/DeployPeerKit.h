#pragma once

// The deployment peer of the tests (deploy_peer.py): a stand-in MongoDB server with SCRAM
// authentication, TLS and a replica-set role, started on a free loopback port and ended by the
// test that started it; and the certificates its TLS cases use, made with openssl.

#include "tests/mongowire/PeerProcessKit.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifndef TAVI_DEPLOY_PEER
#error "TAVI_DEPLOY_PEER names the peer script"
#endif

namespace DeployPeerKit {

class DeployPeer final
{
public:
    explicit DeployPeer(const QStringList& options)
        : FPeer(QStringLiteral(TAVI_DEPLOY_PEER), QStringList{QStringLiteral("serve")} + options)
    {
    }

    quint16 Port() const { return FPeer.Port(); }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    // "primary", "secondary HOST:PORT", "delay MS", "hold", "release".
    bool Tell(const QByteArray& line) { return FPeer.Tell(line + '\n'); }
    int Count(const QString& ns) { return FPeer.Number("count " + ns.toUtf8() + '\n'); }

private:
    PeerProcessKit::PeerProcess FPeer;
};

inline bool Openssl(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << "openssl" << arguments.join(u' ') << process.readAll();
    return ok;
}

// In `folder`: ca.pem (a certificate authority of the test), and NAME.pem with NAME.key, a server
// certificate it signed for `subjectAltName` (as openssl writes it: "IP:127.0.0.1", "DNS:name").
inline bool MakeCertificates(const QString& folder, const QString& name, const QString& subjectAltName)
{
    if (!QFile::exists(QDir(folder).filePath(QStringLiteral("ca.pem"))) &&
        !Openssl(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                          QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                          QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                          QStringLiteral("-subj"), QStringLiteral("/CN=Tavi test authority")}))
        return false;
    QFile extensions(QDir(folder).filePath(name + QStringLiteral(".ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=" + subjectAltName.toUtf8() + "\n");
    extensions.close();
    return Openssl(folder,
                   {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                    QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + name}) &&
           Openssl(folder,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), name + QStringLiteral(".pem"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
}

} // namespace DeployPeerKit
