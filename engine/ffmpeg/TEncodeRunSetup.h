#pragma once

#include "engine/ffmpeg/StreamCommand.h"
#include "engine/output/TOutputCheck.h"
#include "engine/settings/TStreamChoice.h"
#include "json/JsonValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TDbFile;
struct TOutputPlace;
struct TVideoEncoderRow;

// What one run of the encode queue takes from the settings, read once at its start: settings saved
// while the run goes on apply to the next run.
struct TEncodeRunSetup
{
    bool Debug = false;          // show ffmpeg's output in a log window ("EDebug")
    bool NormalizeAudio = false; // measure the loudest peak first and raise the audio by it
    bool KeepExt = false;        // keep the source's extension inside the output file name
    TStreamChoice Streams;       // the encoder, container and tracks
    bool Classic = true;         // the command line every settings record gave before the choice
    QString Extension = QStringLiteral(".mp4"); // of the outputs, with its dot
    int HardwareJobs = 2;    // jobs at once on one device, for a hardware encoder ("HardwareJobs")
    QString CommandTemplate; // the encoding pass's arguments, filled per file
    QString OutputDir;       // absolute, with its trailing separator
    QString KeepFoldersBase; // outputs keep their source's folder below it (TOutputPlace); empty: none
    TOutputCheck Trim;       // the trim start and length ("Start", "Duration") and the quality check
    double TargetSsim = 0;   // the target-quality mode's target ("TargetSsim"); 0: off
    QStringList Problems;    // why the settings cannot make a command (SettingsProblems)

private:
    JsonValue FSettings; // with the defaults, as the command template was made of them
    // The command template at the constant-quality value `quality`; -1: the settings' own.
    QString TemplateAt(int quality) const;
    QString FileArgs(const QString& source, double maxVolume, const QString& output, int quality,
                     const QString& streams) const;

    struct TProbeCache
    {
        QString Source;
        qint64 Size = -1;
        QDateTime Modified;
        TStreamArgs Args;
    };
    mutable TProbeCache FLastProbe; // the user-interface thread's, like the whole setup

public:
    // Reads the settings record of `store` with its defaults, builds the command template and reads
    // the output folder. Never changes the store.
    static TEncodeRunSetup Read(const TDbFile& store);
    // The same for `settings` in the settings record's shape (a preset's members): the defaults are
    // filled in, and a missing "OutputDir" is the settings record's output folder.
    static TEncodeRunSetup FromSettings(const TDbFile& store, JsonValue settings);

    // Puts the caller's output place over the folders read from the settings.
    void Place(const TOutputPlace& place);

    // Where the encoded file of `source` goes; empty for a source outside KeepFoldersBase.
    QString OutputFor(const QString& source) const;
    // What the encoding pass of `source` into `output` must leave behind.
    TOutputCheck CheckFor(const QString& source, const QString& output) const;
    // The arguments of the measuring pass of `source`.
    QString MeasuringArgs(const QString& source) const;
    // The arguments of the encoding pass of `source` into `output`, raising the audio by
    // -`maxVolume` dB (0: no change), at the constant-quality value `quality` (-1: the settings').
    QString EncodingArgs(const QString& source, double maxVolume, const QString& output,
                         int quality = -1) const;
    // The arguments, as a list, of an encode of the `length` seconds of `source` from `start` into
    // `encoded` at `quality`, made as the whole file's pass is: the target mode's samples. `streams`
    // is StreamsOf(source).Args, asked on the user-interface thread: this may be called on any.
    QStringList SampleArgs(const QString& source, const QString& streams, int quality, double start,
                           double length, const QString& encoded) const;
    // `args` of an encoding pass of `source` with a keyframe at the start of each window that the
    // sampled check of its output compares; the windows go into `check`. Reads the source's
    // duration on the calling thread.
    QString WithSampledKeyframes(const QString& args, const QString& source, TOutputCheck& check) const;
    // The highest constant-quality value of the encoder (the fewest bits); 0 is the best.
    int HighestQuality() const;
    // The pixel format an output of `video` is compared with its source in (nullptr: H.264's).
    static QString ComparisonFormat(const TVideoEncoderRow* video);

    // What the source's streams put into the encoding pass (looked up in the file itself), or why
    // it cannot be converted with these settings. The last source asked about is remembered, as
    // a job asks first whether it can start, then for its pass.
    TStreamArgs StreamsOf(const QString& source) const;

    // The passes of a file, in their order: the measuring pass only with NormalizeAudio.
    enum class TPass
    {
        measuring,
        encoding
    };
    // The arguments of `pass` of `source` into `output`: the one place a file's passes are made,
    // for the run and for a look at what it would run alike.
    QString PassArgs(TPass pass, const QString& source, double maxVolume, const QString& output,
                     int quality = -1) const;
};
