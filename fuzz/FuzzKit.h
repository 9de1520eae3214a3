#pragma once

// What the fuzz targets share: a failed property ends the run with its message (libFuzzer keeps the
// input), and the inputs that stand for files are written to a folder of the target's own.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace FuzzKit {

inline void Check(bool condition, const char* what, const QString& detail = {})
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Empties `folder` (the backups and temporary copies the previous input left) and writes the input
// as `name` in it; returns the file's path.
inline QString WriteInputFile(const QString& folder, const QString& name, const uint8_t* data, size_t size)
{
    QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(entry);
    const QString path = dir.filePath(name);
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
    Check(written, "cannot write the input file", path);
    return path;
}

} // namespace FuzzKit
