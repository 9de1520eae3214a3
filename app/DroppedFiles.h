#pragma once

#include <QStringList>

class QMimeData;

// The files of a drop from a file manager, in the order they were dragged: local paths of existing
// files. Folders and remote addresses are left out, as the open-file dialog would not return them.
QStringList DroppedFiles(const QMimeData* mime);
