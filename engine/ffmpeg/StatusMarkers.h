#pragma once

#include <QString>

// A status text of the encode queue begins with one of these markers. The marker selects how the
// status cell is drawn and is never shown itself.
inline const QString MarkerEncoding = QStringLiteral("&Enc"); // progress: the text alone
inline const QString MarkerDone = QStringLiteral("&Don");     // the check mark and the text
inline const QString MarkerError = QStringLiteral("&Err");    // the error mark and the text
