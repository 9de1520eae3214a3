#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where this run stands among the programs that share one batch of files: the machine, and the
// Slurm job and job-array task it runs as (empty outside Slurm), as the scheduler's environment
// tells them.
struct TBatchTask
{
    QString Host;
    QString SlurmJob;  // the array's job id in an array task (SLURM_ARRAY_JOB_ID), else SLURM_JOB_ID
    QString SlurmTask; // SLURM_ARRAY_TASK_ID
    // The array's task count, lowest and highest task id and the step between ids.
    QString ArrayCount;
    QString ArrayMin;
    QString ArrayMax;
    QString ArrayStep;

    static TBatchTask
    FromEnvironment(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // `pattern` with "%a" replaced by the array task id (`ownTask` outside an array), "%j" by the job
    // id, "%h" by the host and "%%" by one percent sign; any other "%" stays as it is. So several
    // tasks given one name pattern write files of their own.
    QString ExpandName(const QString& pattern, const QString& ownTask) const;
};
