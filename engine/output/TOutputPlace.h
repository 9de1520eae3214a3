#pragma once

#include <QString>

// Where a run's outputs go when its caller says so instead of the settings, which stay as they are:
// another output folder, and whether each output keeps its source's folder below a base folder
// (BASE/cam1/00001.m2t into OUT/cam1/00001.mp4), so that files of one name in different folders
// do not meet in one.
struct TOutputPlace
{
    QString OutputDir;       // absolute, with its trailing separator; empty: the settings' folder
    QString KeepFoldersBase; // absolute and clean; empty: every output straight in the output folder

    // The caller's folders as it named them, relative ones from the current folder.
    static TOutputPlace FromFolders(const QString& outputDir, const QString& keepFoldersBase);

    // The output folder setting `folder` as one absolute path with its trailing separator: relative
    // to the current folder, as the user meant it; the empty text is the root folder.
    static QString AbsoluteOutputDir(const QString& folder);

    // The folder, with its trailing separator, that the output of `source` goes into below
    // `outputDir`: `outputDir` itself without a base, else the source's folder below `base` added
    // to it. Empty when `source` lies outside `base`.
    static QString FolderFor(const QString& source, const QString& outputDir, const QString& base);
};
