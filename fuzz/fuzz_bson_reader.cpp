// The BSON reader on any bytes, as a document and as a command reply with a cursor batch. Nothing
// may be read outside the bytes (the sanitizers watch); what reads as JSON is written as BSON again,
// and after that first round writing and reading change nothing.

#include "mongowire/EMongoException.h"
#include "mongowire/ESOException.h"
#include "mongowire/TBsonReader.h"
#include "mongowire/TBsonWriter.h"
#include "mongowire/TMongoWire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what, const QByteArray& bytes)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\nBSON written: %s\n", what, bytes.toHex().constData());
    std::abort();
}

QByteArray written(const JsonValue& doc)
{
    QByteArray bytes;
    TBsonWriter(bytes).WriteDocument(doc);
    return bytes;
}

// The document at `offset` read, written and read again.
void roundTrip(const QByteArray& input, qsizetype offset)
{
    JsonValue value;
    qsizetype end = 0;
    try {
        value = TBsonReader(input).ReadDocument(offset, &end);
    } catch (const EMongoException&) {
        return;
    } catch (const ESOException&) {
        return;
    }
    check(end > offset && end <= input.size(), "the document ends outside the bytes", input);
    // Texts that look like object identifiers become identifiers on the first writing, so only the
    // second round must give the same bytes.
    const QByteArray first = written(value);
    const QByteArray second = written(TBsonReader(first).ReadDocument(0));
    check(first == second, "writing what was read changes it", first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(input, 0);

    TMongoReply reply;
    reply.Data = input;
    reply.Body = 0;
    try {
        TMongoWire::ReadCursor(reply);
    } catch (const EMongoException&) {
        return 0;
    }
    for (const qsizetype document : reply.Documents)
        roundTrip(input, document);
    return 0;
}
