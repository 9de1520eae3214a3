#pragma once

#include "mongowire/TMongoWire.h"
#include "json/JsonValue.h"

#include <QString>

// The four record messages with JSON documents. `collection` is "database.collection". A query
// given as a JSON array of one-member objects is written in that order (a JSON object's members
// carry no order). With servers that take only commands the same operations travel as insert,
// update, delete and find commands.
//
// A write with `acknowledged` gives the server's account of it, as GetLastError on the collection's
// database would; with the legacy messages its getlasterror query leaves in the same socket write as
// the write itself, so that the pair costs one exchange. Without, a write gives none.
class TMongoWireSO final : public TMongoWire
{
public:
    JsonValue Insert(const QString& collection, const JsonValue& s, bool acknowledged = false);
    // Replaces each matched document by `doc`.
    JsonValue Update(const QString& collection, const JsonValue& selector, const JsonValue& doc, bool upsert,
                     bool multiUpdate, bool acknowledged = false);
    JsonValue Delete(const QString& collection, const JsonValue& selector, bool singleRemove,
                     bool acknowledged = false);
    // The first document that matches, or none.
    JsonValue Get(const QString& collection, const JsonValue& qryObj,
                  const JsonValue& returnFieldSelector = {});
    // The server's account of the last write on this connection: getlasterror run on `database`, or,
    // with a server that takes only commands, the same members ("n", "updatedExisting", "err", "code") taken
    // from the reply of the last write command.
    JsonValue GetLastError(const QString& database);

private:
    // The legacy write `opCode`, and with `acknowledged` the getlasterror answer that follows it.
    JsonValue LegacyWrite(qint32 opCode, const QByteArray& body, const QString& collection,
                          bool acknowledged);
    // GetLastError's answer from the reply of the last write command.
    JsonValue LastWriteAnswer() const;
};
