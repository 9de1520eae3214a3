#pragma once

class TDbFile;

// What the encode queue window keeps between starts apart from the settings record: the record
// "EncoderWindow" of the collection "Options", {"FilesAtOnce": N}.
namespace QueueWindowState {

constexpr int MaxFilesAtOnce = 16;

// The files the window converts at once (1 to MaxFilesAtOnce); 1 when nothing is kept.
int FilesAtOnce(TDbFile* store);
// Keeps `count`; nothing is written to a store that is read-only or refuses to save.
void SetFilesAtOnce(TDbFile* store, int count);

} // namespace QueueWindowState
