#pragma once

#include <QString>

class QObject;

// Where the ffmpeg log window is shown. The program implements it with a child window of its main
// frame; the encoder never reaches widgets itself.
//
// Ownership: a log window belongs to the program, not to the encoder that opened it. It is freed
// when the user closes it and may outlive the encoder; it must not refer back to the encoder. The
// encoder keeps only a guarded pointer (QPointer) to the window and calls the sink on its own
// thread, only for a window that still exists.
class IDebugLogSink
{
public:
    virtual ~IDebugLogSink() = default;
    // Opens and shows, in its normal state, a new empty log window captioned `caption`, which the
    // user may close at any time; returns the window (freed on close), or nullptr when none can be
    // shown.
    virtual QObject* OpenDebugLog(const QString& caption) = 0;
    // Appends `lines`, one or more lines separated by "\n", to the end of the text of `log`.
    virtual void AddDebugLines(QObject* log, const QString& lines) = 0;
    // Closes and frees `log`.
    virtual void CloseDebugLog(QObject* log) = 0;
};
