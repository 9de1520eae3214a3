#pragma once

#include <QString>

#include <stdexcept>

// A value that is no date the edit's format can hold (for example any date under a format without
// a year, or a value beyond the year 9999). Raised to code that sets such a value; what the user
// does never raises it: the edit shows its message instead.
class EDateTimeError final : public std::runtime_error
{
public:
    explicit EDateTimeError(const QString& message);

    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
