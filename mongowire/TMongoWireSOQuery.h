#pragma once

#include "mongowire/TMongoWireQuery.h"
#include "json/JsonValue.h"

class TMongoWireSO;

// A cursor with JSON documents. The query of Query is written in conversion mode: "###_###" in a
// key stands for a full stop (which JSON paths cannot hold), and ["###^###", pattern, options,
// "###^###"] for a regular expression.
class TMongoWireSOQuery final : public TMongoWireQuery
{
public:
    explicit TMongoWireSOQuery(TMongoWireSO* wire);

    // Starts a cursor over the documents of `collection` that match `qryObj`. `flags` are those of
    // the legacy query message (2 tailable, 16 no cursor timeout, 32 await data, 128 partial).
    void Query(const QString& collection, const JsonValue& qryObj, const JsonValue& returnFieldSelector = {},
               qint32 flags = 0);
    // The next document into `doc`; false at the end.
    bool Next(JsonValue& doc);
};
