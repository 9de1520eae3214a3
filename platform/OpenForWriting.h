#pragma once

#include <QSet>
#include <QString>

// Which of `paths` (absolute, canonical) some process holds open for writing, as far as the system
// tells this user: on Linux the open files of every process whose /proc entries can be read. A
// process of another user, or another machine on a shared folder, goes unseen, which is why a watch
// folder also waits for a file to settle.
QSet<QString> FilesOpenForWriting(const QSet<QString>& paths);
