#include "engine/batch/FileList.h"

#include <QFile>
#include <QFileInfo>

QStringList ReadFileList(const QByteArray& bytes, bool nul)
{
    QStringList names;
    for (const QByteArray& raw : bytes.split(nul ? '\0' : '\n')) {
        if (raw.isEmpty())
            continue;
        const QString name = QFile::decodeName(raw);
        names << (QFile::encodeName(name) == raw ? name : name + QChar(0));
    }
    return names;
}

QString AbsoluteFileName(const QString& name)
{
    QString plain = name;
    const bool marked = plain.endsWith(QChar(0));
    plain.remove(QChar(0));
    return QFileInfo(plain).absoluteFilePath() + (marked ? QString(QChar(0)) : QString());
}
