/*
 * Looks up four container functions once, on first use, and hands out the table only if every
 * lookup succeeded.
 */
#include "engine/output/TAvFormatLibrary.h"

#include "engine/output/TAvLibraries.h"

const TAvFormatLibrary* TAvFormatLibrary::Get()
{
    return Missing().isEmpty() ? &Instance() : nullptr;
}

const QString& TAvFormatLibrary::Missing()
{
    return Instance().FMissing;
}

const TAvFormatLibrary& TAvFormatLibrary::Instance()
{
    static const TAvFormatLibrary library;
    return library;
}

TAvFormatLibrary::TAvFormatLibrary()
{
    using TName = TAvLibraries::TName;
    const TAvLibraries& av = TAvLibraries::Get();
    // A failed lookup does not stop the rest: FMissing keeps the first name written, so Get()
    // returns null even when later ones succeed.
    av.Require(TName::avformat, "avformat_alloc_context", AllocContext, FMissing);
    av.Require(TName::avformat, "avformat_open_input", OpenInput, FMissing);
    av.Require(TName::avformat, "avformat_find_stream_info", FindStreamInfo, FMissing);
    av.Require(TName::avformat, "avformat_close_input", CloseInput, FMissing);
}
