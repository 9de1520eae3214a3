#pragma once

#include "engine/settings/TVideoRateTableRow.h"
#include "platform/PlatformValues.h"
#include "json/JsonValue.h"

#include <QString>

// The argument texts of the ffmpeg runs. The runner puts the quoted program path and a blank in
// front and splits the line by the Windows command-line rules (platform/CommandLine.h), so every
// path in these texts is quoted and escaped by those rules and comes back exactly as given.

// The argument template of the encoding runs for `settings` (a copy with defaults, as ReadOptions
// gives it); `isMp4` tells whether the output is H.264 in MP4 ("VFormat" 0) or MPEG-2 in a transport
// stream. Built once per run of the queue and filled per file by BuildFileCommand. The settings'
// own texts ("Start", "Duration", "Filters", "AspectRatio", "Resolution") stand in it as they are,
// except that each of their percent signs is doubled, so that they are never taken for the
// template's slots. H.264 at a constant quality ("RateMode", TRateMode.h) is given x264's crf in
// place of the bit rate and its buffer; a "Resolution" naming the source size gives no frame size.
QString BuildCommandTemplate(const JsonValue& settings, bool& isMp4);

// The GOP length of a `FrameRate` text: "25" gives 25, "30000/1001" the nearest whole number of the
// quotient (halves to even), 30. A text that is not a number, or a zero denominator, gives 0.
qint32 FrameRateToInt(const QString& rate);

// The key-frame interval of a preset: its FrameRateAsReal to the nearest whole number, halves to even.
int KeyFrameInterval(const TVideoRateTableRow& rate);

// The H.264 rate-control buffer in kbit: bitRate × 3.15 ÷ FrameRateAsReal to the nearest whole
// number, halves to even (1250 kbit/s at 25 frames/s gives 158).
qint64 H264BufferSize(qint64 bitRate, const TVideoRateTableRow& rate);

// The rotation filter, trim and extra options of `settings`, each followed by one blank; empty
// when there are none. A "Rotate" outside 0 to 5 is no rotation.
QString VideoFilterArgs(const JsonValue& settings);

// With "SeekInput" (a job's part of its source) the trim start goes before the input, followed by
// one blank: ffmpeg then seeks to the keyframe before it instead of decoding the whole source up to
// it, and still drops the frames before the start. Empty otherwise.
QString InputSeekArgs(const JsonValue& settings);

// Where the encoded file of `source` goes: its file name in `outputDir`, its extension replaced by
// ".mp4" or ".m2t" (kept in front of the new one with `keepExt`).
QString OutputFilePath(const QString& source, const QString& outputDir, bool keepExt, bool mp4,
                       const PlatformValues& platform = PlatformValues::current());
// The same with the container's `extension` (with its dot).
QString OutputFilePath(const QString& source, const QString& outputDir, bool keepExt,
                       const QString& extension, const PlatformValues& platform = PlatformValues::current());

// True when writing `output` would overwrite the file `source` itself: both exist and lead to the
// same file once links, "." and ".." are resolved. ffmpeg opens its output before it reads the
// input, so such a file must not be encoded.
bool OutputWouldReplaceSource(const QString& source, const QString& output);

// The volume argument of an encoding run, with its leading blank: raises the audio by -maxVolume dB
// (at most two decimals, "." as separator). A `maxVolume` of 0 means none and gives the empty text.
QString VolumeGainArgs(double maxVolume);

// The arguments of the measuring run for `source`: the volumedetect filter, output discarded.
QString VolumeDetectArgs(const QString& source, const PlatformValues& platform = PlatformValues::current());

// The arguments of the encoding run: `commandTemplate` (from BuildCommandTemplate or
// BuildStreamTemplate) with the source path, the volume argument of `maxVolume` and the output path
// filled in, and the source's stream arguments (StreamArgsFor) in place of "%streams%".
QString BuildFileCommand(const QString& commandTemplate, const QString& source, double maxVolume,
                         const QString& output, const QString& streams = QString());

// The whole command line of a pass as the runner starts it: the quoted program path, a blank and
// the arguments. Both the run and its dry run take their lines from here.
QString FullCommandLine(const QString& ffmpegPath, const QString& args);

// The ffmpeg program below `programDir` (the folder of the running program).
QString FfmpegProgramPath(const QString& programDir,
                          const PlatformValues& platform = PlatformValues::current());
