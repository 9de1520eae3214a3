// The ffmpeg output monitor (TffmpegEncoder's hooks) fed as the runner's worker feeds it: the bytes
// come in reads of varying size, are decoded and cut into blocks of complete lines by the runner's
// own code, and each block goes to ParseOutput; the pass ends with ProcessFinished.
//
// Input: byte 0 holds the kind of pass (bit 0: measuring) and whether the log is on (bit 1); byte 1
// chooses the read sizes; the rest is the program's output.

#include "FuzzKit.h"
#include "engine/ffmpeg/TffmpegEncoder.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

// Drives one pass without a program: the hooks run on this thread while the worker waits idle.
class FedEncoder final : public TffmpegEncoder
{
public:
    FedEncoder() : TffmpegEncoder(QStringLiteral("/nonexistent/ffmpeg")) {}
    ~FedEncoder() override { StopWorker(); }

    TExtenalAppExecuteResult pass(bool volumeDetect, const QByteArray& output, quint32 sizes)
    {
        PreparePass(volumeDetect);
        ProcessStarted();
        static const qsizetype largest[] = {16, 512, 4096, ReadBufferSize};
        const qsizetype limit = largest[sizes & 3];
        quint32 state = sizes | 1;
        for (qsizetype at = 0; at < output.size();) {
            state = state * 1664525u + 1013904223u;
            const qsizetype n = std::min<qsizetype>(1 + qsizetype(state >> 8) % limit, output.size() - at);
            SplitOutput(output.mid(at, n));
            at += n;
        }
        ProcessFinished(FEncodeResult, FErrorMsg);
        return FEncodeResult;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool volumeDetect = data[0] & 1;
    const QByteArray output(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2);
    FedEncoder encoder;
    encoder.SetDebug(data[0] & 2);
    const TExtenalAppExecuteResult result = encoder.pass(volumeDetect, output, data[1]);
    QCoreApplication::sendPostedEvents(&encoder); // the messages reach the owner's side as in a run

    // Success needs the duration, progress and the closing line of the pass in the output.
    FuzzKit::Check(result != E_ok || (output.contains("Duration: ") && output.contains("time=") &&
                                      output.contains(volumeDetect ? "max_volume:" : "video:")),
                   "a pass confirmed without its evidence in the output");
    return 0;
}
