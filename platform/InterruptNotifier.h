#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the console's interrupt (Ctrl+C) and a request to terminate into a signal on the thread
// that created the notifier, where any work may be done; the signal handler itself only writes one
// byte to a pipe. One notifier at a time; destroying it restores the default handling.
class InterruptNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

signals:
    void Interrupted(QPrivateSignal);

private:
    void Drain();

    QSocketNotifier* FNotifier = nullptr;
};
