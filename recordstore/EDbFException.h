#pragma once

#include <QString>

#include <stdexcept>

class TDbCollectionItem;

// Reports a missing record: with a collection, "Records "ID" is not found in collection "NAME"";
// without one, the message is ID itself.
class EDbFException final : public std::runtime_error
{
public:
    EDbFException(TDbCollectionItem* coll, const QString& id);

    TDbCollectionItem* Coll = nullptr;
    QString ID;

    QString Message() const { return QString::fromStdString(what()); }
};
