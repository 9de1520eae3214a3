#pragma once

#include <QString>

#include <stdexcept>

// A JSON value that has no BSON form, or a BSON element that has no JSON form.
class ESOException final : public std::runtime_error
{
public:
    explicit ESOException(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};
