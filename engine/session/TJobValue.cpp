#include "engine/session/TJobValue.h"

#include <QFile>

namespace {

const QString SourceKey = QStringLiteral("Source");
const QString SourceBytesKey = QStringLiteral("SourceBytes");
const QString PresetKey = QStringLiteral("Preset");
const QString StartKey = QStringLiteral("Start");
const QString LengthKey = QStringLiteral("Length");
const QString StreamsKey = QStringLiteral("Streams");
const QString OutputKey = QStringLiteral("Output");
const QString AfterKey = QStringLiteral("After");
const QString MaxVolumeKey = QStringLiteral("MaxVolume");

void setText(JsonValue& object, const QString& key, const QString& text)
{
    if (!text.isEmpty())
        object.setMember(key, JsonValue::makeString(text));
}

// A member that must be a string when present.
bool readText(const JsonValue& object, const QString& key, QString* text, QString* error)
{
    const JsonValue value = object.member(key);
    if (value.isNone())
        return true;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a string").arg(key);
        return false;
    }
    *text = value.asString();
    return true;
}

} // namespace

const QStringList& TJobSpec::StreamKeys()
{
    static const QStringList keys{QStringLiteral("VideoCodec"),    QStringLiteral("Container"),
                                  QStringLiteral("AudioCodec"),    QStringLiteral("AudioBitRate"),
                                  QStringLiteral("AudioChannels"), QStringLiteral("AudioTracks"),
                                  QStringLiteral("Subtitles")};
    return keys;
}

TJobSpec TJobSpec::ForFile(const QString& file)
{
    TJobSpec params;
    params.Source = QFile::encodeName(file);
    return params;
}

QString TJobSpec::SourceText() const
{
    return QFile::decodeName(Source);
}

bool TJobSpec::SourceIsText() const
{
    return !Source.contains('\0') && QFile::encodeName(SourceText()) == Source;
}

JsonValue TJobSpec::ToJson() const
{
    JsonValue object = JsonValue::makeObject();
    if (SourceIsText())
        object.setMember(SourceKey, JsonValue::makeString(SourceText()));
    else
        object.setMember(SourceBytesKey, JsonValue::makeString(QString::fromLatin1(Source.toBase64())));
    setText(object, PresetKey, Preset);
    setText(object, StartKey, Range.Start);
    setText(object, LengthKey, Range.Length);
    if (!Streams.isNone())
        object.setMember(StreamsKey, Streams.deepCopy());
    setText(object, OutputKey, Output);
    if (!After.isEmpty()) {
        JsonValue after = JsonValue::makeArray();
        for (const TJobId id : After)
            after.append(JsonValue::makeInt(qint64(id)));
        object.setMember(AfterKey, after);
    }
    if (Facts && Facts->Measured)
        object.setMember(MaxVolumeKey, JsonValue::makeDouble(Facts->MaxVolume));
    return object;
}

std::optional<TJobSpec> TJobSpec::FromJson(const JsonValue& value, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<TJobSpec> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("a job is not an object"));
    TJobSpec params;
    QString source;
    QString bytes;
    if (!readText(value, SourceKey, &source, error) || !readText(value, SourceBytesKey, &bytes, error))
        return std::nullopt;
    if (source.isEmpty() == bytes.isEmpty())
        return fail(
            QStringLiteral("a job names its source by exactly one of \"Source\" and \"SourceBytes\""));
    if (!bytes.isEmpty()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(bytes.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.contains('\0'))
            return fail(QStringLiteral("\"SourceBytes\" is not a file name in base64"));
        params.Source = decoded.decoded;
    } else {
        if (source.contains(QChar(0)))
            return fail(QStringLiteral("\"Source\" holds a NUL character"));
        params.Source = QFile::encodeName(source);
    }
    if (!readText(value, PresetKey, &params.Preset, error) ||
        !readText(value, StartKey, &params.Range.Start, error) ||
        !readText(value, LengthKey, &params.Range.Length, error) ||
        !readText(value, OutputKey, &params.Output, error))
        return std::nullopt;
    if (const JsonValue streams = value.member(StreamsKey); !streams.isNone()) {
        if (!streams.isObject())
            return fail(QStringLiteral("\"Streams\" is not an object"));
        for (const QString& key : streams.memberNames()) {
            if (!StreamKeys().contains(key))
                return fail(
                    QStringLiteral("\"Streams\" holds \"%1\", which is no choice of streams").arg(key));
        }
        params.Streams = streams.deepCopy();
    }
    if (const JsonValue after = value.member(AfterKey); !after.isNone()) {
        if (!after.isArray())
            return fail(QStringLiteral("\"After\" is not an array"));
        for (qsizetype i = 0; i < after.size(); ++i) {
            const JsonValue id = after.item(i);
            if (!id.isInt() || id.asInt() <= 0)
                return fail(QStringLiteral("\"After\" holds something other than a job id"));
            params.After << TJobId(id.asInt());
        }
    }
    if (const JsonValue gain = value.member(MaxVolumeKey); !gain.isNone()) {
        if (!gain.isNumber())
            return fail(QStringLiteral("\"MaxVolume\" is not a number"));
        params.Facts = std::make_shared<TSourceFacts>();
        params.Facts->Measured = true;
        params.Facts->MaxVolume = gain.asDouble();
    }
    return params;
}
