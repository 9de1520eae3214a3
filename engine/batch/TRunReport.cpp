/*
 * Appends one JSON line per finished job to a report, and ffmpeg's output to a log; either path
 * may be empty, which turns that file off. Open() tries both places, so that a bad path can show
 * before any job is recorded. Record() then builds the line from the entry, the batch task and the
 * measured figures, and writes the two files independently. Both go through append(), which turns
 * a failure into a message for the user.
 */
#include "engine/batch/TRunReport.h"

#include "platform/AppendFile.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>

TRunReport::TRunReport(const QString& reportPath, const QString& logPath, const TBatchTask& task)
    : FReportPath(reportPath), FLogPath(logPath), FTask(task)
{
}

// `error` is written only on failure and is not tested for null, so callers must pass a valid
// string.
bool TRunReport::append(const QString& path, const QByteArray& bytes, QString* error) const
{
    QString reason;
    if (AppendWhole(path, bytes, &reason, FGiveUp))
        return true;
    *error = FormatText(LoadResString(rsCliCannotAppend), {path, reason});
    return false;
}

bool TRunReport::Open(QString* error) const
{
    if (!FReportPath.isEmpty()) {
        QDir().mkpath(QFileInfo(FReportPath).absolutePath()); // where it fails, the append says why
        // Appending no bytes tries the path without adding a line to the report.
        if (!append(FReportPath, QByteArray(), error))
            return false;
    }
    return FLogPath.isEmpty() || checkLogPlace(error);
}

// A log that is there is opened as the first failure will open it; else its folder must take it.
bool TRunReport::checkLogPlace(QString* error) const
{
    const QFileInfo log(FLogPath);
    // exists() follows links and is false for one whose target is gone; such a link is tried by
    // the append too, not judged by the folder it lies in.
    if (log.exists() || log.isSymLink())
        return append(FLogPath, QByteArray(), error);
    const QString folder = log.absolutePath();
    QDir().mkpath(folder);
    const QFileInfo place(folder);
    // The first reason that applies wins, so the order matters: a missing folder is not a
    // directory either, but is told as missing. The log itself is not created here, so a run that
    // logs nothing leaves no empty file behind.
    const int why = !place.exists() ? ENOENT : !place.isDir() ? ENOTDIR : !place.isWritable() ? EACCES : 0;
    if (why == 0)
        return true;
    *error =
        FormatText(LoadResString(rsCliCannotAppend), {FLogPath, QString::fromLocal8Bit(std::strerror(why))});
    return false;
}

QString TRunReport::ResultName(Result result)
{
    switch (result) {
    case Result::done:
        return QStringLiteral("done");
    case Result::failed:
        return QStringLiteral("failed");
    case Result::skipped:
        return QStringLiteral("skipped");
    case Result::claimed:
        return QStringLiteral("claimed");
    case Result::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumeration; with no default above, a compiler can point
    // out a result that lacks a name.
    return {};
}

void TRunReport::AddFigures(JsonValue& line, const TOutputFigures& figures)
{
    // Rounds by scaling: 12.34567 with 3 decimals becomes 12345.67, then 12346, and is written as
    // 12.346.
    auto put = [&line](const char* key, double value, int decimals) {
        const double scale = std::pow(10.0, decimals);
        line.setMember(QString::fromLatin1(key), JsonValue::makeDouble(std::round(value * scale) / scale));
    };
    // A negative figure means unknown and its key is left out, while zero is a real value and is
    // written.
    if (figures.ExpectedSeconds >= 0)
        put("expected_seconds", figures.ExpectedSeconds, 3);
    if (figures.MeasuredSeconds >= 0)
        put("measured_seconds", figures.MeasuredSeconds, 3);
    if (figures.Bytes >= 0)
        line.setMember(QStringLiteral("bytes"), JsonValue::makeInt(figures.Bytes));
    if (figures.KbitPerSecond >= 0)
        put("kbit_per_second", figures.KbitPerSecond, 1);
    // The prediction belongs to the quality value, so it is written only along with it.
    if (figures.Quality >= 0) {
        line.setMember(QStringLiteral("quality_value"), JsonValue::makeInt(figures.Quality));
        put("predicted_ssim", figures.Predicted, 5);
    }
    if (const TQualityReading& reading = figures.Reading; reading.Measured) {
        line.setMember(QStringLiteral("frames"), JsonValue::makeInt(reading.Frames));
        put("ssim_average", reading.SsimAverage, 5);
        put("ssim_min", reading.SsimMin, 5);
        put("ssim_min_at", reading.SsimMinAt, 3);
        put("psnr", reading.PsnrAverage, 2);
    }
}

// The keys from "source" to "host" are in every line, even with empty values; notes, Slurm ids and
// figures appear only when there is something to tell, so a reader of the report must allow for
// their absence.
QByteArray TRunReport::Line(const Entry& entry) const
{
    JsonValue line = JsonValue::makeObject();
    line.setMember(QStringLiteral("source"), JsonValue::makeString(entry.Source));
    line.setMember(QStringLiteral("output"), JsonValue::makeString(entry.Output));
    line.setMember(QStringLiteral("result"), JsonValue::makeString(ResultName(entry.What)));
    line.setMember(QStringLiteral("error"), JsonValue::makeString(entry.Error));
    line.setMember(QStringLiteral("seconds"), JsonValue::makeDouble(std::round(entry.Seconds * 1000) / 1000));
    // The finish is settled first because a missing start falls back on it: an entry with neither
    // time gets the present moment for both. "seconds" comes from the entry and is not worked out
    // from these times.
    const QDateTime finished = entry.Finished.isValid() ? entry.Finished : QDateTime::currentDateTimeUtc();
    const QDateTime started = entry.Started.isValid() ? entry.Started : finished;
    line.setMember(QStringLiteral("started"),
                   JsonValue::makeString(started.toUTC().toString(Qt::ISODateWithMs)));
    line.setMember(QStringLiteral("finished"),
                   JsonValue::makeString(finished.toUTC().toString(Qt::ISODateWithMs)));
    line.setMember(QStringLiteral("schema"), JsonValue::makeInt(Schema));
    line.setMember(QStringLiteral("host"), JsonValue::makeString(FTask.Host));
    if (!entry.Notes.isEmpty()) {
        JsonValue notes = JsonValue::makeArray();
        for (const QString& note : entry.Notes)
            notes.append(JsonValue::makeString(note));
        line.setMember(QStringLiteral("notes"), notes);
    }
    if (!FTask.SlurmJob.isEmpty())
        line.setMember(QStringLiteral("slurm_job"), JsonValue::makeString(FTask.SlurmJob));
    if (!FTask.SlurmTask.isEmpty())
        line.setMember(QStringLiteral("slurm_task"), JsonValue::makeString(FTask.SlurmTask));
    AddFigures(line, entry.Figures);
    // The text form escapes every character outside printable ASCII, line feeds included.
    return line.toJsonText().toUtf8() + '\n';
}

bool TRunReport::Record(const Entry& entry, const QString& ffmpegOutput, QString* error) const
{
    // Stays true when no report is asked for, so that the result then depends on the log alone.
    bool written = true;
    if (!FReportPath.isEmpty())
        written = append(FReportPath, Line(entry), error);
    // Tried even when the report could not be written, so that ffmpeg's output is not lost with
    // it.
    if (!FLogPath.isEmpty() && !ffmpegOutput.isEmpty()) {
        QString text = FormatText(LoadResString(rsQueueLogCaption), {entry.Source}) + u'\n' + ffmpegOutput;
        // Ends the last line of the output, so that the line feed added below always makes a blank
        // line between one entry and the next.
        if (!text.endsWith(u'\n'))
            text += u'\n';
        QString logError; // the report's error, when there is one, is told first
        if (!append(FLogPath, (text + u'\n').toUtf8(), &logError)) {
            // With both files failing, the caller sees the report's reason; the log's is passed on
            // only when the report went well.
            if (written)
                *error = logError;
            written = false;
        }
    }
    return written;
}
