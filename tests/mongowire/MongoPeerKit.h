#pragma once

// The MongoDB peer of the tests (mongo_peer.py): no MongoDB server can run on the build machines,
// so a small wire-protocol server with pymongo's own BSON stands in for one. It is started on a free
// loopback port and ended by the test that started it.

#include "tests/mongowire/PeerProcessKit.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#ifndef TAVI_MONGO_PEER
#error "TAVI_MONGO_PEER names the peer script"
#endif

namespace MongoPeerKit {

class MongoPeer final
{
public:
    // maxWire 13 and below: the legacy messages; 14 and above: OP_MSG. `batch`: documents per
    // cursor batch when the client leaves it to the server.
    explicit MongoPeer(int maxWire, int batch = 101)
        : FPeer(QStringLiteral(TAVI_MONGO_PEER),
                {QStringLiteral("serve"), QStringLiteral("--max-wire"), QString::number(maxWire),
                 QStringLiteral("--batch"), QString::number(batch)})
    {
    }

    // 0 when the peer did not start.
    quint16 Port() const { return FPeer.Port(); }
    // The next request's connection is closed instead of answered.
    bool HangUpNext() { return Tell("hangup\n"); }
    // The next request is answered with `message` (its response-to field made to fit).
    bool AnswerNextWith(const QByteArray& message) { return Tell("raw " + message.toHex() + "\n"); }
    // The same for the next query of a collection: "hangup", "silent" (no answer) or "raw HEX".
    bool OnNextFind(const QByteArray& action) { return Tell("find " + action + "\n"); }
    // The same to the next query of `collection` only.
    bool OnNextFindIn(const QString& collection, const QByteArray& action)
    {
        return Tell("findin " + collection.toUtf8() + ' ' + action + "\n");
    }
    // The same to every later query of `collection`.
    bool OnEveryFindIn(const QString& collection, const QByteArray& action)
    {
        return Tell("findall " + collection.toUtf8() + ' ' + action + "\n");
    }
    // Every later query of `collection` is held until `count` are held (or a second has passed),
    // then all are answered together: programs reading at about the same time read one state.
    bool GatherFindsIn(const QString& collection, int count)
    {
        return Tell("gather " + collection.toUtf8() + ' ' + QByteArray::number(count) + "\n");
    }
    // Stores the BSON document `bson` in the namespace `ns` ("database.collection").
    bool Put(const QString& ns, const QByteArray& bson)
    {
        return Tell("put " + ns.toUtf8() + ' ' + bson.toHex() + "\n");
    }
    // How many documents `ns` holds; -1 when the peer does not answer.
    int Count(const QString& ns) { return FPeer.Number("count " + ns.toUtf8() + "\n"); }
    // How many insert, update and delete messages (or commands) the peer has received.
    int Writes() { return FPeer.Number("writes\n"); }

private:
    bool Tell(const QByteArray& line) { return FPeer.Tell(line); }

    PeerProcessKit::PeerProcess FPeer;
};

// Runs the peer script in `mode` ("encode" or "decode") over `lines`: one answer line per line.
inline QList<QByteArray> Convert(const QString& mode, const QList<QByteArray>& lines)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(PeerProcessKit::Python(), {QStringLiteral(TAVI_MONGO_PEER), mode});
    for (const QByteArray& line : lines)
        process.write(line + '\n');
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QList<QByteArray> answers = process.readAllStandardOutput().split('\n');
    if (!answers.isEmpty() && answers.last().isEmpty())
        answers.removeLast();
    return answers;
}

// Stores in `ns` of the peer the document that the Python expression `expression` makes (bson's
// names and datetime in scope), so that a test can hold what JSON cannot write.
inline bool PutDocument(MongoPeer& peer, const QString& ns, const QByteArray& expression)
{
    const QList<QByteArray> encoded = Convert(QStringLiteral("encode"), {expression});
    return !encoded.isEmpty() && peer.Put(ns, QByteArray::fromHex(encoded.first()));
}

} // namespace MongoPeerKit
