#pragma once

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// Database files as the tests read and write them behind the store's back, and its messages.

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QString message(ResStringId id, const QStringList& args)
{
    return FormatText(LoadResString(id), args);
}
