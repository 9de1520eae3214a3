// Loading any bytes as the store's database file. The store either opens it or refuses it with a
// message; a store that opened it and saves gives a file that opens again to the same document.

#include "FuzzKit.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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
    const QString fileName =
        FuzzKit::WriteInputFile(folder->path(), QStringLiteral("settings.TaviencConfig"), data, size);
    const bool convert = size > 0 && (data[0] & 1);
    const auto store = openStore(fileName, convert);
    if (!store->DbIsOpen() || store->SaveDisabled() || store->FileName() != fileName)
        return 0;
    const JsonValue document = store->Document().deepCopy();
    try {
        store->Save();
    } catch (const std::exception& e) {
        FuzzKit::Check(false, "saving an opened file failed", QString::fromLocal8Bit(e.what()));
    }
    const auto again = openStore(fileName, convert);
    FuzzKit::Check(again->DbIsOpen() && again->Document().deepEquals(document),
                   "a saved file opens to another document");
    return 0;
}
