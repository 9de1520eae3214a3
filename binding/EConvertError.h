#pragma once

#include <QString>

#include <stdexcept>

// A control's text could not be converted to the value type it is bound as (for example a text
// edit bound as integer holding "12a"). Raised by save rules; it leaves GetCompInfo, which then
// returns nothing. Text() is the offending text, so that a window can word its own message.
class EConvertError final : public std::runtime_error
{
public:
    explicit EConvertError(const QString& text);

    const QString& Text() const { return FText; }

private:
    QString FText;
};
