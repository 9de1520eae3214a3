// Makes one change to a settings store, then saves the document holding it (Save raises where the
// change could not be written), and says on stdout what the store reported:
// "changed=0|1 raised=0|1". Arguments: the database file, a file-size limit in bytes (0: none; a
// full disk stops a write the same way), the length of the text the change stores, and optionally
// --as-nobody: run as the unprivileged user nobody (for a parent running as root, whom file
// permissions do not stop).

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "--as-nobody") == 0))
        return 2;
    if (argc == 5 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return 5;
    TDbFile store;
    store.SetDBVersion(QStringLiteral("0.0.0.0"));
    store.Collections()->Add()->SetName(QStringLiteral("Options"));
    store.SetFileName(QString::fromLocal8Bit(argv[1]));
    store.Load();
    if (!store.DbIsOpen())
        return 3;

    if (const long long size = std::atoll(argv[2]); size > 0) {
        // Ignored, SIGXFSZ no longer ends the process: the write past the limit fails with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(size);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
    }

    JsonValue record = JsonValue::makeObject();
    record.setMember(QStringLiteral("v"), JsonValue::makeString(QString(std::atoi(argv[3]), u'x')));
    TDbCollectionItem* options = store.CollectionByName(QStringLiteral("Options"));
    const bool changed = options->NewRecord(QStringLiteral("Big"), record);
    bool raised = false;
    try {
        // A change that failed was taken back: the document is put to the same test again.
        options->SetRecordNo1(QStringLiteral("Big"), record);
        store.Save();
    } catch (const std::exception&) {
        raised = true;
    }
    std::printf("changed=%d raised=%d\n", changed ? 1 : 0, raised ? 1 : 0);
    return 0;
}
