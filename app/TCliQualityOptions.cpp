/*
 * Checks the three quality options and writes those given into the caller's overrides as settings
 * members. An option not given adds nothing, so the setting it stands for is not overridden. Read
 * handles them one after another and stops at the first bad value; members set before it stay in
 * the overrides, which are therefore complete only when Read returns true.
 */
#include "app/TCliQualityOptions.h"

#include "engine/settings/QualitySettings.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QCommandLineParser>

#include <cmath>

namespace {

// The place in this array is the number stored as QualityCheck ("sampled" is 1), so the order must
// match the one the settings use.
const QString ModeNames[] = {QStringLiteral("off"), QStringLiteral("sampled"), QStringLiteral("full")};

QString badValue(const QCommandLineOption& option, const QString& value, const QString& allowed)
{
    return FormatText(LoadResString(rsCliBadChoice),
                      {QStringLiteral("--") + option.names().first(), value, allowed});
}

} // namespace

TCliQualityOptions::TCliQualityOptions(QCommandLineParser& parser)
    : FQualityCheck(QStringLiteral("quality-check"), LoadResString(rsCliQualityCheckOption),
                    QStringLiteral("off|sampled|full")),
      FMinSsim(QStringLiteral("min-ssim"), LoadResString(rsCliMinSsimOption), QStringLiteral("X")),
      FTargetSsim(QStringLiteral("target-ssim"), LoadResString(rsCliTargetSsimOption), QStringLiteral("X"))
{
    parser.addOptions({FQualityCheck, FMinSsim, FTargetSsim});
}

bool TCliQualityOptions::Read(const QCommandLineParser& parser, JsonValue& overrides, QString* error) const
{
    // Makes the object only when the first member is set, so that overrides holding none stay none
    // when no option is given.
    auto set = [&overrides](const QString& key, const JsonValue& value) {
        if (overrides.isNone())
            overrides = JsonValue::makeObject();
        overrides.setMember(key, value);
    };
    if (parser.isSet(FQualityCheck)) {
        const QString value = parser.value(FQualityCheck);
        // The comparison is exact: "Full" is refused.
        const auto* found = std::find(std::begin(ModeNames), std::end(ModeNames), value);
        if (found == std::end(ModeNames)) {
            *error = badValue(FQualityCheck, value, QStringLiteral("off, sampled, full"));
            return false;
        }
        set(QStringLiteral("QualityCheck"), JsonValue::makeInt(found - std::begin(ModeNames)));
    }
    if (parser.isSet(FMinSsim)) {
        bool ok = false;
        const double floor = parser.value(FMinSsim).toDouble(&ok);
        if (!ok || !std::isfinite(floor) || floor < 0 || floor > 1) {
            *error = badValue(FMinSsim, parser.value(FMinSsim), QStringLiteral("0-1"));
            return false;
        }
        set(QStringLiteral("MinSsim"), JsonValue::makeDouble(floor));
    }
    if (parser.isSet(FTargetSsim)) {
        bool ok = false;
        const double target = parser.value(FTargetSsim).toDouble(&ok);
        // Unlike the minimum above, a target must lie strictly between the ends: 0.95 passes, 0
        // and 1 do not.
        if (!ok || !std::isfinite(target) || target <= 0 || target >= 1) {
            *error = badValue(FTargetSsim, parser.value(FTargetSsim), QStringLiteral("0-1"));
            return false;
        }
        set(QStringLiteral("TargetSsim"), JsonValue::makeDouble(target));
    }
    return true;
}
