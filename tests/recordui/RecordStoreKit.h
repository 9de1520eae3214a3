#pragma once

// A real store in a temporary folder with a records collection "Things" and a tree collection
// "Trees", for the record-aware widgets' tests.

#include "tests/JsonTestKit.h"
#include "tests/recordstore/RecordingNotifier.h"

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class RecordStoreKit
{
public:
    RecordStoreKit() : file(dir.filePath(QStringLiteral("settings.TaviencConfig"))), store(Open()) {}

    // Another store instance over the same file, as a later run of the program would see it.
    std::unique_ptr<TDbFile> Open(const QStringList& collections = {QStringLiteral("Things"),
                                                                    QStringLiteral("Trees"),
                                                                    QStringLiteral("Others")})
    {
        auto db = std::make_unique<TDbFile>();
        db->SetNotifier(&notifier);
        db->SetDBVersion(QStringLiteral("0.0.0.0"));
        for (const QString& name : collections)
            db->Collections()->Add()->SetName(name);
        db->SetFileName(file);
        db->Load();
        return db;
    }

    TDbCollectionItem* Things() const { return store->CollectionByName(QStringLiteral("Things")); }
    TDbCollectionItem* Trees() const { return store->CollectionByName(QStringLiteral("Trees")); }
    TCollectionData Data() const { return store->SC(QStringLiteral("Things"), QStringLiteral("Trees")); }

    // Puts records {"Name": name} under their identifiers, and the tree record, without counters.
    void Fill(const JsonValue& names, const JsonValue& tree = {})
    {
        for (const auto& [id, name] : names.members()) {
            JsonValue record = JsonValue::makeObject();
            record.setMember(QStringLiteral("Name"), name);
            Things()->NewRecord(id, record);
        }
        if (!tree.isNone())
            Trees()->NewRecord(QStringLiteral("Things"), tree);
    }
    JsonValue StoredTree() const { return Trees()->GetRecord(QStringLiteral("Things")); }
    int TreeCounter() const
    {
        int cntr = -1;
        Trees()->GetRecord(QStringLiteral("Things"), cntr, true);
        return cntr;
    }

    QTemporaryDir dir;
    QString file;
    RecordingNotifier notifier;
    std::unique_ptr<TDbFile> store;
};
