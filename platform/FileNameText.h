#pragma once

#include <QString>

// File names as text. The file system names files by bytes; where those bytes are not valid text
// in the file-name encoding (UTF-8 here), the conversion to text replaces them and the name no
// longer leads back to the file: it names no file, or worse, another one.

// False when a part of `path` stands for a folder entry whose bytes did not survive the conversion
// to text, so that `path` could reach a different file or none. Asks the file system only for the
// parts that hold a replacement character.
bool FileNameSurvivesText(const QString& path);
