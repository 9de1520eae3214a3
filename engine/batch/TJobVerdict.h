#pragma once

#include "engine/batch/TRunReport.h"
#include "engine/session/TEncodeJob.h"

// What a job's end means to a batch, worked out from its code alone: the command line's exit
// status (0 when the file is converted or was found converted, 1 when not) and the result its
// report line tells.
struct TJobVerdict
{
    int ExitCode = 0;
    TRunReport::Result Report = TRunReport::Result::done;

    static TJobVerdict Of(TJobCode code);
};
