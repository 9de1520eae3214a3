#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class TEncodeSession;

// Tells the desktop how a run of the queue ended (files done and failed) through the notification
// service on the session bus. The message is sent without waiting for an answer, so a slow service
// never holds up the window; where no bus or no service is there, nothing is shown and nothing is
// reported. A run ended by Abort() (the window closing) is not told.
class TRunNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit TRunNotifier(TEncodeSession* session, QObject* parent = nullptr);

    // The bus the notifications go to; the session bus, reached at the first notification, unless
    // set.
    void SetBus(const QDBusConnection& bus) { FBus = bus; }

private:
    void RunFinished();

    std::optional<QDBusConnection> FBus;
    int FDone = 0; // jobs of this run
    int FFailed = 0;
};
