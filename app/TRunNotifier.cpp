#include "app/TRunNotifier.h"

#include "engine/session/TEncodeSession.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QDBusMessage>
#include <QVariantMap>

TRunNotifier::TRunNotifier(TEncodeSession* session, QObject* parent) : QObject(parent)
{
    connect(session, &TEncodeSession::JobFinished, this, [this](TJobId, const TJobOutcome& outcome) {
        if (outcome.Result == TJobResult::ok || outcome.Result == TJobResult::skipped)
            ++FDone;
        else
            ++FFailed; // cancelled jobs too: they have no result either
    });
    connect(session, &TEncodeSession::RunFinished, this, &TRunNotifier::RunFinished);
}

void TRunNotifier::RunFinished()
{
    const int done = FDone;
    const int failed = FFailed;
    FDone = FFailed = 0;
    if (done + failed == 0)
        return;
    if (!FBus)
        FBus = QDBusConnection::sessionBus();
    if (!FBus->isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry lets the desktop show the program's name and icon with the message.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("taviencoder")}};
    notify << QStringLiteral("Taviencoder") << uint(0) << QStringLiteral("taviencoder")
           << LoadResString(rsRunFinishedSummary)
           << FormatText(LoadResString(rsRunFinishedBody), {QString::number(done), QString::number(failed)})
           << QStringList() << hints << -1;
    // No reply is awaited: an error (no such service) comes back to nobody.
    FBus->send(notify);
}
