/*
 * Builds the message in a helper, because std::runtime_error takes its text at construction;
 * without a collection the ID field stays empty.
 */
#include "recordstore/EDbFException.h"

#include "recordstore/TDbCollectionItem.h"

namespace {

std::string messageFor(TDbCollectionItem* coll, const QString& id)
{
    if (!coll)
        return id.toStdString();
    return QStringLiteral("Records \"%1\" is not found in collection \"%2\"")
        .arg(id, coll->Name())
        .toStdString();
}

} // namespace

EDbFException::EDbFException(TDbCollectionItem* coll, const QString& id)
    : std::runtime_error(messageFor(coll, id)), Coll(coll), ID(coll ? id : QString())
{
}
