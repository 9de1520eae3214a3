/*
 * Takes the run's place in a Slurm job from environment variables and fills it into name patterns.
 * Variables that are not set leave empty strings, which the expansion relies on to tell a run
 * outside an array.
 */
#include "engine/batch/TBatchTask.h"

#include <QSysInfo>

TBatchTask TBatchTask::FromEnvironment(const QProcessEnvironment& environment)
{
    TBatchTask task;
    task.Host = QSysInfo::machineHostName();
    task.SlurmJob = environment.value(QStringLiteral("SLURM_ARRAY_JOB_ID"));
    // Slurm gives each array task a job id of its own, so the array's id goes first to keep "%j"
    // the same for all its tasks.
    if (task.SlurmJob.isEmpty())
        task.SlurmJob = environment.value(QStringLiteral("SLURM_JOB_ID"));
    task.SlurmTask = environment.value(QStringLiteral("SLURM_ARRAY_TASK_ID"));
    task.ArrayCount = environment.value(QStringLiteral("SLURM_ARRAY_TASK_COUNT"));
    task.ArrayMin = environment.value(QStringLiteral("SLURM_ARRAY_TASK_MIN"));
    task.ArrayMax = environment.value(QStringLiteral("SLURM_ARRAY_TASK_MAX"));
    task.ArrayStep = environment.value(QStringLiteral("SLURM_ARRAY_TASK_STEP"));
    return task;
}

QString TBatchTask::ExpandName(const QString& pattern, const QString& ownTask) const
{
    QString name;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Past the end this is a null character, which matches no letter, so a lone "%" at the end
        // is kept.
        const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
        if (c != u'%' || (next != u'a' && next != u'j' && next != u'h' && next != u'%')) {
            name += c;
            continue;
        }
        // Steps over the letter as well: "%%a" becomes "%a", as its second "%" cannot start
        // another placeholder.
        ++i;
        if (next == u'a')
            name += SlurmTask.isEmpty() ? ownTask : SlurmTask;
        else if (next == u'j')
            name += SlurmJob;
        else if (next == u'h')
            name += Host;
        else
            name += u'%';
    }
    return name;
}
