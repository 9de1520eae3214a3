#include "recordstore/TMongoRecordBackEnd.h"

#include "mongowire/TMongoWireSO.h"
#include "mongowire/TMongoWireSOQuery.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbFile.h"

#include <stdexcept>

namespace {

const QString idMember = QStringLiteral("_ID");
const QString valueMember = QStringLiteral("Value");
const QString counterMember = QStringLiteral("Cntr");
constexpr qint64 reopenAfterMs = 5000;

JsonValue idSelector(const QString& aID)
{
    JsonValue selector = JsonValue::makeObject();
    selector.setMember(idMember, JsonValue::makeString(aID));
    return selector;
}

bool hasErr(const JsonValue& answer)
{
    const JsonValue err = answer.member(QStringLiteral("err"));
    return !err.isNone() && !err.isNull();
}

} // namespace

TMongoRecordBackEnd::TMongoRecordBackEnd(TDbFile* dbFile)
    : FDbFile(dbFile), FClock([] { return QDateTime::currentDateTimeUtc(); }),
      FConnectTimeoutMs(TMongoWire::DefaultTimeoutMs), FReplyTimeoutMs(TMongoWire::DefaultTimeoutMs)
{
}

TMongoRecordBackEnd::~TMongoRecordBackEnd() = default;

void TMongoRecordBackEnd::SetTimeouts(int connectMs, int replyMs)
{
    FConnectTimeoutMs = connectMs;
    FReplyTimeoutMs = replyMs;
    if (FMongoWire)
        FMongoWire->SetTimeouts(connectMs, replyMs);
}

QString TMongoRecordBackEnd::Namespace(const QString& collection) const
{
    return FDbFile->MongoDbName() + u'.' + collection;
}

void TMongoRecordBackEnd::Open()
{
    const int port = FDbFile->port();
    if (port <= 0 || port > 65535)
        throw std::invalid_argument(QStringLiteral("port %1 is out of range").arg(port).toStdString());
    FMongoWire->Open(FDbFile->host(), static_cast<quint16>(port));
}

bool TMongoRecordBackEnd::Load()
{
    if (!FMongoWire) {
        FMongoWire = std::make_unique<TMongoWireSO>();
        FMongoWire->SetTimeouts(FConnectTimeoutMs, FReplyTimeoutMs);
        FMongoWireQuery = std::make_unique<TMongoWireSOQuery>(FMongoWire.get());
    }
    FMongoConnected = false;
    try {
        Open();
        FMongoConnected = true;
    } catch (const std::exception& ex) {
        FDbFile->ShowError(FormatText(LoadResString(rsConnectionFailed), {QString::fromUtf8(ex.what())}));
    }
    return FMongoConnected;
}

JsonValue TMongoRecordBackEnd::GetRecord(const QString& collection, const QString& aID, int& cntr,
                                         bool useCntr)
{
    return GetRecord(collection, idSelector(aID), JsonValue(), cntr, useCntr);
}

JsonValue TMongoRecordBackEnd::GetRecord(const QString& collection, const JsonValue& qwery,
                                         const JsonValue& returnFieldSelector, int& cntr, bool useCntr)
{
    if (!FMongoConnected)
        return {};
    try {
        const JsonValue doc = FMongoWire->Get(Namespace(collection), qwery, returnFieldSelector);
        if (doc.isNone())
            return {};
        FReopenTimeOut = {};
        if (useCntr)
            cntr = static_cast<int>(doc.member(counterMember).asInt());
        return doc.member(valueMember);
    } catch (...) {
        const QDateTime now = FClock();
        if (!FReopenTimeOut.isValid())
            FReopenTimeOut = now;
        if (FReopenTimeOut.msecsTo(now) > reopenAfterMs) {
            FReopenTimeOut = now;
            try {
                FMongoWire->Close();
                Open();
            } catch (...) {
                // The next failed read after another five seconds tries again.
            }
        }
        return {};
    }
}

bool TMongoRecordBackEnd::ChangeRecord(const QString& collection, const QString& aID,
                                       const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                                       int cntr)
{
    return ChangeRecord(collection, idSelector(aID), aRecord, chtyp, useCntr, cntr);
}

bool TMongoRecordBackEnd::ChangeRecord(const QString& collection, const JsonValue& sel,
                                       const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                                       int cntr)
{
    if (!FMongoConnected)
        return false;
    JsonValue doc = sel.deepCopy();
    doc.setMember(valueMember, aRecord);
    JsonValue selector = sel.deepCopy();
    if (useCntr) {
        selector.setMember(counterMember, JsonValue::makeInt(cntr));
        doc.setMember(counterMember, JsonValue::makeInt(NextRecordCounter(cntr)));
    }
    const QString ns = Namespace(collection);
    switch (chtyp) {
    case NewRec: {
        // An insert has no reply of its own: without asking, a refused insert would pass for done.
        const JsonValue answer = FMongoWire->Insert(ns, doc, true);
        return !answer.isNone() && !hasErr(answer);
    }
    case UpdateRec:
    case NewOrUpdateRec: {
        // An upsert that inserted reports false: no existing document was updated.
        const JsonValue answer =
            FMongoWire->Update(ns, selector, doc, chtyp == NewOrUpdateRec && !useCntr, false, true);
        return !answer.isNone() && answer.member(QStringLiteral("updatedExisting")).asBool() &&
               !hasErr(answer);
    }
    case DelRec: {
        const JsonValue answer = FMongoWire->Delete(ns, selector, false, true);
        return !answer.isNone() && !hasErr(answer) && answer.member(QStringLiteral("n")).asInt() != 0;
    }
    }
    return false;
}

void TMongoRecordBackEnd::Query(const QString& collection, const JsonValue& qwery,
                                const JsonValue& returnFieldSelector)
{
    if (FMongoConnected)
        FMongoWireQuery->Query(Namespace(collection), qwery, returnFieldSelector);
}

bool TMongoRecordBackEnd::Next(JsonValue& doc)
{
    return FMongoConnected && FMongoWireQuery->Next(doc);
}
