#include "recordstore/RecordBackEndFactory.h"

#include "recordstore/TFileRecordBackEnd.h"

std::unique_ptr<IRecordBackEnd> CreateRecordBackEnd(TDbFile& store, TRecordBackEndKind kind)
{
    switch (kind) {
    case TRecordBackEndKind::File:
        return std::make_unique<TFileRecordBackEnd>(&store);
    case TRecordBackEndKind::MongoDb:
        // The MongoDB back end (TMongoRecordBackEnd) is made here once it is part of the build.
        return nullptr;
    }
    return nullptr;
}
