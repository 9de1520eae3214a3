#include "app/TQueueHandover.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

const QString ObjectPath = QStringLiteral("/Queue");
const QString Interface = QStringLiteral("org.taviencoder.Taviencoder.Queue");
// Long enough for a program that is busy starting a run; a program that does not answer in this
// time is taken as not running, and this start opens a window of its own.
constexpr int HandOverTimeoutMs = 10000;

} // namespace

TQueueHandover::TQueueHandover(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {}

TQueueHandover::~TQueueHandover()
{
    if (FClaimed) {
        FBus.unregisterService(FName);
        FBus.unregisterObject(ObjectPath);
    }
}

QString TQueueHandover::ServiceName(const QString& settingsPath)
{
    // The folder exists (start-up makes it); the file may not yet.
    const QFileInfo file(settingsPath);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path = QDir(folder.isEmpty() ? file.absolutePath() : folder).filePath(file.fileName());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return Interface + QStringLiteral(".S") + QString::fromLatin1(hash);
}

bool TQueueHandover::Claim(const QString& settingsPath)
{
    if (FClaimed || !FBus.isConnected())
        return FClaimed;
    // The object first: whoever finds the name finds the object behind it.
    if (!FBus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    FName = ServiceName(settingsPath);
    FClaimed = FBus.registerService(FName);
    if (!FClaimed)
        FBus.unregisterObject(ObjectPath);
    return FClaimed;
}

bool TQueueHandover::HandOver(const QString& settingsPath, const QStringList& files)
{
    if (!FBus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(settingsPath), ObjectPath, Interface,
                                                       QStringLiteral("AddFiles"));
    call << files;
    const QDBusMessage reply = FBus.call(call, QDBus::Block, HandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

void TQueueHandover::SetReceiver(TReceiver receiver)
{
    FReceiver = std::move(receiver);
    Deliver();
}

bool TQueueHandover::AddFiles(const QStringList& files)
{
    FWaiting << files;
    // The caller waits for the answer; adding the files may ask the user something.
    QMetaObject::invokeMethod(this, &TQueueHandover::Deliver, Qt::QueuedConnection);
    return true;
}

void TQueueHandover::Deliver()
{
    if (FReceiver && !FWaiting.isEmpty())
        FReceiver(std::exchange(FWaiting, {}));
}
