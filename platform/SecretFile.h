#pragma once

#include <QByteArray>
#include <QString>

// Files that hold a secret (a connection string with its password).

enum class TSecretFileRead
{
    Read,
    // Others than its owner may read it, or it is not the running user's own: it is not opened.
    Shared,
    // Missing, a link, not a plain file, larger than allowed, or unreadable: `error` says why.
    Failed,
};

// Reads at most `maxSize` bytes of the file at `path` when only its owner, the running user, may
// read or write it. A symbolic link is not followed: whoever may change the link chooses the file.
TSecretFileRead ReadSecretFile(const QString& path, qsizetype maxSize, QByteArray& contents, QString& error);
