#pragma once

#include "app/TChildForm.h"

class QPlainTextEdit;

// The encoder log window: everything ffmpeg prints during the passes of a run, under the command
// line of the first pass as its caption. It belongs to the main frame, not to the encoder that
// fills it, and knows nothing of the encoder, so it may be closed at any time (during a pass, or
// after the encode queue window is gone) without touching anything freed.
class TFormEncoderLog final : public TChildForm
{
    Q_OBJECT

public:
    explicit TFormEncoderLog(const QString& caption, QWidget* parent = nullptr);

    // Appends `lines` ("\n"-separated) as new lines at the end.
    void AddLines(const QString& lines);
    QString Text() const;
    // The smallest size that still shows a useful part of the output: 60 characters by 15 lines.
    QSize MinimumUsefulSize() const;

private:
    QPlainTextEdit* DebugMemo;
};
