#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// ffmpeg's container library (libavformat with its libavutil), loaded when a file is first read
// rather than linked: it brings about a hundred further libraries with it, which would double the
// window program's start time and memory although nothing needs them until a written file is
// checked. The functions are those of the headers the program was built against, found in the
// libraries of the same major versions.
class TAvFormatLibrary final
{
public:
    // The library, loaded by the first call (from whichever thread makes it, once for all of them);
    // null when it cannot be loaded or lacks one of the functions.
    static const TAvFormatLibrary* Get();

    decltype(&avformat_alloc_context) AllocContext = nullptr;
    decltype(&avformat_open_input) OpenInput = nullptr;
    decltype(&avformat_find_stream_info) FindStreamInfo = nullptr;
    decltype(&avformat_close_input) CloseInput = nullptr;

private:
    TAvFormatLibrary() = default;
    bool Load();
};
