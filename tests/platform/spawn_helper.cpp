// Starts a long-running program through ChildProcess, prints its pid, and ends the way a crash
// would: without destructors or any other cleanup.

#include "platform/ChildProcess.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ChildProcess child;
    if (!child.start({QStringLiteral("sleep"), QStringLiteral("30")}, {}))
        return 2;
    std::printf("%lld\n", static_cast<long long>(child.processId()));
    std::fflush(stdout);
    ::_exit(3);
}
