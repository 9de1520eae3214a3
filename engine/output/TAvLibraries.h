#pragma once

#include <QLibrary>
#include <QString>

#include <array>

// ffmpeg's libraries (libavutil, libavcodec and libavformat), loaded when the program first reads a
// file with them rather than linked: they bring about a hundred further libraries with them, which
// would double the window program's start time and memory although nothing needs them until a file
// is checked or probed. One loader serves every table of their functions (TAvFormatLibrary,
// TAvStreamLibrary), so that they are loaded once and a missing one is named alike by all. The
// libraries are those of the major versions of the headers the program was built against.
class TAvLibraries final
{
public:
    enum class TName
    {
        avutil,
        avcodec,
        avformat
    };

    // The libraries, loaded by the first call (from whichever thread makes it, once for all of them)
    // and never unloaded, as linked ones would stay; their own log silenced, since what they say
    // about a broken file would land on the program's error output while its caller tells it anyway.
    static const TAvLibraries& Get();

    // The library that could not be loaded, as the user would look for it ("libavformat 59");
    // empty when all of them are loaded.
    const QString& Missing() const { return FMissing; }

    // Sets `function` to the function `name` of `library`, for a table that needs every one of its
    // functions: null when the libraries are not all loaded or `library` lacks it, and then
    // `missing`, unless a library is named there already, names the one at fault as Missing() does.
    template <typename Function>
    void Require(TName library, const char* name, Function& function, QString& missing) const
    {
        function = reinterpret_cast<Function>(Symbol(library, name));
        if (!function && missing.isEmpty())
            missing = FMissing.isEmpty() ? Describe(library) : FMissing;
    }

private:
    TAvLibraries();
    static QString Describe(TName library);
    QFunctionPointer Symbol(TName library, const char* name) const;

    mutable std::array<QLibrary, 3> FLibraries;
    QString FMissing;
};
