// Another program on the same settings file, for the tests of what a change reports. Modes:
//   hold FILE             takes the save lock of FILE, says "held", keeps it until stdin ends;
//   change FILE OP LIMIT  loads FILE, reads record R with its counter, then (under a file-size
//                         limit of LIMIT bytes, 0: none) makes OP ("update", "newOrUpdate", "del"
//                         or "new") with {"v": "big"}; says "result=... record=... counter=..."
//                         with what the store then holds (none: no record, no counter);
//   write FILE PREFIX N   loads FILE, says "loaded", waits for a line on stdin, then writes the
//                         records PREFIX0 to PREFIX(N-1) one by one; says "ack ID" for each one
//                         the store reported done.

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "recordstore/TSaveLock.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/resource.h>

namespace {

void loadStore(TDbFile& store, const char* fileName)
{
    store.SetDBVersion(QStringLiteral("0.0.0.0"));
    store.Collections()->Add()->SetName(QStringLiteral("Options"));
    store.SetFileName(QString::fromLocal8Bit(fileName));
    store.Load();
}

TChangeRecordTtp kindOf(const char* op)
{
    if (std::strcmp(op, "update") == 0)
        return UpdateRec;
    if (std::strcmp(op, "newOrUpdate") == 0)
        return NewOrUpdateRec;
    return std::strcmp(op, "del") == 0 ? DelRec : NewRec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
        const TSaveLock lock(QString::fromLocal8Bit(argv[2]), 0);
        if (lock.Busy())
            return 3;
        std::printf("held\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "change") == 0) {
        TDbFile store;
        loadStore(store, argv[2]);
        TDbCollectionItem& options = *store.CollectionByName(QStringLiteral("Options"));
        int cntr = 0;
        options.GetRecord(QStringLiteral("R"), cntr, true);
        if (const long long size = std::atoll(argv[4]); size > 0) {
            std::signal(SIGXFSZ, SIG_IGN); // the write past the limit fails with EFBIG instead
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(size);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 4;
        }
        const TChangeRecordTtp kind = kindOf(argv[3]);
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("v"), JsonValue::makeString(QStringLiteral("big")));
        const TRecordResult result =
            options.Change(QStringLiteral("R"), record, kind, kind == NewRec ? nullptr : &cntr);
        const JsonValue held = store.Document().at(QStringLiteral("Options.R"));
        const JsonValue counter = store.Counters().member(QStringLiteral("OptionsR"));
        std::printf("result=%s record=%s counter=%s\n", qPrintable(result.ToString()),
                    held.isNone() ? "none" : held.toJsonText().toUtf8().constData(),
                    counter.isNone() ? "none" : qPrintable(counter.asString()));
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        TDbFile store;
        loadStore(store, argv[2]);
        std::printf("loaded\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        TDbCollectionItem& options = *store.CollectionByName(QStringLiteral("Options"));
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            const QString id = QString::fromLocal8Bit(argv[3]) + QString::number(i);
            JsonValue record = JsonValue::makeObject();
            record.setMember(QStringLiteral("v"), JsonValue::makeInt(i));
            if (options.Change(id, record, NewOrUpdateRec).IsOk())
                std::printf("ack %s\n", qPrintable(id));
        }
        std::fflush(stdout);
        return 0;
    }
    return 2;
}
