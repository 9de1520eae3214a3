#pragma once

#include <QString>

#include <stdexcept>

// A failure of the MongoDB client: the connection, a message that breaks the protocol, BSON that
// does not read, or a query the server refused.
class EMongoException final : public std::runtime_error
{
public:
    explicit EMongoException(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};
