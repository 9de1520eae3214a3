#include "engine/batch/TRunReport.h"

#include "platform/AppendFile.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

TRunReport::TRunReport(const QString& reportPath, const QString& logPath, const TBatchTask& task)
    : FReportPath(reportPath), FLogPath(logPath), FTask(task)
{
}

bool TRunReport::append(const QString& path, const QByteArray& bytes, QString* error) const
{
    QString reason;
    if (AppendWhole(path, bytes, &reason))
        return true;
    *error = FormatText(LoadResString(rsCliCannotAppend), {path, reason});
    return false;
}

bool TRunReport::Open(QString* error) const
{
    for (const QString& path : {FReportPath, FLogPath}) {
        if (path.isEmpty())
            continue;
        QDir().mkpath(QFileInfo(path).absolutePath()); // where it fails, the append says why
        if (!append(path, QByteArray(), error))
            return false;
    }
    return true;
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
    return {};
}

QByteArray TRunReport::Line(const Entry& entry) const
{
    JsonValue line = JsonValue::makeObject();
    line.setMember(QStringLiteral("source"), JsonValue::makeString(entry.Source));
    line.setMember(QStringLiteral("output"), JsonValue::makeString(entry.Output));
    line.setMember(QStringLiteral("result"), JsonValue::makeString(ResultName(entry.What)));
    line.setMember(QStringLiteral("error"), JsonValue::makeString(entry.Error));
    line.setMember(QStringLiteral("seconds"), JsonValue::makeDouble(std::round(entry.Seconds * 1000) / 1000));
    line.setMember(QStringLiteral("host"), JsonValue::makeString(FTask.Host));
    if (!FTask.SlurmJob.isEmpty())
        line.setMember(QStringLiteral("slurm_job"), JsonValue::makeString(FTask.SlurmJob));
    if (!FTask.SlurmTask.isEmpty())
        line.setMember(QStringLiteral("slurm_task"), JsonValue::makeString(FTask.SlurmTask));
    // The text form escapes every character outside printable ASCII, line feeds included.
    return line.toJsonText().toUtf8() + '\n';
}

bool TRunReport::Record(const Entry& entry, const QString& ffmpegOutput, QString* error) const
{
    bool written = true;
    if (!FReportPath.isEmpty())
        written = append(FReportPath, Line(entry), error);
    if (!FLogPath.isEmpty() && !ffmpegOutput.isEmpty()) {
        QString text = FormatText(LoadResString(rsQueueLogCaption), {entry.Source}) + u'\n' + ffmpegOutput;
        if (!text.endsWith(u'\n'))
            text += u'\n';
        QString logError; // the report's error, when there is one, is told first
        if (!append(FLogPath, (text + u'\n').toUtf8(), &logError)) {
            if (written)
                *error = logError;
            written = false;
        }
    }
    return written;
}
