#pragma once

#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/session/TEncodeJob.h"

#include <QString>

// Why a job is not to be converted, or not to be started: its code and its text; no code when
// nothing stands in its way.
struct TJobRefusal
{
    TJobCode Code = TJobCode::none;
    QString Text;
    bool IsEmpty() const { return Code == TJobCode::none; }

    // Why `source` is not to be converted into `output` (as `setup` places it); `nameLost` when the
    // caller knows its name did not survive as text.
    static TJobRefusal Of(const TEncodeRunSetup& setup, const QString& source, bool nameLost,
                          const QString& output);
};
