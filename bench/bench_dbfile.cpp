// Loading and saving the settings database, against nlohmann::json parsing and dumping the same
// document. The database holds N settings-like records of 14 members in one collection.

#include "SettingsDatabase.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

// One database per size, written once to its file.
struct Database
{
    QString fileName;
    QByteArray text;
};

// Created on first use and shared by all benchmarks; as a static it lasts until the program exits,
// when its destructor removes the folder with the files in it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Returns the database of `records` records, generating and writing it only on the first request
// for that size. The library may call a benchmark function several times while it settles the
// iteration count, and the later calls find the entry here. The reference stays valid because
// std::map does not move its elements on insertion.
const Database& database(int records)
{
    static std::map<int, Database> all;
    auto it = all.find(records);
    if (it != all.end())
        return it->second;
    Database db{folder().filePath(QStringLiteral("db%1.TaviencConfig").arg(records)),
                settingsDocument(records).toDbText()};
    QFile file(db.fileName);
    file.open(QIODevice::WriteOnly);
    file.write(db.text);
    return all.emplace(records, db).first->second;
}

QByteArray readFile(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit, so this side
// also pays for an atomic replacement. Without the commit the target would stay as it was.
void writeFile(const QString& fileName, const std::string& text)
{
    QSaveFile file(fileName);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    file.commit();
}

// Call this after the loop, when the iteration count is final. Both sides of a comparison count
// the size of the same database text, even where nlohmann's own output differs in length, so their
// byte rates compare directly.
void setBytes(benchmark::State& state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// The store reading its file: read, decode, parse, version check.
void BM_StoreLoad(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    // Set up outside the loop: the iterations load again and again into this one store.
    auto dbFile = settingsStore(db.fileName);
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
        // Reading the file belongs to the timed part here, because the store's Load reads its file
        // too.
        const QByteArray bytes = readFile(db.fileName);
        nlohmann::json json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        // Keeps the compiler from dropping a parse whose result is otherwise unused.
        benchmark::DoNotOptimize(json);
    }
    setBytes(state, db.text.size());
}

// The store writing its file: the text form, then an atomic replacement.
void BM_StoreSave(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    auto dbFile = settingsStore(db.fileName);
    dbFile->Load();
    // Saves go to a file of their own, so the one the load benchmarks read keeps the text that
    // database() wrote.
    dbFile->SetFileName(db.fileName + QStringLiteral(".saved"));
    for (auto _ : state)
        dbFile->Save();
    setBytes(state, db.text.size());
}

void BM_NlohmannSave(benchmark::State& state)
{
    const Database& db = database(int(state.range(0)));
    // Parsed once before the loop, so that only dumping and writing are timed.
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
        // The value is local to the iteration, so the time includes destroying it as well as
        // building it.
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
    // Parsing is preparation here; the loop times only the production of the text.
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

// Completes the call chain after BENCHMARK(...): each function runs with 1, 100 and 10000 records,
// which it reads as state.range(0), and reports in microseconds.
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
