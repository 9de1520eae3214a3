/*
 * Turns the options for streams, container and quality into a JSON object of settings members that
 * override the settings for one run. The constructor registers the options, with choices taken
 * from the encoder, container and codec tables; Read checks each given value against the same
 * tables or against a range. Members gather in a local object that reaches Overrides only at the
 * end, so a refused value leaves Overrides as it was.
 */
#include "app/TCliStreamOptions.h"

#include "engine/settings/TAudioCodecRow.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TRateMode.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// For options whose values come from a table: the choices fill the place in the help text and, in
// capitals, serve as the value's name.
QCommandLineOption choiceOption(const char* name, ResStringId help, const QString& choices)
{
    return QCommandLineOption(QString::fromLatin1(name), FormatText(LoadResString(help), {choices}),
                              choices.toUpper().replace(u',', u'|'));
}

QCommandLineOption valueOption(const char* name, ResStringId help, const char* valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), LoadResString(help), QString::fromLatin1(valueName));
}

// Names the option by its first name with the dashes put back, and repeats the value beside what
// would have been accepted.
QString badChoice(const QCommandLineOption& option, const QString& value, const QString& choices)
{
    return FormatText(LoadResString(rsCliBadChoice),
                      {QStringLiteral("--") + option.names().first(), value, choices});
}

// The largest quality number any encoder takes; each is held to its own scale when it encodes.
constexpr int MaxAnyQuality = 63;

} // namespace

// The names are read from the tables here, so a row added to a table shows in the help without a
// change to this class. The error messages in Read list the same names, separated by commas.
TCliStreamOptions::TCliStreamOptions(QCommandLineParser& parser)
    : FVideoCodec(choiceOption("video-codec", rsCliVideoCodecOption, VideoEncoderNames(QStringLiteral("|")))),
      FContainer(choiceOption("container", rsCliContainerOption, ContainerNames(QStringLiteral("|")))),
      FAudioCodec(choiceOption("audio-codec", rsCliAudioCodecOption, AudioCodecNames(QStringLiteral("|")))),
      FAudioBitRate(valueOption("audio-bitrate", rsCliAudioBitrateOption, "K")),
      FAudioTracks(valueOption("audio-tracks", rsCliAudioTracksOption, "first|all|LANG[,LANG...]")),
      FSubtitles(valueOption("subtitles", rsCliSubtitlesOption, "none|copy")),
      FQuality(valueOption("quality", rsCliQualityOption, "N")),
      FListEncoders(QStringLiteral("list-encoders"), LoadResString(rsCliListEncodersOption))
{
    parser.addOptions({FVideoCodec, FContainer, FAudioCodec, FAudioBitRate, FAudioTracks, FSubtitles,
                       FQuality, FListEncoders});
}

bool TCliStreamOptions::Read(const QCommandLineParser& parser, QString* error)
{
    // Set before any check, so it is known even when another option's value is refused.
    ListEncoders = parser.isSet(FListEncoders);
    JsonValue overrides = JsonValue::makeObject();
    bool any = false;
    // Members go in through this one helper, so that `any` cannot be forgotten when an option is
    // added.
    auto set = [&](const QString& key, const JsonValue& value) {
        overrides.setMember(key, value);
        any = true;
    };
    if (parser.isSet(FVideoCodec)) {
        const QString value = parser.value(FVideoCodec);
        if (!FindVideoEncoder(value)) {
            *error = badChoice(FVideoCodec, value, VideoEncoderNames(QStringLiteral(", ")));
            return false;
        }
        set(QStringLiteral("VideoCodec"), JsonValue::makeString(value));
    }
    if (parser.isSet(FContainer)) {
        const QString value = parser.value(FContainer);
        if (!FindContainer(value)) {
            *error = badChoice(FContainer, value, ContainerNames(QStringLiteral(", ")));
            return false;
        }
        set(QStringLiteral("Container"), JsonValue::makeString(value));
    }
    if (parser.isSet(FAudioCodec)) {
        const QString value = parser.value(FAudioCodec);
        if (!FindAudioCodec(value)) {
            *error = badChoice(FAudioCodec, value, AudioCodecNames(QStringLiteral(", ")));
            return false;
        }
        set(QStringLiteral("AudioCodec"), JsonValue::makeString(value));
    }
    if (parser.isSet(FAudioBitRate)) {
        bool ok = false;
        // toInt takes whole numbers only: "128k", "128.5" and an empty value all clear `ok` and
        // are refused.
        const int rate = parser.value(FAudioBitRate).toInt(&ok);
        if (!ok || rate < MinAudioBitRate || rate > MaxAudioBitRate) {
            *error = badChoice(FAudioBitRate, parser.value(FAudioBitRate),
                               QStringLiteral("%1-%2").arg(MinAudioBitRate).arg(MaxAudioBitRate));
            return false;
        }
        set(QStringLiteral("AudioBitRate"), JsonValue::makeInt(rate));
    }
    if (parser.isSet(FAudioTracks)) {
        // Case and outer spaces do not matter: " Eng,DEU " is stored as "eng,deu". A space after a
        // comma is refused, and so is "first,eng", since a list holds only codes of two or three
        // letters.
        const QString value = parser.value(FAudioTracks).trimmed().toLower();
        static const QRegularExpression tracks(QStringLiteral("^(first|all|[a-z]{2,3}(,[a-z]{2,3})*)$"));
        // The message shows the value as it was typed, and the option's value name doubles as the
        // description of what is allowed.
        if (!tracks.match(value).hasMatch()) {
            *error = badChoice(FAudioTracks, parser.value(FAudioTracks), FAudioTracks.valueName());
            return false;
        }
        set(QStringLiteral("AudioTracks"), JsonValue::makeString(value));
    }
    if (parser.isSet(FSubtitles)) {
        const QString value = parser.value(FSubtitles);
        if (value != u"none" && value != u"copy") {
            *error = badChoice(FSubtitles, value, QStringLiteral("none, copy"));
            return false;
        }
        set(QStringLiteral("Subtitles"), JsonValue::makeString(value));
    }
    // Sets two members: a quality number goes with the constant quality mode, so that mode is
    // chosen along with it, whatever mode the settings name. "--quality 23" stores that mode and
    // 23; 64 is refused here.
    if (parser.isSet(FQuality)) {
        bool ok = false;
        const int quality = parser.value(FQuality).toInt(&ok);
        if (!ok || quality < 0 || quality > MaxAnyQuality) {
            *error = badChoice(FQuality, parser.value(FQuality), QStringLiteral("0-%1").arg(MaxAnyQuality));
            return false;
        }
        set(QStringLiteral("RateMode"), JsonValue::makeInt(int(TRateMode::constantQuality)));
        set(QStringLiteral("Quality"), JsonValue::makeInt(quality));
    }
    // With nothing given the result is a none value, not an empty object, so a caller can tell
    // that there is nothing to override.
    Overrides = any ? overrides : JsonValue();
    return true;
}
