// Loading any bytes as the store's database file. The store either opens it or refuses it with a
// message; a store that opened it and saves gives a file that opens again to the same document.

#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* folder = nullptr;

// The store as the program sets it up, one version ahead of 1.0.0.0 so that older files take the
// conversion path too.
std::unique_ptr<TDbFile> openStore(const QString& fileName, bool convert)
{
    auto store = std::make_unique<TDbFile>();
    store->SetAutoLoad(false);
    store->SetDBVersion(QStringLiteral("1.0.0.0"));
    store->Collections()->Add(QStringLiteral("Options"), nullptr);
    store->onDataBaseUpdate = [convert](TDbFile*, bool& success) { success = convert; };
    store->SetFileName(fileName);
    store->Load();
    return store;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir dir(folder->path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name); // backups and temporary copies of the previous input
    const QString fileName = dir.filePath(QStringLiteral("settings.TaviencConfig"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const bool convert = size > 0 && (data[0] & 1);
    const auto store = openStore(fileName, convert);
    if (!store->DbIsOpen() || store->SaveDisabled() || store->FileName() != fileName)
        return 0;
    const JsonValue document = store->Document().deepCopy();
    try {
        store->Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "saving an opened file failed: %s\n", e.what());
        std::abort();
    }
    const auto again = openStore(fileName, convert);
    if (!again->DbIsOpen() || !again->Document().deepEquals(document)) {
        std::fprintf(stderr, "a saved file opens to another document\n");
        std::abort();
    }
    return 0;
}
