// The lock two programs take on a settings file around a save: it excludes another holder for as
// long as it is held, and the file it ends up holding is the one at the path, also when the
// holder before it replaced the file by renaming a new one over it.

#include "platform/TFileLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <thread>

class TestFileLock : public QObject
{
    Q_OBJECT

private slots:
    void excludesAnotherHolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings"));
        QVERIFY(writeFile(path));
        {
            const TFileLock first(path, 0);
            QVERIFY(!first.Busy());
            const TFileLock second(path, 50);
            QVERIFY(second.Busy());
        }
        const TFileLock after(path, 0);
        QVERIFY(!after.Busy());
        const TFileLock none(dir.filePath(QStringLiteral("missing")), 0);
        QVERIFY(!none.Busy()); // nothing to lock: the caller goes on without
    }

    void aWaiterLocksTheFileThatReplacedTheOneItWaitedFor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings"));
        const QString copy = dir.filePath(QStringLiteral("settings.new"));
        QVERIFY(writeFile(path));
        QVERIFY(writeFile(copy));
        auto first = std::make_unique<TFileLock>(path, 0);
        std::unique_ptr<TFileLock> waiter;
        std::thread waiting([&] { waiter = std::make_unique<TFileLock>(path, 5000); });
        QTest::qWait(50); // the waiter has opened the old file and waits for it
        QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        first.reset();
        waiting.join();
        QVERIFY(!waiter->Busy());
        const TFileLock third(path, 0);
        QVERIFY(third.Busy()); // the waiter holds the new file, not the one that went
    }

private:
    static bool writeFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "test_filelock.moc"
