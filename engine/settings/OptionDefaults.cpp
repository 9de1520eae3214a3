/*
 * Completes a settings object in place, writing a default only where its key is absent, so a
 * second call changes nothing. The order matters for the bit rate, whose default depends on the
 * format already in the object by then.
 */
#include "engine/settings/OptionDefaults.h"

#include "engine/settings/TVideoRateTableRow.h"
#include "engine/settings/TVideoSizeTableRow.h"

namespace {

void fill(JsonValue& settings, const QString& key, const JsonValue& value)
{
    // Presence is tested, not content: a stored 0, false or empty string stays.
    if (!settings.hasMember(key))
        settings.setMember(key, value);
}

} // namespace

void FillOptionDefaults(JsonValue& settings)
{
    const TVideoSizeTableRow& size = VideoSizeTable[DefaultVideoSizeRow];
    fill(settings, QStringLiteral("AspectRatio"), JsonValue::makeString(QStringLiteral("16:9")));
    fill(settings, QStringLiteral("VFormat"), JsonValue::makeInt(0));
    // The bit rate follows the format just settled, never the stored resolution.
    const bool h264 = settings.member(QStringLiteral("VFormat")).asInt() == 0;
    // A stored VFormat of 1 without a BitRate takes bitRateMP2 of the default size row, even when
    // the record names another resolution.
    fill(settings, QStringLiteral("BitRate"), JsonValue::makeInt(h264 ? size.BitRateH264 : size.bitRateMP2));
    fill(settings, QStringLiteral("Resolution"), JsonValue::makeString(size.text));
    fill(settings, QStringLiteral("FrameRate"),
         JsonValue::makeString(VideoRateTable[DefaultVideoRateRow].text));
    fill(settings, QStringLiteral("KeepExt"), JsonValue::makeBool(false));
    fill(settings, QStringLiteral("Rotate"), JsonValue::makeInt(0));
    fill(settings, QStringLiteral("Start"), JsonValue::makeString(QString()));
    fill(settings, QStringLiteral("Duration"), JsonValue::makeString(QString()));
    fill(settings, QStringLiteral("Filters"), JsonValue::makeString(QString()));
}
