/*
 * Builds benchmark input in memory and, separately, a store to read it with. settingsDocument
 * calls settingsRecord once per index and nests the results by name, so equal counts give equal
 * documents. settingsStore repeats the document's version string and collection name, so a change
 * to either belongs in both functions. It does not call Load itself: the caller writes the
 * document's text to the file first, then loads.
 */
#pragma once

// The settings databases the store benchmarks load and save: N settings-like records of 14 members
// in the one collection "Options", and the store as the program configures it.

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <memory>

inline JsonValue settingsRecord(int i)
{
    JsonValue record = JsonValue::makeObject();
    auto text = [&](const char* name, const QString& value) {
        record.setMember(QString::fromLatin1(name), JsonValue::makeString(value));
    };
    auto integer = [&](const char* name, qint64 value) {
        record.setMember(QString::fromLatin1(name), JsonValue::makeInt(value));
    };
    auto boolean = [&](const char* name, bool value) {
        record.setMember(QString::fromLatin1(name), JsonValue::makeBool(value));
    };
    text("AspectRatio", QStringLiteral("16:9"));
    integer("BitRate", 5000 + i);
    text("Duration", QString());
    boolean("EDebug", i % 2 == 0);
    text("Filters", QStringLiteral("yadif=1"));
    text("FrameRate", QStringLiteral("25P"));
    boolean("KeepExt", false);
    boolean("NormalizeAudio", true);
    text("OutputDir", QStringLiteral("C:\\video\\output\\%1\\").arg(i));
    text("Resolution", QStringLiteral("HD1080 1920x1080"));
    integer("Rotate", i % 4);
    text("Start", QStringLiteral("00:00:10"));
    integer("VFormat", 0);
    text("WinVideoDir", QStringLiteral("C:\\video\\"));
    return record;
}

inline JsonValue settingsDocument(int records)
{
    JsonValue document = JsonValue::makeObject();
    document.setMember(QStringLiteral("DBVersion"), JsonValue::makeString(QStringLiteral("0.0.0.0")));
    JsonValue collection = JsonValue::makeObject();
    // Two records are named Options0 and Options1; a count of zero leaves the collection empty.
    for (int i = 0; i < records; ++i)
        collection.setMember(QStringLiteral("Options%1").arg(i), settingsRecord(i));
    document.setMember(QStringLiteral("Options"), collection);
    return document;
}

inline std::unique_ptr<TDbFile> settingsStore(const QString& fileName)
{
    auto db = std::make_unique<TDbFile>();
    db->SetDBVersion(QStringLiteral("0.0.0.0"));
    db->Collections()->Add()->SetName(QStringLiteral("Options"));
    db->SetFileName(fileName);
    return db;
}
