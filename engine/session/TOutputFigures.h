#pragma once

#include "engine/output/TOutputCheck.h"

#include <QString>
#include <QStringList>

// What a finished output was found to be: its duration against the expected one, its size and
// average bit rate, and, when it was compared with its source, the quality value it was made at
// and what the comparison measured. Negative or empty members were not found.
struct TOutputFigures
{
    double ExpectedSeconds = -1;
    double MeasuredSeconds = -1;
    qint64 Bytes = -1;
    double KbitPerSecond = -1;
    int Quality = -1;      // the target mode's constant-quality value
    double Predicted = -1; // the samples' SSIM at it
    TQualityReading Reading;

    // The figures of `output`, expected to last `expectedSeconds`, compared as `reading` tells.
    // Reads the file's size and its container's duration on the calling thread.
    static TOutputFigures Of(const QString& output, double expectedSeconds, const TQualityReading& reading);

    bool IsEmpty() const { return Bytes < 0 && !Reading.Measured && Quality < 0; }

    // The figures as lines a person reads (the row's tooltip, the log window); none when the
    // output was not compared with its source.
    QStringList Lines() const;
};
