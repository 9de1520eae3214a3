/*
 * Reads lists of file names as raw bytes, and turns names into absolute paths or printable text.
 * The reader gathers names in a local list and hands them over only once the device has ended, so
 * a refusal halfway adds nothing to the caller's list. The byte form of the path function goes
 * through the text form wherever a name survives that trip.
 */
#include "engine/batch/FileList.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

bool ReadFileList(QIODevice& device, bool nul, const QString& listName, QList<QByteArray>* names,
                  QString* error)
{
    const char separator = nul ? '\0' : '\n';
    QList<QByteArray> read;
    QByteArray line;
    // Separators after empty names count too, so the number in a message matches the line in the
    // list.
    qint64 lineNumber = 1;
    qint64 total = 0;
    const auto refuse = [&](const QString& text) {
        *error = text;
        return false;
    };
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(chunk.data(), chunk.size());
        if (got < 0)
            return refuse(
                FormatText(LoadResString(rsCliFilesFromUnreadable), {listName, device.errorString()}));
        if (got == 0)
            break;
        total += got;
        if (total > MaxListBytes)
            return refuse(FormatText(LoadResString(rsCliFileListTooBig),
                                     {listName, QString::number(MaxListBytes >> 20)}));
        for (const char byte : QByteArrayView(chunk.constData(), got)) {
            if (byte == separator) {
                if (!line.isEmpty())
                    read << line;
                line.clear();
                ++lineNumber;
                continue;
            }
            // Reached only when names end in line feeds; with `nul` the test above has already
            // taken this byte.
            if (byte == '\0')
                return refuse(
                    FormatText(LoadResString(rsCliFileListNul), {QString::number(lineNumber), listName}));
            // Tested before the byte is added: a name of exactly 4096 bytes passes, and one byte
            // more refuses the list.
            if (line.size() >= MaxListNameBytes)
                return refuse(
                    FormatText(LoadResString(rsCliFileListLineTooLong),
                               {QString::number(lineNumber), listName, QString::number(MaxListNameBytes)}));
            line += byte;
        }
    }
    // The last name may lack a separator after it.
    if (!line.isEmpty())
        read << line;
    *names += read;
    return true;
}

QString AbsoluteFileName(const QString& name)
{
    return QFileInfo(name).absoluteFilePath();
}

QByteArray AbsoluteFileName(const QByteArray& name)
{
    // Decoding may lose bytes that are no text, so the text route is taken only when encoding
    // gives back the same name.
    if (const QString text = QFile::decodeName(name); QFile::encodeName(text) == name)
        return QFile::encodeName(AbsoluteFileName(text));
    if (name.startsWith('/'))
        return name;
    return QFile::encodeName(QDir::currentPath()) + '/' + name;
}

QString VisibleFileName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (c == u'\n' || c == u'\t' || (code >= 0x20 && code != 0x7f && !(code >= 0x80 && code < 0xa0))) {
            shown += c;
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else {
            // Two digits are enough: only codes below 0x20 and from 0x7f to 0x9f get here.
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        }
    }
    return shown;
}
