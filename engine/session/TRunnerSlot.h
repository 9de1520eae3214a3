#pragma once

#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/output/TOutputSetAside.h"
#include "engine/session/TEncodeJob.h"

#include <memory>

// A runner of a session and the job it converts.
struct TRunnerSlot
{
    std::unique_ptr<TffmpegEncoder> Encoder; // nullptr once Abort() ended it, until it is needed
    TEncodeJob* Job = nullptr;               // nullptr while free
    bool Measuring = false;
    QString Output;
    double Gain = 0;                     // the measured maximum that the encoding pass raises the audio by
    std::shared_ptr<TSourceFacts> Facts; // of the source its measuring pass measures
    qint64 PassStartMs = 0;              // the progress's ActiveMs() when its pass started
    qint64 PassProgressMs = -1;          // and at the pass's first progress (-1 before it)
    double PassProgressFraction = 0;     // the fraction done then
    TOutputSetAside SetAside;
};
