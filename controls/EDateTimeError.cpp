/*
 * Keeps the message in two forms: UTF-8 bytes for what() and the QString that Message() returns.
 */
#include "controls/EDateTimeError.h"

EDateTimeError::EDateTimeError(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message)
{
}
