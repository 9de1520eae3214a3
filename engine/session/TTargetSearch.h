#pragma once

#include "engine/output/TQualitySearch.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

struct TEncodeRunSetup;

// The target-quality mode's search for one file, on a thread of its own so that the session's
// thread never waits for the sample encodes. Finished comes on the thread that made the object;
// destroying the object ends the search at once and joins its thread, and no signal follows.
class TTargetSearch final : public QObject
{
    Q_OBJECT

public:
    // Searches for the value of `setup`'s target for `source` (the part its trim converts) at once.
    TTargetSearch(const QString& ffmpegPath, std::shared_ptr<const TEncodeRunSetup> setup,
                  const QString& source, QObject* parent = nullptr);
    ~TTargetSearch() override;

    // Ends the search early; Finished follows with no value found.
    void Stop() { FStop.store(true); }
    bool Stopped() const { return FStop.load(); }

    // After Finished: what the search found.
    const TQualitySearch::TResult& Result() const { return FResult; }
    // After Finished: the value to try once more after the whole file at `tried` measured
    // `measured`.
    int Corrected(int tried, double measured) const;

signals:
    void Finished(QPrivateSignal);

private:
    void Run(const QString& ffmpegPath, const QString& source, const QString& streams);

    std::shared_ptr<const TEncodeRunSetup> FSetup;
    std::unique_ptr<TQualitySearch> FSearch; // the thread's until Finished
    TQualitySearch::TResult FResult;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
