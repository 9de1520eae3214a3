// The MongoDB back end against the tests' stand-in server (mongo_peer.py) on loopback: 1,000
// counter-guarded updates and 1,000 gets of one record through the store, with the legacy messages
// and with OP_MSG, beside pymongo doing the same against the same peer (mongo_reference.py).
// The peer is the slow side of every exchange, so the figures compare the clients, not a server.

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace {

constexpr int operations = 1000;
const QString python = QStringLiteral("/usr/bin/python3");

// The peer serving with `maxWire`; its port, or 0.
quint16 startPeer(QProcess& peer, int maxWire)
{
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(python, {QStringLiteral(TAVI_MONGO_PEER), QStringLiteral("serve"),
                        QStringLiteral("--max-wire"), QString::number(maxWire)});
    while (!peer.canReadLine())
        if (!peer.waitForReadyRead(15000))
            return 0;
    return static_cast<quint16>(peer.readLine().trimmed().toUInt());
}

void stopPeer(QProcess& peer)
{
    peer.closeWriteChannel();
    if (!peer.waitForFinished(15000))
        peer.kill();
}

double perSecond(qint64 nsecs)
{
    return operations / (static_cast<double>(nsecs) / 1e9);
}

bool measureOurs(quint16 port, double& updates, double& gets)
{
    TDbFile store;
    store.Collections()->Add()->SetName(QStringLiteral("Options"));
    store.SetUseMongoDb(true);
    store.Sethost(QStringLiteral("127.0.0.1"));
    store.Setport(port);
    store.SetMongoDbName(QStringLiteral("TaviEncoder"));
    store.Load();
    TDbCollectionItem* options = store.CollectionByName(QStringLiteral("Options"));
    JsonValue record = JsonValue::makeObject();
    record.setMember(QStringLiteral("v"), JsonValue::makeString(QStringLiteral("x")));
    int cntr = 0;
    if (!store.DbIsOpen() || !options->NewRecord(QStringLiteral("R"), record, cntr))
        return false;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i) {
        record.setMember(QStringLiteral("v"), JsonValue::makeString(QString::number(i)));
        if (!options->UpdateRecord(QStringLiteral("R"), record, cntr))
            return false;
    }
    updates = perSecond(timer.nsecsElapsed());
    timer.restart();
    for (int i = 0; i < operations; ++i) {
        int read = 0;
        if (options->GetRecord(QStringLiteral("R"), read, true).isNone() || read != cntr)
            return false;
    }
    gets = perSecond(timer.nsecsElapsed());
    return true;
}

bool measurePymongo(quint16 port, double& updates, double& gets)
{
    QProcess reference;
    reference.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reference.start(
        python, {QStringLiteral(TAVI_MONGO_REFERENCE), QString::number(port), QString::number(operations)});
    if (!reference.waitForFinished(120000) || reference.exitCode() != 0)
        return false;
    const QList<QByteArray> figures = reference.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        return false;
    updates = figures[0].toDouble();
    gets = figures[1].toDouble();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%-22s %16s %16s\n", "operations per second", "counted updates", "gets");
    // Below wire version 14 our client sends the legacy messages and getlasterror, pymongo commands
    // in OP_QUERY; from 14 on both send OP_MSG.
    const struct
    {
        const char* name;
        int maxWire;
    } modes[] = {{"legacy", 5}, {"OP_MSG", 17}};
    for (const auto& mode : modes) {
        QProcess peer;
        const quint16 port = startPeer(peer, mode.maxWire);
        double updates = 0;
        double gets = 0;
        if (!port || !measureOurs(port, updates, gets)) {
            std::fprintf(stderr, "bench_mongowire: our client failed against the peer (%s)\n", mode.name);
            return 1;
        }
        std::printf("%-8s %-13s %16.0f %16.0f\n", mode.name, "ours", updates, gets);
        if (!measurePymongo(port, updates, gets)) {
            std::fprintf(stderr, "bench_mongowire: pymongo failed against the peer (%s)\n", mode.name);
            return 1;
        }
        std::printf("%-8s %-13s %16.0f %16.0f\n", mode.name, "pymongo", updates, gets);
        stopPeer(peer);
    }
    return 0;
}
