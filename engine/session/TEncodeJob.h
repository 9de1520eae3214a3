#pragma once

#include "engine/ffmpeg/TEncodeRunSetup.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <memory>

// A job's id: stable for the life of its session, never used for another job, never 0.
using TJobId = quint64;

// Where a job stands. A job waits until a runner takes it; it is measuring or encoding while a pass
// of it runs, and ends done, failed (a pass failed, the file was refused before any pass, or another
// program converts its output) or cancelled. A retried job waits again.
enum class TJobState
{
    waiting,
    measuring,
    encoding,
    done,
    failed,
    cancelled
};

// How a job ended.
enum class TJobResult
{
    none,       // not ended yet
    ok,         // the encoding pass succeeded and its output passed the check
    passFailed, // a pass ran, but ffmpeg's output did not confirm success (or the check failed)
    cancelled,  // a pass was cancelled
    notStarted, // refused before any pass ran, or ffmpeg could not be started
    claimed,    // another program converts the same output: left to it, no pass ran
    skipped     // an earlier run left an output that passes the check (TEncodeSession::SetSkipDone)
};

struct TJobOutcome
{
    TJobResult Result = TJobResult::none;
    QString ErrorText;    // the text a failed or cancelled job is shown with; empty when done
    QString FfmpegOutput; // everything ffmpeg printed in the last pass of a failed or cancelled job
    QDateTime Started;    // when its first pass was asked for; invalid for a job refused before
    QDateTime Finished;
};

// One file of a session: where it comes from, where it goes, how it stands.
struct TEncodeJob
{
    TJobId Id = 0;
    int Number = 0; // of the file within the set it was added with, from 1
    QString Source;
    bool NameLost = false; // the caller marked the name as one whose bytes did not survive as text
    // The preset it is converted with (its "_ID" in the collection "Presets"), read when it starts;
    // empty: the settings record of its run.
    QString Preset;
    QString Output; // written once the job is done
    TJobState State = TJobState::waiting;
    QString ProgressText; // the monitor's last progress text, without its marker
    double Duration = 0;  // seconds of the source, once ffmpeg has shown it
    // The settings it runs with, read when the run that took it started; none before.
    std::shared_ptr<const TEncodeRunSetup> Settings;
    TJobOutcome Outcome;

    bool Finished() const
    {
        return State == TJobState::done || State == TJobState::failed || State == TJobState::cancelled;
    }
};

Q_DECLARE_METATYPE(TJobOutcome)
