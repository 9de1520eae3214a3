/*
 * Maps each job code to an exit status and a report result, with failure as the answer for
 * whatever is not singled out.
 */
#include "engine/batch/TJobVerdict.h"

TJobVerdict TJobVerdict::Of(TJobCode code)
{
    using Result = TRunReport::Result;
    switch (code) {
    case TJobCode::done:
        return {0, Result::done};
    case TJobCode::skipped:
        return {0, Result::skipped};
    // Not a failure in the report, yet the exit status is 1, because this run has no converted
    // file to show for it.
    case TJobCode::claimed:
        return {1, Result::claimed};
    case TJobCode::cancelled:
    case TJobCode::aborted:
        return {1, Result::cancelled};
    // Listed one by one without a default, so that a compiler can warn when a new code is not
    // handled here.
    case TJobCode::none:
    case TJobCode::nameNotText:
    case TJobCode::outsideKeptFolders:
    case TJobCode::wouldReplaceSource:
    case TJobCode::otherSourcesOutput:
    case TJobCode::presetUnreadable:
    case TJobCode::impossibleSettings:
    case TJobCode::ffmpegMissing:
    case TJobCode::streamsUnusable:
    case TJobCode::deviceUnusable:
    case TJobCode::claimFailed:
    case TJobCode::guardFailed:
    case TJobCode::startFailed:
    case TJobCode::passFailed:
    case TJobCode::predecessorFailed:
    case TJobCode::predecessorCancelled:
    case TJobCode::predecessorMissing:
        break;
    }
    return {1, Result::failed};
}
