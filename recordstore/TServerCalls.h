#pragma once

#include <QSemaphore>

#include <functional>
#include <memory>

class QObject;
class QThread;

// Where a back end's calls to a server run. Inline (the default, for the command-line front end and
// the tests), or on a thread of their own: then the caller's thread keeps handling its events (a
// window's clicks, its drawing) in a local event loop until the call's outcome arrives, and never
// waits on a socket. The calls run one after another, in the order they are made; one made while
// another is still out (from an event handled meanwhile) waits its turn. The objects a call uses on
// the server's side (sockets) are made, used and destroyed by calls, so they live on that thread.
class TServerCalls final
{
public:
    TServerCalls();
    ~TServerCalls();
    TServerCalls(const TServerCalls&) = delete;
    TServerCalls& operator=(const TServerCalls&) = delete;

    // Only before the first call.
    void SetOffThread(bool value);
    bool OffThread() const { return FThread != nullptr; }
    // Runs `call` and returns when it has ended; what it raised is raised again here.
    void Run(const std::function<void()>& call);

private:
    std::unique_ptr<QThread> FThread;
    // Lives on FThread: the calls are queued to it.
    std::unique_ptr<QObject> FContext;
};
