#include "engine/output/TOutputCheck.h"

#include "engine/output/TAvFormatLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// However damaged the file, or slow its disk, the verdict comes within this bound.
constexpr std::chrono::seconds ReadTimeout(30);

int pastDeadline(void* deadline)
{
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

} // namespace

double TOutputCheck::ExpectedSeconds(double sourceSeconds) const
{
    const double rest = sourceSeconds > 0 ? std::max(0.0, sourceSeconds - Start) : -1;
    if (Length < 0)
        return rest;
    return rest < 0 ? Length : std::min(Length, rest);
}

bool TOutputCheck::Passes(double sourceSeconds) const
{
    const QFileInfo info(Output);
    if (!info.isFile() || info.size() <= 0)
        return false;
    return Accepts(ReadDuration(Output), sourceSeconds);
}

bool TOutputCheck::Accepts(double actualSeconds, double sourceSeconds) const
{
    if (actualSeconds < 0)
        return false;
    const double expected = ExpectedSeconds(sourceSeconds);
    if (!CheckLength || expected < 0)
        return true;
    return std::abs(actualSeconds - expected) <= std::max(1.0, 0.02 * expected);
}

QString TOutputCheck::MissingLibrary()
{
    return TAvFormatLibrary::Missing();
}

double TOutputCheck::ReadDuration(const QString& path)
{
    const TAvFormatLibrary* av = TAvFormatLibrary::Get();
    if (!av)
        return -1;

    AVFormatContext* context = av->AllocContext();
    if (!context)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + ReadTimeout;
    context->interrupt_callback = {pastDeadline, &deadline};
    // The protocol prefix keeps a name such as "a:b.mp4" from being read as a protocol "a".
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (av->OpenInput(&context, url.constData(), nullptr, nullptr) < 0)
        return -1; // the library has freed the context
    double seconds = -1;
    // The stream information fills in what the header leaves out: a transport stream's duration
    // comes from the times of its first and last packets.
    if (av->FindStreamInfo(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE)
        seconds = double(context->duration) / AV_TIME_BASE;
    av->CloseInput(&context);
    return std::isfinite(seconds) ? seconds : -1;
}
