#include "engine/settings/SettingsCheck.h"

#include "engine/settings/QualitySettings.h"
#include "engine/settings/TAudioCodecRow.h"
#include "engine/settings/TStreamChoice.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/settings/TVideoSizeTableRow.h"
#include "engine/text/ClockText.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The bit rate as the command builder reads it (JsonValue::asInt), or -1 when the value is no
// number: text that is no whole decimal number, a flag, an array, an object, or a double too
// large for an integer.
qint64 bitRateOf(const JsonValue& value)
{
    if (value.isInt())
        return value.asInt();
    if (value.isDouble()) {
        const double rate = value.asDouble();
        return std::isfinite(rate) && std::abs(rate) < 1e15 ? value.asInt() : -1;
    }
    if (value.isString()) {
        bool ok = false;
        value.asString().toLongLong(&ok, 10);
        return ok ? value.asInt() : -1;
    }
    return -1;
}

// The frame size ffmpeg is given (the part before the first blank, as the builder cuts it) is a
// preset's name or a pixel size.
bool knownSize(const QString& resolution)
{
    const QString size = resolution.section(u' ', 0, 0).toLower();
    for (const TVideoSizeTableRow& row : VideoSizeTable) {
        if (size == row.text.toLower())
            return true;
    }
    static const QRegularExpression pixels(QStringLiteral("^[1-9]\\d{0,4}x[1-9]\\d{0,4}$"));
    return pixels.match(size).hasMatch();
}

// The builder trims blanks and control characters at both ends.
QString timeText(const JsonValue& settings, const QString& key)
{
    return settings.member(key).asString().trimmed();
}

// ffmpeg takes the last encoder named for a stream, and the program names its own after the extra
// options: one typed there would silently lose.
bool setsVideoEncoder(const QString& filters)
{
    static const QRegularExpression option(
        QStringLiteral("(^|\\s)-(c|codec)(:v|:V)(:\\S*)?(\\s|$)|(^|\\s)-vcodec(\\s|$)"));
    return option.match(filters).hasMatch();
}

QStringList choiceProblems(const JsonValue& settings)
{
    const TStreamChoice choice = TStreamChoice::Read(settings);
    QStringList problems = choice.Problems();
    if (choice.Video && choice.Video->IsCopy() && settings.member(QStringLiteral("Rotate")).asInt() > 0)
        problems << FormatText(LoadResString(rsSettingsConflict),
                               {LoadResString(rsRotationSetting), choice.Video->Caption});
    if (choice.Audio && (choice.Audio->IsCopy() || choice.Audio->IsNone()) &&
        settings.member(QStringLiteral("NormalizeAudio")).asBool())
        problems << FormatText(LoadResString(rsSettingsConflict),
                               {LoadResString(rsNormalizeSetting), choice.Audio->Caption});
    return problems;
}

} // namespace

QStringList SettingsProblems(const JsonValue& settings)
{
    QStringList problems;
    const JsonValue bitRate = settings.member(QStringLiteral("BitRate"));
    const qint64 rate = bitRateOf(bitRate);
    if (rate < 1 || rate > MaxVideoBitRate) {
        // A double's JSON text shows every digit of its value.
        const QString shown =
            bitRate.isDouble() ? QString::number(bitRate.asDouble(), 'g', 15) : bitRate.asString();
        problems << FormatText(LoadResString(rsSettingBitRate), {shown, QString::number(MaxVideoBitRate)});
    }
    const QString resolution = settings.member(QStringLiteral("Resolution")).asString();
    if (!knownSize(resolution))
        problems << FormatText(LoadResString(rsSettingResolution), {resolution});

    bool ok = false;
    const QString start = timeText(settings, QStringLiteral("Start"));
    if (!start.isEmpty() && ReadFfmpegTime(start, &ok) < 0 && ok)
        problems << FormatText(LoadResString(rsSettingStartNegative), {start});
    const QString length = timeText(settings, QStringLiteral("Duration"));
    if (!length.isEmpty() && ReadFfmpegTime(length, &ok) <= 0 && ok)
        problems << FormatText(LoadResString(rsSettingLengthNotPositive), {length});
    problems << QualitySettingsProblems(settings);
    if (const QString filters = timeText(settings, QStringLiteral("Filters")); setsVideoEncoder(filters))
        problems << FormatText(LoadResString(rsFiltersSetEncoder), {filters});
    problems << choiceProblems(settings);
    return problems;
}

QString TrimStartProblem(const QString& startText, double startSeconds, double sourceSeconds)
{
    if (sourceSeconds <= 0 || startSeconds < sourceSeconds)
        return {};
    return FormatText(LoadResString(rsSettingStartBeyondSource),
                      {startText, QString::number(sourceSeconds, 'f', 2)});
}
