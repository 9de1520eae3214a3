/*
 * Runs a blocking quality search on a worker thread and delivers its outcome on the thread the
 * object lives in. The constructor works out the stream arguments and starts Run, which narrows
 * the search to the trimmed part and posts the result back as a queued call. That call stores the
 * result, joins the thread and emits Finished; until then FSearch must not be read.
 */
#include "engine/session/TTargetSearch.h"

#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/output/TOutputCheck.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <algorithm>

TTargetSearch::TTargetSearch(const QString& ffmpegPath, std::shared_ptr<const TEncodeRunSetup> setup,
                             const QString& source, QObject* parent)
    : QObject(parent), FSetup(std::move(setup))
{
    // The stream probe's cache belongs to this thread.
    const QString streams = FSetup->StreamsOf(source).Args;
    FThread = std::thread([this, ffmpegPath, source, streams] { Run(ffmpegPath, source, streams); });
}

TTargetSearch::~TTargetSearch()
{
    FStop.store(true);
    if (FThread.joinable())
        FThread.join();
}

void TTargetSearch::Run(const QString& ffmpegPath, const QString& source, const QString& streams)
{
    TQualitySearch::TResult result;
    // The converted part: the trim's start to its length, or to the source's end.
    const double sourceSeconds = TOutputCheck::ReadDuration(source);
    const TOutputCheck& trim = FSetup->Trim;
    // A source of 100 s trimmed from 90 s for 30 s leaves min(10, 30) = 10 s; a start at 120 s
    // leaves -20 and ends in the error below.
    double seconds = sourceSeconds - trim.Start;
    if (trim.Length > 0)
        seconds = std::min(seconds, trim.Length);
    if (sourceSeconds < 0 || seconds <= 0) {
        result.Error = FormatText(LoadResString(rsQualityNotMeasured), {LoadResString(rsQualityNoFrames)});
    } else {
        const std::shared_ptr<const TEncodeRunSetup> setup = FSetup;
        auto search = std::make_unique<TQualitySearch>(
            ffmpegPath, source, trim.Start, seconds,
            [setup, source, streams](int quality, double start, double length, const QString& encoded) {
                return setup->SampleArgs(source, streams, quality, start, length, encoded);
            });
        search->SetRange(0, setup->HighestQuality());
        search->SetPixelFormat(trim.Quality.PixelFormat);
        search->SetStopCheck([this] { return FStop.load(); });
        result = search->Find(FSetup->TargetSsim);
        FSearch = std::move(search);
    }
    // Queued to this object: dropped when it is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            // Posting this call was the thread's last act, so the join is brief, and it hands
            // FSearch over before a receiver of the signal can call Corrected.
            FResult = result;
            if (FThread.joinable())
                FThread.join();
            emit Finished(QPrivateSignal());
        },
        Qt::QueuedConnection);
}

int TTargetSearch::Corrected(int tried, double measured) const
{
    // Without a search the next value is one lower, never below 0: 20 gives 19, and 0 stays 0.
    return FSearch ? FSearch->Corrected(tried, measured, FSetup->TargetSsim) : std::max(0, tried - 1);
}
