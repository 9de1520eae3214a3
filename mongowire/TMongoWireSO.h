#pragma once

#include "mongowire/TMongoWire.h"
#include "json/JsonValue.h"

#include <QString>

// The four record messages with JSON documents. `collection` is "database.collection". A query
// given as a JSON array of one-member objects is written in that order (a JSON object's members
// carry no order). With servers that take only commands the same operations travel as insert,
// update, delete and find commands.
class TMongoWireSO final : public TMongoWire
{
public:
    void Insert(const QString& collection, const JsonValue& s);
    // Replaces each matched document by `doc`.
    void Update(const QString& collection, const JsonValue& selector, const JsonValue& doc, bool upsert,
                bool multiUpdate);
    void Delete(const QString& collection, const JsonValue& selector, bool singleRemove);
    // The first document that matches, or none.
    JsonValue Get(const QString& collection, const JsonValue& qryObj,
                  const JsonValue& returnFieldSelector = {});
    // The server's account of the last write on this connection: getlasterror run on `database`, or,
    // with a server that takes only commands, the same members ("n", "updatedExisting", "err") taken
    // from the reply of the last write command.
    JsonValue GetLastError(const QString& database);
};
