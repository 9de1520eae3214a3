/*
 * Maps a back end kind to a new object owned by the caller.
 */
#include "recordstore/RecordBackEndFactory.h"

#include "recordstore/TFileRecordBackEnd.h"
#include "recordstore/TMongoRecordBackEnd.h"

std::unique_ptr<IRecordBackEnd> CreateRecordBackEnd(TDbFile& store, TRecordBackEndKind kind)
{
    switch (kind) {
    case TRecordBackEndKind::File:
        return std::make_unique<TFileRecordBackEnd>(&store);
    case TRecordBackEndKind::MongoDb:
        return std::make_unique<TMongoRecordBackEnd>(&store);
    }
    // Reached only by a value outside the enumerators.
    return nullptr;
}
