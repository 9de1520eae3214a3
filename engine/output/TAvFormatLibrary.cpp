#include "engine/output/TAvFormatLibrary.h"

#include <QLibrary>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

namespace {

template <typename Function> bool Resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace

const TAvFormatLibrary* TAvFormatLibrary::Get()
{
    // A function-local static: C++ makes its first initialisation thread-safe, and a failed load is
    // not tried again at every file.
    static const TAvFormatLibrary* const library = [] {
        static TAvFormatLibrary loaded;
        return loaded.Load() ? &loaded : nullptr;
    }();
    return library;
}

bool TAvFormatLibrary::Load()
{
    // Never unloaded: the libraries stay for the rest of the process, as linked ones would.
    static QLibrary avutil(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    static QLibrary avformat(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
    if (!avutil.load() || !avformat.load())
        return false;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    if (!Resolve(avutil, "av_log_set_level", logSetLevel) ||
        !Resolve(avformat, "avformat_alloc_context", AllocContext) ||
        !Resolve(avformat, "avformat_open_input", OpenInput) ||
        !Resolve(avformat, "avformat_find_stream_info", FindStreamInfo) ||
        !Resolve(avformat, "avformat_close_input", CloseInput))
        return false;
    // What the library says about a broken file would land on the program's own error output; the
    // output check's verdict already tells it.
    logSetLevel(AV_LOG_QUIET);
    return true;
}
