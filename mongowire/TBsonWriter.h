#pragma once

#include "json/JsonValue.h"

#include <QByteArray>
#include <QString>

// Appends BSON documents to a message buffer. A JSON integer always becomes a 64-bit integer; a text
// of the form ObjectID("<24 hexadecimal digits>") becomes an object identifier. In conversion mode
// (the query of a cursor) every "###_###" in a key becomes "." and the four-element array
// ["###^###", pattern, options, "###^###"] becomes a regular expression.
// Raises ESOException for a value that has no BSON form, and for a document nested deeper than
// TBsonReader reads (TBsonReader::MaxDepth).
class TBsonWriter final
{
public:
    explicit TBsonWriter(QByteArray& out) : FOut(out) {}

    // The BSON document of a JSON object.
    void WriteDocument(const JsonValue& doc, bool conversion = false);
    // The document made of the members of a JSON array's objects, in the array's order (the order of
    // an object's own members is not kept).
    void WriteOrderedDocument(const JsonValue& items);
    // 05 00 00 00 00, where a message needs a document and has none.
    void WriteEmptyDocument();

    // Element by element, for documents whose member order matters (commands).
    qsizetype BeginDocument();
    void EndDocument(qsizetype start);
    // Begins an embedded document (or an array, whose keys the caller writes as "0", "1" ...);
    // EndDocument ends it.
    qsizetype BeginEmbedded(const QString& key, bool array = false);
    void AppendValue(const QString& key, const JsonValue& value, bool conversion = false);
    void AppendString(const QString& key, const QString& value);
    void AppendInt32(const QString& key, qint32 value);
    // Generic binary data (subtype 0), as the authentication commands carry their messages.
    void AppendBinary(const QString& key, const QByteArray& bytes);
    void AppendInt64(const QString& key, qint64 value);
    void AppendBool(const QString& key, bool value);
    // A document written before, as an embedded document.
    void AppendDocumentBytes(const QString& key, const QByteArray& document);

    // Message parts around the documents.
    void AppendRawInt32(qint32 value);
    void AppendRawInt64(qint64 value);
    void AppendCString(const QString& text);

    // The object-identifier text of 12 bytes: ObjectID("...") with lower-case digits.
    static QString ObjectIdText(const char* bytes);

private:
    void Put(const char* data, qsizetype size);
    void PutByte(char byte) { Put(&byte, 1); }
    void PutKey(char type, const QString& key, bool conversion);
    void PutMembers(const JsonValue& object, bool conversion, int depth);
    void PutValue(const QString& key, const JsonValue& value, bool conversion, int depth);
    static void CheckNesting(const QString& key, int depth);

    QByteArray& FOut;
};
