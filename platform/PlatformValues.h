#pragma once

#include <QString>

// The values in which the platforms differ. The Windows values are the reference the stored
// settings were first written with; the Linux ones are what this build runs with.
struct PlatformValues
{
    QString pathSeparator;      // "\" or "/"
    QString settingsPrefix;     // a stored folder beginning with it is relative to the settings folder
    QString defaultSourceDir;   // with a trailing separator
    QString defaultOutputDir;   // with a trailing separator
    QString nullDevice;         // where a measuring pass sends its output
    QString ffmpegRelativePath; // ffmpeg below the program's folder

    static PlatformValues windows();
    static PlatformValues posix();
    // The values of the platform this build runs on.
    static const PlatformValues& current();
};

// The folder of the running program, with a trailing separator.
QString ProgramDir();
