#pragma once

#include <memory>

class IRecordBackEnd;
class TDbFile;

enum class TRecordBackEndKind
{
    File,
    MongoDb
};

// A new back end of that kind for `store` (which outlives it), or none when this build has none.
std::unique_ptr<IRecordBackEnd> CreateRecordBackEnd(TDbFile& store, TRecordBackEndKind kind);
