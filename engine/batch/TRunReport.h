#pragma once

#include "engine/batch/TBatchTask.h"
#include "engine/session/TOutputFigures.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class JsonValue;

// What became of each file of a run, for a person or a script to read after a batch has gone through
// several programs and machines: one JSON object per line and file, appended as the file ends, and
// beside it the whole ffmpeg output of every failed file. Each line or output goes into its file in
// one write on a file opened for appending, so programs on one machine may share a file; on a network
// file system each should have its own (see TBatchTask::ExpandName).
class TRunReport final
{
public:
    enum class Result
    {
        done,
        failed,
        skipped,   // converted by an earlier run
        claimed,   // being converted by another program
        cancelled, // the run was interrupted
    };
    struct Entry
    {
        QString Source;
        QString Output; // where it went, or would have gone; empty when there is no such place
        Result What = Result::done;
        QString Error; // why it is not converted
        double Seconds = 0;
        QDateTime Started; // when its first pass began; invalid when none ran (then its end)
        QDateTime Finished;
        TOutputFigures Figures; // of its output as it was checked
        QStringList Notes;      // what was kept in place of what the settings asked
    };

    // The version of the lines' layout, in each line as "schema", so that a reader can tell lines
    // of a later layout from those it knows.
    static constexpr int Schema = 1;

    // `reportPath` and `logPath`: the files; empty for none.
    TRunReport(const QString& reportPath, const QString& logPath, const TBatchTask& task);

    // Makes the report (and the folders of both) before any file is converted, so that a place that
    // cannot be written stops the run before it has done work that no one would hear of; the log is
    // only made by the first failure, its place checked now. False with the reason in `error`.
    bool Open(QString* error) const;

    // Asked while a write waits for the reader of a named pipe; true ends the wait, the write failed.
    void SetGiveUp(std::function<bool()> giveUp) { FGiveUp = std::move(giveUp); }

    // Appends the entry's line to the report and, when ffmpegOutput is not empty, that output under
    // the source's name to the log. False with the reason in `error` when either cannot be written.
    bool Record(const Entry& entry, const QString& ffmpegOutput, QString* error) const;

    // The report line of `entry`: keys error, finished and started (UTC, ISO 8601 to the
    // millisecond), host, output, result, schema, seconds (to the millisecond), source, notes (an
    // array of texts) when the entry has any, and slurm_job and slurm_task when the run is such a
    // task; of the figures found: expected_seconds, measured_seconds, bytes, kbit_per_second, frames,
    // ssim_average, ssim_min, ssim_min_at (seconds into the output), psnr, and in the target mode
    // quality_value and predicted_ssim; ended by a line feed.
    QByteArray Line(const Entry& entry) const;

    static QString ResultName(Result result);

private:
    static void AddFigures(JsonValue& line, const TOutputFigures& figures);
    bool append(const QString& path, const QByteArray& bytes, QString* error) const;
    bool checkLogPlace(QString* error) const;

    const QString FReportPath;
    const QString FLogPath;
    const TBatchTask FTask;
    std::function<bool()> FGiveUp;
};
