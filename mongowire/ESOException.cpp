/*
 * Keeps the message as UTF-8 in the base, where Message() reads it.
 */
#include "mongowire/ESOException.h"

ESOException::ESOException(const QString& message) : std::runtime_error(message.toStdString()) {}
