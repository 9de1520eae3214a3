/*
 * Hands the message to the base as UTF-8, which Message() decodes again.
 */
#include "mongowire/EMongoException.h"

EMongoException::EMongoException(const QString& message) : std::runtime_error(message.toStdString()) {}
