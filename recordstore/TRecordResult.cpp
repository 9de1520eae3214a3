/*
 * Maps each outcome code to fixed text; Failed breaks out of the switch to get its reason
 * appended, even an empty one.
 */
#include "recordstore/TRecordResult.h"

QString TRecordResult::ToString() const
{
    switch (FCode) {
    case TCode::Ok:
        return QStringLiteral("Ok");
    case TCode::NotFound:
        return QStringLiteral("NotFound");
    case TCode::Refused:
        return QStringLiteral("Refused");
    case TCode::Failed:
        break;
    }
    return QStringLiteral("Failed: ") + FReason;
}
