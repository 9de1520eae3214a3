/*
 * Holds the fixed table of audio choices and looks its rows up by name. The table lives until the
 * program ends, so a row pointer from FindAudioCodec stays valid and can be kept, as TStreamChoice
 * does.
 */
#include "engine/settings/TAudioCodecRow.h"

#include <QStringList>

#include <array>

namespace {

std::array<TAudioCodecRow, 6> makeTable()
{
    return {{
        {QStringLiteral("aac"), QStringLiteral("AAC"), QStringLiteral("aac"), QStringLiteral("aac"), true},
        {QStringLiteral("opus"), QStringLiteral("Opus"), QStringLiteral("libopus"), QStringLiteral("opus"),
         true},
        {QStringLiteral("ac3"), QStringLiteral("AC-3"), QStringLiteral("ac3"), QStringLiteral("ac3"), true},
        {QStringLiteral("flac"), QStringLiteral("FLAC"), QStringLiteral("flac"), QStringLiteral("flac"),
         false},
        {QStringLiteral("copy"), QStringLiteral("Copy"), QString(), QString(), false},
        {QStringLiteral("none"), QStringLiteral("None"), QString(), QString(), false},
    }};
}

} // namespace

std::span<const TAudioCodecRow> AudioCodecTable()
{
    // Built once, on the first call; later calls return a view of the same rows.
    static const std::array<TAudioCodecRow, 6> table = makeTable();
    return table;
}

const TAudioCodecRow* FindAudioCodec(const QString& name)
{
    for (const TAudioCodecRow& row : AudioCodecTable()) {
        // The match is exact and case-sensitive: "aac" finds a row, "AAC" gives nullptr.
        if (row.Name == name)
            return &row;
    }
    return nullptr;
}

QString AudioCodecNames(const QString& separator)
{
    QStringList names;
    // Names come in table order: with ", " the text starts "aac, opus, ac3".
    for (const TAudioCodecRow& row : AudioCodecTable())
        names << row.Name;
    return names.join(separator);
}
