/*
 * Words the what() message around the offending text and keeps that text.
 */
#include "binding/EConvertError.h"

EConvertError::EConvertError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString()),
      FText(text)
{
}
