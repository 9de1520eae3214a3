#include "engine/output/TAvLibraries.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
}

namespace {

struct TLibraryName
{
    const char* Name;
    int Major;
};

// In the order they are loaded: each one's own dependencies before it.
constexpr std::array<TLibraryName, 3> Names = {{
    {"avutil", LIBAVUTIL_VERSION_MAJOR},
    {"avcodec", LIBAVCODEC_VERSION_MAJOR},
    {"avformat", LIBAVFORMAT_VERSION_MAJOR},
}};

std::size_t indexOf(TAvLibraries::TName library)
{
    return static_cast<std::size_t>(library);
}

} // namespace

const TAvLibraries& TAvLibraries::Get()
{
    // A function-local static: C++ makes its first initialisation thread-safe, and a failed load is
    // not tried again at every file.
    static const TAvLibraries libraries;
    return libraries;
}

QString TAvLibraries::Describe(TName library)
{
    const TLibraryName& name = Names.at(indexOf(library));
    return QStringLiteral("lib%1 %2").arg(QLatin1String(name.Name)).arg(name.Major);
}

TAvLibraries::TAvLibraries()
{
    for (std::size_t i = 0; i < Names.size(); ++i) {
        FLibraries[i].setFileNameAndVersion(QLatin1String(Names[i].Name), Names[i].Major);
        if (!FLibraries[i].load()) {
            FMissing = Describe(static_cast<TName>(i));
            return;
        }
    }
    decltype(&av_log_set_level) logSetLevel = nullptr;
    Require(TName::avutil, "av_log_set_level", logSetLevel, FMissing);
    if (logSetLevel)
        logSetLevel(AV_LOG_QUIET);
}

QFunctionPointer TAvLibraries::Symbol(TName library, const char* name) const
{
    return FMissing.isEmpty() ? FLibraries.at(indexOf(library)).resolve(name) : nullptr;
}
