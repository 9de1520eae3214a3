#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>

// Files to queue that a second start of the program (`taviencoder --add FILE...`, as the desktop's
// "Open with" runs it) hands to the program already running on the same settings file, over the
// session bus, instead of a second program on that file. While it runs, a program holds the bus name
// of its settings file (ServiceName) with an object that takes the files; the first to claim a name
// keeps it. Where there is no bus, nothing is claimed and nothing is handed over: every start opens
// its own window, as it would without a bus.
class TQueueHandover final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.taviencoder.Taviencoder.Queue")

public:
    using TReceiver = std::function<void(const QStringList& files)>;

    explicit TQueueHandover(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TQueueHandover() override;

    // The bus name of the programs running on `settingsPath`: the same for every spelling of the path.
    static QString ServiceName(const QString& settingsPath);

    // Takes the name of `settingsPath` for this program unless another program holds it; true when
    // this program holds it now. Files handed to it wait for the receiver.
    bool Claim(const QString& settingsPath);
    bool Claimed() const { return FClaimed; }
    // Gives `files` to the program holding the name of `settingsPath`; true once that program has
    // taken them, false when none runs or it does not answer.
    bool HandOver(const QString& settingsPath, const QStringList& files);
    // Where the files handed to this program go, after the call that brought them has been answered;
    // files that came before it was set go now.
    void SetReceiver(TReceiver receiver);

public slots:
    // Called over the bus by another start of the program.
    Q_SCRIPTABLE bool AddFiles(const QStringList& files);

private:
    void Deliver();

    QDBusConnection FBus;
    bool FClaimed = false;
    QString FName; // claimed
    TReceiver FReceiver;
    QStringList FWaiting;
};
