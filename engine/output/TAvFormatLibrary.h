#pragma once

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

// The functions of ffmpeg's container library that the output check calls (TAvLibraries loads the
// library when the first written file is read).
class TAvFormatLibrary final
{
public:
    // The functions, found by the first call (once for all threads); null when a library cannot be
    // loaded or lacks one of them, and then Missing() names it.
    static const TAvFormatLibrary* Get();
    static const QString& Missing();

    decltype(&avformat_alloc_context) AllocContext = nullptr;
    decltype(&avformat_open_input) OpenInput = nullptr;
    decltype(&avformat_find_stream_info) FindStreamInfo = nullptr;
    decltype(&avformat_close_input) CloseInput = nullptr;

private:
    TAvFormatLibrary();
    static const TAvFormatLibrary& Instance();

    QString FMissing;
};
