#pragma once

#include <QString>

// File-system steps that must not lose a file, and what tells whether a process still runs.

// Renames `from` to `to` in one step, refusing when `to` exists. Where the file system cannot refuse
// atomically, `to` is looked at first, which leaves a short race with another program.
bool RenameNoReplace(const QString& from, const QString& to);

// Renames `from` to `to` in one step, replacing a file at `to`.
bool RenameReplacing(const QString& from, const QString& to);

// This process, as later processes can tell whether it still runs: its process id and the boot it
// runs in (a process id of an earlier boot names no running process).
qint64 CurrentProcessId();
QString CurrentBootId();
// This machine, as several machines sharing files tell each other's entries apart.
QString CurrentMachineId();

// Whether process `pid` of boot `bootId` may still run: false only when it surely does not.
bool ProcessMayRun(qint64 pid, const QString& bootId);
