#include "engine/session/TJobEndings.h"

#include "engine/session/TJobOrder.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <algorithm>

TJobResult TJobEndings::ResultOf(TJobCode code)
{
    switch (code) {
    case TJobCode::none:
        return TJobResult::none;
    case TJobCode::done:
        return TJobResult::ok;
    case TJobCode::skipped:
        return TJobResult::skipped;
    case TJobCode::claimed:
        return TJobResult::claimed;
    case TJobCode::passFailed:
        return TJobResult::passFailed;
    case TJobCode::cancelled:
    case TJobCode::aborted:
        return TJobResult::cancelled;
    default:
        return TJobResult::notStarted;
    }
}

TJobState TJobEndings::StateOf(TJobCode code)
{
    const TJobResult result = ResultOf(code);
    return result == TJobResult::ok || result == TJobResult::skipped ? TJobState::done
           : result == TJobResult::cancelled                         ? TJobState::cancelled
                                                                     : TJobState::failed;
}

void TJobEndings::End(TEncodeJob& job, TJobCode code, const QString& error, const QString& ffmpegOutput)
{
    if (StateOf(code) == TJobState::done) {
        FDoneOutputs.insert(job.Output, &job);
        job.Outcome.Output = job.Output;
    }
    job.Outcome.Result = ResultOf(code);
    job.Outcome.Code = code;
    job.Outcome.ErrorText = error;
    job.Outcome.FfmpegOutput = ffmpegOutput;
    // In UTC: the local clock reads the time zone's file again at every call.
    job.Outcome.Finished = QDateTime::currentDateTimeUtc();
}

void TJobEndings::Forget(const TEncodeJob& job)
{
    if (job.State != TJobState::done)
        return;
    FDoneOutputs.remove(job.Output, &job);
    FDoneGone.insert(job.Id);
}

TJobRefusal TJobEndings::PredecessorEnding(const TEncodeJob& job, const TJobOrder& order) const
{
    for (const TJobId id : job.After) {
        const TEncodeJob* before = order.Find(id);
        if (!before) {
            if (!FDoneGone.contains(id))
                return {TJobCode::predecessorMissing, LoadResString(rsPredecessorMissing)};
            continue;
        }
        if (before->State == TJobState::failed)
            return {TJobCode::predecessorFailed,
                    FormatText(LoadResString(rsPredecessorFailed), {before->Source})};
        if (before->State == TJobState::cancelled)
            return {TJobCode::predecessorCancelled,
                    FormatText(LoadResString(rsPredecessorCancelled), {before->Source})};
    }
    return {};
}

bool TJobEndings::PredecessorsDone(const TEncodeJob& job, const TJobOrder& order) const
{
    return std::all_of(job.After.begin(), job.After.end(), [&](TJobId id) {
        const TEncodeJob* before = order.Find(id);
        return before ? before->State == TJobState::done : FDoneGone.contains(id);
    });
}

// Jobs start from the top and never while a running job writes their output, so the jobs that
// write it first are the done ones: a failed one left the earlier file as it was. A job of the same
// source converts the same file once more.
QString TJobEndings::OtherSourceWrote(const TEncodeJob& job, const QString& output) const
{
    for (auto it = FDoneOutputs.constFind(output); it != FDoneOutputs.cend() && it.key() == output; ++it) {
        if ((*it)->Source != job.Source)
            return (*it)->Source;
    }
    return {};
}
