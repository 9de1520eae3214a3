#pragma once

#include <QIcon>
#include <QString>

// The record library's images by their resource names: "BITMAP_FOLDER" and "BITMAP_EMPTY" (the
// record trees' folder and record pictures), "BITMAP_ARROW_UP" and "BITMAP_ARROW_DOWN".
QIcon RecordUiImage(const QString& name);
