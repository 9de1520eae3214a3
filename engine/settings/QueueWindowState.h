#pragma once

#include <QList>

class TDbFile;

// What the encode queue window keeps between starts apart from the settings record: the record
// "EncoderWindow" of the collection "Options", {"FilesAtOnce": N, "ColumnWidths": [N, N, N]}. Each
// setter changes its own member and keeps the others.
namespace QueueWindowState {

constexpr int MaxFilesAtOnce = 16;

// The files the window converts at once (1 to MaxFilesAtOnce); 1 when nothing is kept.
int FilesAtOnce(TDbFile* store);
// Keeps `count`; nothing is written to a store that is read-only or refuses to save.
void SetFilesAtOnce(TDbFile* store, int count);

// The widths the user gave the grid's columns but the last (which takes the rest of the width); none
// when nothing usable is kept.
QList<int> ColumnWidths(TDbFile* store, int columns);
// Keeps `widths`, as SetFilesAtOnce keeps its count.
void SetColumnWidths(TDbFile* store, const QList<int>& widths);

} // namespace QueueWindowState
