// The MongoDB back end against the tests' stand-in server (mongo_peer.py) on loopback: counter-
// guarded updates and gets of one record through the store, with the legacy messages and with
// OP_MSG, beside pymongo doing the same against the same peer (mongo_reference.py). Our client and
// pymongo take turns for at least five rounds each (the order alternates); the ratios of their
// rates (ours ÷ pymongo's) are printed as median (min-max). The peer is a Python program and may
// be the slow side of an exchange: each exchange waits for the client and then for the peer, so
// the peer holds a client back when it spends more of the time on the processor than the client
// does; the figures say for which side that is, where the ratio compares the peer's work for each
// client more than the clients themselves.
//
// Run: bench/run.sh bench_mongowire      (builds build-bench, then runs this program)
//      build-bench/bench/bench_mongowire [ROUNDS]

#include "BenchStats.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr int operations = 2000;
constexpr int minimumRounds = 5;
const QString python = QStringLiteral("/usr/bin/python3");

// One client's run: operations per second, and the shares of each phase's wall time that the peer
// and the client spent on the processor.
struct Run
{
    double Updates = 0;
    double Gets = 0;
    double UpdateBusy = 0;
    double GetBusy = 0;
    double UpdateOwn = 0;
    double GetOwn = 0;
};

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

// The processor time process `pid` has used so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double ownCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Times `work` (which does `operations` operations): the rate, and the busy shares of the peer and
// of this process beside.
template <typename Work> bool timed(qint64 peerPid, double& rate, double& busy, double& own, Work work)
{
    const double before = cpuSeconds(peerPid);
    const double ownBefore = ownCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return false;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rate = operations / seconds;
    busy = (cpuSeconds(peerPid) - before) / seconds;
    own = (ownCpuSeconds() - ownBefore) / seconds;
    return true;
}

bool measureOurs(quint16 port, qint64 peerPid, const QString& name, Run& run)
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
    if (!store.DbIsOpen() || !options->NewRecord(name, record, cntr))
        return false;
    return timed(peerPid, run.Updates, run.UpdateBusy, run.UpdateOwn,
                 [&] {
                     for (int i = 0; i < operations; ++i) {
                         record.setMember(QStringLiteral("v"), JsonValue::makeString(QString::number(i)));
                         if (!options->UpdateRecord(name, record, cntr))
                             return false;
                     }
                     return true;
                 }) &&
           timed(peerPid, run.Gets, run.GetBusy, run.GetOwn, [&] {
               for (int i = 0; i < operations; ++i) {
                   int read = 0;
                   if (options->GetRecord(name, read, true).isNone() || read != cntr)
                       return false;
               }
               return true;
           });
}

bool measurePymongo(quint16 port, qint64 peerPid, const QString& name, Run& run)
{
    QProcess reference;
    reference.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reference.start(python, {QStringLiteral(TAVI_MONGO_REFERENCE), QString::number(port),
                             QString::number(operations), name, QString::number(peerPid)});
    if (!reference.waitForFinished(120000) || reference.exitCode() != 0)
        return false;
    const QList<QByteArray> figures = reference.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 6)
        return false;
    run = {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble(),
           figures[3].toDouble(), figures[4].toDouble(), figures[5].toDouble()};
    return true;
}

std::vector<double> ratios(const std::vector<Run>& ours, const std::vector<Run>& theirs, double Run::*figure)
{
    std::vector<double> values;
    for (size_t i = 0; i < ours.size(); ++i)
        values.push_back(ours[i].*figure / theirs[i].*figure);
    return values;
}

std::vector<double> figures(const std::vector<Run>& runs, double Run::*figure)
{
    std::vector<double> values;
    for (const Run& run : runs)
        values.push_back(run.*figure);
    return values;
}

// Which of the two clients the peer holds back: those with which it spent more of the time on the
// processor than the client itself.
const char* limitedSide(bool ours, bool theirs)
{
    if (ours && theirs)
        return "the peer limits both sides";
    if (ours)
        return "the peer limits ours";
    if (theirs)
        return "the peer limits pymongo";
    return "the peer limits neither side";
}

void report(const char* mode, const char* operation, const std::vector<Run>& ours,
            const std::vector<Run>& theirs, double Run::*rate, double Run::*busy, double Run::*own)
{
    using namespace BenchStats;
    const auto median = [](const std::vector<Run>& runs, double Run::*figure) {
        return SpreadOf(figures(runs, figure)).Median;
    };
    std::printf("%-7s %-16s ours %5.0f/s, pymongo %5.0f/s, ours / pymongo %s\n", mode, operation,
                median(ours, rate), median(theirs, rate),
                qPrintable(SpreadText(SpreadOf(ratios(ours, theirs, rate)), 3)));
    std::printf(
        "%-24s processor time, share of the wall time: peer %2.0f %% and ours %2.0f %%; peer %2.0f %% "
        "and pymongo %2.0f %%: %s\n",
        "", 100 * median(ours, busy), 100 * median(ours, own), 100 * median(theirs, busy),
        100 * median(theirs, own),
        limitedSide(median(ours, busy) > median(ours, own), median(theirs, busy) > median(theirs, own)));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(minimumRounds, argc > 1 ? atoi(argv[1]) : 0);
    std::printf("%d counted updates and %d gets per run, %d rounds; rates are medians, ratios median "
                "(min-max)\n",
                operations, operations, rounds);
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
        if (!port) {
            std::fprintf(stderr, "bench_mongowire: the peer did not start (%s)\n", mode.name);
            return 1;
        }
        std::vector<Run> ours(rounds), theirs(rounds);
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursTurn = (round + turn) % 2 == 0;
                const QString name = QStringLiteral("%1%2").arg(oursTurn ? u'R' : u'P').arg(round);
                const bool ok = oursTurn ? measureOurs(port, peer.processId(), name, ours[round])
                                         : measurePymongo(port, peer.processId(), name, theirs[round]);
                if (!ok) {
                    std::fprintf(stderr, "bench_mongowire: %s failed against the peer (%s)\n",
                                 oursTurn ? "our client" : "pymongo", mode.name);
                    return 1;
                }
            }
        }
        stopPeer(peer);
        report(mode.name, "counted updates", ours, theirs, &Run::Updates, &Run::UpdateBusy, &Run::UpdateOwn);
        report(mode.name, "gets", ours, theirs, &Run::Gets, &Run::GetBusy, &Run::GetOwn);
    }
    return 0;
}
