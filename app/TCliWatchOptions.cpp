/*
 * Reads the watch folder options into Watch, the options record of TWatchFolders, and KeepDates.
 * Read checks the folders, then the name patterns, then the two intervals, and stops at the first
 * bad value; Watch may be partly filled by then, so it counts only after a true return. Without
 * --watch the folder list ends up empty, and Watching() tells so.
 */
#include "app/TCliWatchOptions.h"

#include "engine/batch/FileList.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

// A whole number of seconds, 0 or more, from option `name`; false with the reason in `error`.
bool readSeconds(const QCommandLineParser& parser, const QCommandLineOption& option, int* seconds,
                 QString* error)
{
    // An option not given leaves `seconds` untouched, so the default already in the record stays
    // in force.
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    // Fractions such as "1.5" and an empty value are refused, because toInt takes whole numbers
    // only.
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < 0) {
        *error =
            FormatText(LoadResString(rsCliSecondsInvalid), {parser.value(option), option.names().first()});
        return false;
    }
    *seconds = value;
    return true;
}

} // namespace

TCliWatchOptions::TCliWatchOptions(QCommandLineParser& parser)
    : FWatch(QStringLiteral("watch"), LoadResString(rsCliWatchOption), QStringLiteral("DIR")),
      FMatch(QStringLiteral("match"),
             FormatText(LoadResString(rsCliMatchOption), {DefaultPatterns().join(u',')}),
             QStringLiteral("PATTERNS")),
      FSettle(QStringLiteral("settle"), LoadResString(rsCliSettleOption), QStringLiteral("SECONDS")),
      FRescan(QStringLiteral("rescan"), LoadResString(rsCliRescanOption), QStringLiteral("SECONDS")),
      FKeepDates(QStringLiteral("keep-dates"), LoadResString(rsCliKeepDatesOption))
{
    parser.addOptions({FWatch, FMatch, FSettle, FRescan, FKeepDates});
}

QStringList TCliWatchOptions::DefaultPatterns()
{
    // "name|patterns|name|patterns...", patterns separated by ';'
    const QStringList parts = LoadResString(rsOpenFilter).split(u'|');
    QStringList patterns;
    // Patterns stand at the odd places: "Video|*.mp4;*.mkv|All|*.*" gives *.mp4 and *.mkv. The
    // catch-alls are dropped because they would match files of other types, and a pattern listed
    // under several names is kept once, at its first place.
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        for (const QString& pattern : parts.at(i).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed != QStringLiteral("*.*") && trimmed != QStringLiteral("*") &&
                !patterns.contains(trimmed))
                patterns << trimmed;
        }
    }
    return patterns;
}

bool TCliWatchOptions::Read(const QCommandLineParser& parser, bool subFolders, QString* error)
{
    KeepDates = parser.isSet(FKeepDates);
    Watch.Folders.clear();
    // The option may be given several times. Each folder must exist now; it is made absolute and
    // cleaned before the comparison, so "videos" and "./videos/" are watched once.
    for (const QString& folder : parser.values(FWatch)) {
        if (!QFileInfo(folder).isDir()) {
            *error = FormatText(LoadResString(rsCliWatchFolderMissing), {folder});
            return false;
        }
        const QString absolute = QDir::cleanPath(AbsoluteFileName(folder));
        if (!Watch.Folders.contains(absolute))
            Watch.Folders << absolute;
    }
    Watch.SubFolders = subFolders;
    Watch.Patterns = DefaultPatterns();
    // The patterns given replace the default ones instead of adding to them. "*.mp4, *.mkv" gives
    // two patterns without the space; "," gives none and is refused.
    if (parser.isSet(FMatch)) {
        Watch.Patterns.clear();
        for (const QString& pattern : parser.value(FMatch).split(u',', Qt::SkipEmptyParts)) {
            if (!pattern.trimmed().isEmpty())
                Watch.Patterns << pattern.trimmed();
        }
        if (Watch.Patterns.isEmpty()) {
            *error = LoadResString(rsCliWatchWithoutPatterns);
            return false;
        }
    }
    // The second interval is read only when the first was good, so `error` tells of the first bad
    // one.
    return readSeconds(parser, FSettle, &Watch.SettleSeconds, error) &&
           readSeconds(parser, FRescan, &Watch.RescanSeconds, error);
}
