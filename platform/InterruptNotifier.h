#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the console's interrupt (Ctrl+C), a request to terminate and the loss of the terminal
// (SIGINT, SIGTERM, SIGHUP; on Windows the console's close) into a signal on the thread
// that created the notifier, where any work may be done; the signal handler itself only writes one
// byte to a pipe. One notifier at a time; destroying it restores the default handling.
class InterruptNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

    // An interrupt has come since the program started, even one whose signal has not been emitted
    // yet because the thread is busy.
    static bool Raised();

signals:
    void Interrupted(QPrivateSignal);

private:
    void Drain();

    QSocketNotifier* FNotifier = nullptr;
};
