#pragma once

#include <QString>

// The outcome of one record operation of the store, whichever back end ran it: done, no such
// record, refused because the record was changed elsewhere (a stale counter, or another program's
// change to the same record), or failed with a reason (a write that did not reach the storage, a
// lock that could not be had, a server that did not answer or answered with an error, a value that
// cannot be read). A change that does not come back Ok left the store's memory as it was.
class TRecordResult final
{
public:
    enum class TCode
    {
        Ok,
        NotFound,
        Refused,
        Failed
    };

    TRecordResult() = default; // Ok

    static TRecordResult Ok() { return {}; }
    static TRecordResult NotFound() { return TRecordResult(TCode::NotFound, {}); }
    static TRecordResult Refused() { return TRecordResult(TCode::Refused, {}); }
    // `reason` says why, in the words of whatever failed (it may be empty when nothing said).
    static TRecordResult Failed(const QString& reason) { return TRecordResult(TCode::Failed, reason); }

    TCode Code() const { return FCode; }
    bool IsOk() const { return FCode == TCode::Ok; }
    bool IsNotFound() const { return FCode == TCode::NotFound; }
    bool IsRefused() const { return FCode == TCode::Refused; }
    bool IsFailed() const { return FCode == TCode::Failed; }
    // Why it failed; empty for every other outcome.
    QString Reason() const { return FReason; }
    // "Ok", "NotFound", "Refused" or "Failed: " and the reason: for logs and tests, not for people.
    QString ToString() const;

    friend bool operator==(const TRecordResult&, const TRecordResult&) = default;

private:
    TRecordResult(TCode code, const QString& reason) : FCode(code), FReason(reason) {}

    TCode FCode = TCode::Ok;
    QString FReason;
};
