/*
 * Resolves the stream settings of a record into table rows and flags, then judges the result. Read
 * reports no error itself: an unknown name leaves a null row beside the text as given, and a bad
 * track or subtitle text clears a validity flag. Problems turns these into messages for the user,
 * so it is called on a choice that Read has filled.
 */
#include "engine/settings/TStreamChoice.h"

#include "engine/settings/TAudioCodecRow.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QRegularExpression>

namespace {

// The fallback serves a missing key only; a key that holds blanks gives an empty text, which then
// matches no known choice.
QString textOr(const JsonValue& settings, const QString& key, const QString& fallback)
{
    return settings.hasMember(key) ? settings.member(key).asString().trimmed() : fallback;
}

QString unknownChoice(const QString& key, const QString& value)
{
    return FormatText(LoadResString(rsSettingUnknownChoice), {key, value});
}

} // namespace

// "VideoCodec" wins whenever the key is there, even if its text is empty. Without it the number
// under "VFormat" decides: 0 is H.264, any other number MPEG-2.
QString VideoCodecNameOf(const JsonValue& settings)
{
    const QString key = QStringLiteral("VideoCodec");
    if (settings.hasMember(key))
        return settings.member(key).asString().trimmed();
    return settings.member(QStringLiteral("VFormat")).asInt() == 0 ? QStringLiteral("h264")
                                                                   : QStringLiteral("mpeg2");
}

TStreamChoice TStreamChoice::Read(const JsonValue& settings)
{
    TStreamChoice choice;
    choice.VideoName = VideoCodecNameOf(settings);
    choice.Video = FindVideoEncoder(choice.VideoName);
    // Without a container key, the first one the encoder lists is used. For an unknown encoder
    // "mp4" stands in, so that the missing key does not add a second problem to that of the
    // encoder.
    choice.ContainerName = textOr(settings, QStringLiteral("Container"),
                                  choice.Video ? choice.Video->Containers.first() : QStringLiteral("mp4"));
    choice.Container = FindContainer(choice.ContainerName);
    choice.AudioName = textOr(settings, QStringLiteral("AudioCodec"), QStringLiteral("aac"));
    choice.Audio = FindAudioCodec(choice.AudioName);
    const QString rateKey = QStringLiteral("AudioBitRate");
    // Taken as stored, not clamped; Problems checks the range.
    choice.AudioBitRate =
        settings.hasMember(rateKey) ? settings.member(rateKey).asInt() : DefaultAudioBitRate;
    choice.SourceChannels =
        textOr(settings, QStringLiteral("AudioChannels"), QStringLiteral("stereo")) == u"source";

    // The text is kept as typed for the message, while the tests below use a lower-case copy, so
    // "First" and "ENG" are accepted.
    choice.TracksText = textOr(settings, QStringLiteral("AudioTracks"), QStringLiteral("first"));
    const QString tracks = choice.TracksText.toLower();
    if (tracks == u"first") {
        choice.Tracks = TTracks::first;
    } else if (tracks == u"all") {
        choice.Tracks = TTracks::all;
    } else {
        choice.Tracks = TTracks::languages;
        static const QRegularExpression code(QStringLiteral("^[a-z]{2,3}$"));
        // "eng, DE,eng" gives eng and de: parts are trimmed and duplicates dropped, in the order
        // given. split() keeps empty parts, so "eng,,de" or an empty text fails the pattern and
        // makes the choice invalid.
        for (const QString& part : tracks.split(u',')) {
            const QString language = part.trimmed();
            if (!code.match(language).hasMatch())
                choice.TracksValid = false;
            else if (!choice.Languages.contains(language))
                choice.Languages << language;
        }
    }
    choice.SubtitlesText = textOr(settings, QStringLiteral("Subtitles"), QStringLiteral("none"));
    choice.CopySubtitles = choice.SubtitlesText == u"copy";
    // Unlike the track text, this one is case-sensitive: "Copy" is invalid.
    choice.SubtitlesValid = choice.CopySubtitles || choice.SubtitlesText == u"none";
    return choice;
}

bool TStreamChoice::IsClassic() const
{
    // The rows may be null after Read, and the names below are read through them.
    if (!Video || !Container || !Audio)
        return false;
    const bool classicVideo = (Video->Name == u"h264" && Container->Name == u"mp4") ||
                              (Video->Name == u"mpeg2" && Container->Name == u"ts");
    // The audio, track and subtitle values required here are the ones Read falls back on, so a
    // record without those keys passes this part.
    return classicVideo && Audio->Name == u"aac" && AudioBitRate == DefaultAudioBitRate && !SourceChannels &&
           Tracks == TTracks::first && !CopySubtitles;
}

QStringList TStreamChoice::Problems() const
{
    QStringList problems;
    if (!Video)
        problems << unknownChoice(QStringLiteral("VideoCodec"), VideoName);
    if (!Container)
        problems << unknownChoice(QStringLiteral("Container"), ContainerName);
    if (!Audio)
        problems << unknownChoice(QStringLiteral("AudioCodec"), AudioName);
    if (!TracksValid)
        problems << unknownChoice(QStringLiteral("AudioTracks"), TracksText);
    if (!SubtitlesValid)
        problems << unknownChoice(QStringLiteral("Subtitles"), SubtitlesText);
    // Pairs are judged only when both rows are known; an unknown name has already been reported
    // above.
    if (Video && Container && !Video->Takes(Container->Name))
        problems << FormatText(LoadResString(rsCannotGoInto), {Video->Caption, Container->Caption});
    // Copy and none have an empty Codec and so pass with every container. FLAC into MP4 is
    // reported, since "flac" is not in that row's list.
    if (Audio && Container && !Audio->Codec.isEmpty() && !Container->AudioCodecs.contains(Audio->Codec))
        problems << FormatText(LoadResString(rsCannotGoInto), {Audio->Caption, Container->Caption});
    // Both limits are allowed: 8 and 1024 pass, 7 and 1025 are reported. FLAC, copy and none take
    // no bit rate, so a stray value there does no harm.
    if (Audio && Audio->TakesBitRate && (AudioBitRate < MinAudioBitRate || AudioBitRate > MaxAudioBitRate))
        problems << FormatText(LoadResString(rsSettingAudioBitRate),
                               {QString::number(AudioBitRate), QString::number(MinAudioBitRate),
                                QString::number(MaxAudioBitRate)});
    return problems;
}
