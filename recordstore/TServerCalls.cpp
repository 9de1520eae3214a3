#include "recordstore/TServerCalls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <exception>

TServerCalls::TServerCalls() = default;

TServerCalls::~TServerCalls()
{
    if (!FThread)
        return;
    FThread->quit();
    FThread->wait();
    FContext.reset();
}

void TServerCalls::SetOffThread(bool value)
{
    if (value == OffThread())
        return;
    if (!value) {
        FThread->quit();
        FThread->wait();
        FContext.reset();
        FThread.reset();
        return;
    }
    FThread = std::make_unique<QThread>();
    FThread->setObjectName(QStringLiteral("server calls"));
    FContext = std::make_unique<QObject>();
    FContext->moveToThread(FThread.get());
    FThread->start();
}

void TServerCalls::Run(const std::function<void()>& call)
{
    if (!FThread) {
        call();
        return;
    }
    std::exception_ptr raised;
    QSemaphore done;
    QEventLoop loop;
    QMetaObject::invokeMethod(
        FContext.get(),
        [&call, &raised, &done, &loop] {
            try {
                call();
            } catch (...) {
                raised = std::current_exception();
            }
            // Posted before the release: the loop is still there to take it, and a loop gone by
            // the time it would run takes its posted events with it.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            done.release();
        },
        Qt::QueuedConnection);
    if (QCoreApplication::instance())
        loop.exec();
    // The loop also ends when the program is told to quit; the call is waited for all the same
    // (every server wait is bounded), as it uses what lives on this stack.
    done.acquire();
    if (raised)
        std::rethrow_exception(raised);
}
