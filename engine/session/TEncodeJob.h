#pragma once

#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/session/TJobValue.h"
#include "engine/session/TOutputFigures.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>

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

// Why a job ended as it did, one value per reason: the code is for programs (TJobVerdict makes the
// command line's exit status and report result of it), the outcome's ErrorText says it to people.
enum class TJobCode
{
    none,                 // not ended yet
    done,                 // converted, and its output passed the check
    skipped,              // an earlier run left an output that passes the check
    nameNotText,          // the source's name did not survive as text
    outsideKeptFolders,   // the source lies outside the folder whose tree the outputs keep
    wouldReplaceSource,   // the output would replace its own source
    otherSourcesOutput,   // a job of another source has written the same output
    presetUnreadable,     // its preset cannot be read
    impossibleSettings,   // the settings cannot make an ffmpeg command
    ffmpegMissing,        // ffmpeg cannot be started at all
    streamsUnusable,      // the chosen streams cannot be made of this source
    deviceUnusable,       // the hardware device of its encoder cannot be used
    claimed,              // another program converts the same output
    claimFailed,          // the output's claim could not be taken
    guardFailed,          // the earlier output could not be set aside safely
    startFailed,          // ffmpeg did not start for a pass
    passFailed,           // a pass ran, but did not succeed (or its output failed the check)
    cancelled,            // a pass was cancelled
    aborted,              // the session was aborted before the job ended
    predecessorFailed,    // a job it waits for failed
    predecessorCancelled, // a job it waits for was cancelled or aborted
    predecessorMissing    // a job it waits for is not in the session
};

struct TJobOutcome
{
    TJobResult Result = TJobResult::none;
    TJobCode Code = TJobCode::none;
    QString ErrorText;    // the text a failed or cancelled job is shown with; empty when done
    QString FfmpegOutput; // everything ffmpeg printed in the last pass of a failed or cancelled job
    QDateTime Started;    // when its first pass was asked for; invalid for a job refused before
    QDateTime Finished;
    QDateTime Taken;        // when a runner took it (JobStarted); invalid for a job that never got so far
    QString Output;         // where its output goes (went, once done); empty when it was never worked out
    TOutputFigures Figures; // of the last encoding pass's output, as it was checked
    // What its encoding pass keeps in place of what the settings ask (no audio track in the languages
    // listed: the first), one text each; set as the pass starts.
    QStringList Notes;

    // Seconds from Taken to Finished; 0 for a job no runner took.
    double Seconds() const { return Taken.isValid() ? double(Taken.msecsTo(Finished)) / 1000 : 0; }
};

// One file of a session: where it comes from, where it goes, how it stands.
struct TEncodeJob
{
    TJobId Id = 0;
    int Number = 0; // of the file within the set it was added with, from 1
    QString Source;
    bool NameLost = false; // its source's bytes are no text (TJobSpec::SourceIsText)
    // The preset it is converted with (its "_ID" in the collection "Presets"), read when it starts;
    // empty: the settings record of its run.
    QString Preset;
    TJobSpec::TRange Range;              // the part of the source it converts; empty: the settings' trim
    JsonValue Streams;                   // its choice of streams over the settings'; none: theirs
    QString OutputOverride;              // its output's path in place of the settings'; empty: theirs
    QList<TJobId> After;                 // the jobs that must have ended done before it starts
    std::shared_ptr<TSourceFacts> Facts; // shared with the other jobs of its source
    QString Output;                      // written once the job is done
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
