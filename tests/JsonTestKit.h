#pragma once

#include "json/JsonValue.h"

#include <QString>

// The JSON value of a test's own fixture text; a fixture that does not parse stops the test at once.
inline JsonValue J(const QString& text)
{
    QString error;
    const JsonValue value = JsonValue::parse(text, &error);
    if (value.isNone())
        qFatal("bad JSON in test: %s (%s)", qPrintable(text), qPrintable(error));
    return value;
}

inline JsonValue J(const char* text)
{
    return J(QString::fromUtf8(text));
}
