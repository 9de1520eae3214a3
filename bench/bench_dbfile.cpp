// Loading and saving the settings database, against nlohmann::json parsing and dumping the same
// document. The database holds N settings-like records of 14 members in one collection.

#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

JsonValue settingsRecord(int i)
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

// One database per size, written once to its file.
struct Database
{
    QString fileName;
    QByteArray text;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

const Database& database(int records)
{
    static std::map<int, Database> all;
    auto it = all.find(records);
    if (it != all.end())
        return it->second;
    JsonValue document = JsonValue::makeObject();
    document.setMember(QStringLiteral("DBVersion"), JsonValue::makeString(QStringLiteral("0.0.0.0")));
    JsonValue collection = JsonValue::makeObject();
    for (int i = 0; i < records; ++i)
        collection.setMember(QStringLiteral("Options%1").arg(i), settingsRecord(i));
    document.setMember(QStringLiteral("Options"), collection);

    Database db{folder().filePath(QStringLiteral("db%1.TaviencConfig").arg(records)), document.toDbText()};
    QFile file(db.fileName);
    file.open(QIODevice::WriteOnly);
    file.write(db.text);
    return all.emplace(records, db).first->second;
}

std::unique_ptr<TDbFile> store(const QString& fileName)
{
    auto db = std::make_unique<TDbFile>();
    db->SetDBVersion(QStringLiteral("0.0.0.0"));
    db->Collections()->Add()->SetName(QStringLiteral("Options"));
    db->SetFileName(fileName);
    return db;
}

QByteArray readFile(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeFile(const QString& fileName, const std::string& text)
{
    QSaveFile file(fileName);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    file.commit();
}

void setBytes(benchmark::State& state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// The store reading its file: read, decode, parse, version check.
void BM_StoreLoad(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    auto dbFile = store(db.fileName);
    for (auto _ : state) {
        dbFile->Load();
        if (!dbFile->DbIsOpen())
            state.SkipWithError("not loaded");
    }
    setBytes(state, db.text.size());
}

void BM_NlohmannLoad(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray bytes = readFile(db.fileName);
        nlohmann::json json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        benchmark::DoNotOptimize(json);
    }
    setBytes(state, db.text.size());
}

// The store writing its file: the text form, then an atomic replacement.
void BM_StoreSave(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    auto dbFile = store(db.fileName);
    dbFile->Load();
    dbFile->SetFileName(db.fileName + QStringLiteral(".saved"));
    for (auto _ : state)
        dbFile->Save();
    setBytes(state, db.text.size());
}

void BM_NlohmannSave(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    const nlohmann::json json = nlohmann::json::parse(db.text.constBegin(), db.text.constEnd());
    const QString target = db.fileName + QStringLiteral(".nlohmann");
    for (auto _ : state)
        writeFile(target, json.dump(1));
    setBytes(state, db.text.size());
}

// The same without the file: parsing text in memory and producing it.
void BM_JsonValueParse(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    for (auto _ : state) {
        JsonValue value = JsonValue::parse(db.text);
        benchmark::DoNotOptimize(value);
    }
    setBytes(state, db.text.size());
}

void BM_NlohmannParse(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    for (auto _ : state) {
        nlohmann::json json = nlohmann::json::parse(db.text.constBegin(), db.text.constEnd());
        benchmark::DoNotOptimize(json);
    }
    setBytes(state, db.text.size());
}

void BM_JsonValueDbText(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    const JsonValue value = JsonValue::parse(db.text);
    for (auto _ : state) {
        QByteArray text = value.toDbText();
        benchmark::DoNotOptimize(text);
    }
    setBytes(state, db.text.size());
}

void BM_NlohmannDump(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    const nlohmann::json json = nlohmann::json::parse(db.text.constBegin(), db.text.constEnd());
    for (auto _ : state) {
        std::string text = json.dump(1);
        benchmark::DoNotOptimize(text);
    }
    setBytes(state, db.text.size());
}

} // namespace

#define SIZES Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_StoreLoad)->SIZES;
BENCHMARK(BM_NlohmannLoad)->SIZES;
BENCHMARK(BM_StoreSave)->SIZES;
BENCHMARK(BM_NlohmannSave)->SIZES;
BENCHMARK(BM_JsonValueParse)->SIZES;
BENCHMARK(BM_NlohmannParse)->SIZES;
BENCHMARK(BM_JsonValueDbText)->SIZES;
BENCHMARK(BM_NlohmannDump)->SIZES;

BENCHMARK_MAIN();
