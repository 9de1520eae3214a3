#include "engine/output/TProcessJournal.h"

#include "engine/output/TOutputClaim.h"
#include "platform/FileMoves.h"
#include "platform/FileReplace.h"
#include "platform/TLockedFile.h"
#include "platform/UserStateFolder.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <atomic>
#include <cerrno>

namespace {

const QString Suffix = QStringLiteral(".journal");
const QString MachineKey = QStringLiteral("Machine");
const QString PidKey = QStringLiteral("Pid");
const QString BootKey = QStringLiteral("Boot");
const QString ItemsKey = QStringLiteral("Items");
const QString OutputKey = QStringLiteral("Output");
const QString AsideKey = QStringLiteral("Aside");

// The host name as part of a file name: a home folder shared by several machines keeps them apart.
QString hostPart()
{
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'.')
            c = u'_';
    }
    return host.isEmpty() ? QStringLiteral("host") : host;
}

QString nextFileName(const QString& folder)
{
    static std::atomic<int> counter{0};
    return folder + u'/' + hostPart() + u'-' + QString::number(CurrentProcessId()) + u'-' +
           QString::number(++counter) + Suffix;
}

JsonValue journalText(const QList<JsonValue>& items)
{
    JsonValue list = JsonValue::makeArray();
    for (const JsonValue& item : items)
        list.append(item);
    JsonValue journal = JsonValue::makeObject();
    journal.setMember(MachineKey, JsonValue::makeString(CurrentMachineId()));
    journal.setMember(PidKey, JsonValue::makeInt(CurrentProcessId()));
    journal.setMember(BootKey, JsonValue::makeString(CurrentBootId()));
    journal.setMember(ItemsKey, list);
    return journal;
}

// Far beyond what the guards of one process fill, and short of what a start can afford to read.
constexpr qsizetype JournalReadLimit = 16 * 1024 * 1024;

// Copies of a journal that its process was still replacing when it ended.
void removeUnfinishedCopies(const QDir& dir, const QString& name)
{
    const QString prefix = name + QLatin1String(TemporaryCopyMark);
    for (const QString& copy : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(copy));
}

// Puts right what the entries of one ended process of this machine left.
void restoreJournal(const QString& path, QStringList& restored)
{
    TLockedFile lock; // another start may be at the same journal
    if (lock.Lock(path, TLockedFile::TOpen::Existing) != TLockedFile::TResult::Held)
        return;
    const JsonValue journal = JsonValue::parse(lock.Read(JournalReadLimit));
    if (!journal.isObject() || journal.member(MachineKey).asString() != CurrentMachineId() ||
        ProcessMayRun(journal.member(PidKey).asInt(), journal.member(BootKey).asString()))
        return; // another machine's, or its passes may still be going on
    QList<JsonValue> left;
    const JsonValue items = journal.member(ItemsKey);
    for (const JsonValue& item : items.isArray() ? items.items() : JsonValue::Items()) {
        const QString output = item.member(OutputKey).asString();
        if (output.isEmpty())
            continue;
        TOutputClaim claim;
        // Busy: the program that holds it now has put it right when it took it.
        if (claim.Claim(output) == TOutputClaim::TResult::Failed) {
            left.append(item);
            continue;
        }
        if (claim.PutBack())
            restored.append(output);
    }
    const QFileInfo info(path);
    if (left.isEmpty()) {
        lock.Release(true);
    } else {
        JsonValue rest = journalText(left);
        rest.setMember(PidKey, journal.member(PidKey));
        rest.setMember(BootKey, journal.member(BootKey));
        ReplaceFileContents(path, rest.toDbText(), nullptr); // kept as it was when this fails
    }
    removeUnfinishedCopies(info.absoluteDir(), info.fileName());
}

} // namespace

TProcessJournal::TProcessJournal(const QString& folder)
    : FFolder(folder.isEmpty() ? DefaultFolder() : folder), FFileName(nextFileName(FFolder))
{
}

TProcessJournal::~TProcessJournal()
{
    // Entries left now belong to guards that could not settle; they stay for the next start.
    if (FEntries.isEmpty())
        QFile::remove(FFileName);
}

QString TProcessJournal::DefaultFolder()
{
    return UserStateFolder();
}

bool TProcessJournal::Record(const QString& output, const QString& aside, QString* reason)
{
    FEntries.append({output, aside});
    if (Write(reason))
        return true;
    FEntries.removeLast();
    return false;
}

void TProcessJournal::Settled(const QString& output)
{
    if (FEntries.removeIf([&](const Entry& entry) { return entry.Output == output; }) == 0)
        return;
    if (FEntries.isEmpty())
        QFile::remove(FFileName);
    else
        Write(nullptr);
}

bool TProcessJournal::Write(QString* reason)
{
    if (!QDir().mkpath(FFolder)) {
        if (reason)
            *reason = qt_error_string(errno);
        return false;
    }
    QList<JsonValue> items;
    for (const Entry& entry : FEntries) {
        JsonValue item = JsonValue::makeObject();
        item.setMember(OutputKey, JsonValue::makeString(entry.Output));
        item.setMember(AsideKey, JsonValue::makeString(entry.Aside));
        items.append(item);
    }
    return ReplaceFileContents(FFileName, journalText(items).toDbText(), reason);
}

QStringList TProcessJournal::RestoreEnded(const QString& folder)
{
    QStringList restored;
    const QDir dir(folder.isEmpty() ? DefaultFolder() : folder);
    for (const QString& name : dir.entryList({u'*' + Suffix}, QDir::Files, QDir::Name))
        restoreJournal(dir.filePath(name), restored);
    return restored;
}
