/*
 * Converts long files in parts and joins the parts into one output. Add cuts each long file by its
 * plan, keeps that plan beside the parts and gives this program's share to the session as jobs;
 * JobFinished checks each ended part and counts the file's outstanding parts down; the last one
 * leads to Join or, after a failure, to the removal of the parts. FParts leads from a job's id to
 * its file and part, while FFiles owns the files those entries point to. Programs that share a
 * list meet through the parts folder, the plan in it and the claims on outputs.
 */
#include "engine/batch/TSplitRun.h"

#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/ffmpeg/TVideoPackets.h"
#include "engine/output/TOutputCheck.h"
#include "engine/output/TOutputClaim.h"
#include "engine/output/TQualityMeasure.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/TAudioCodecRow.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>

#include <cmath>
#include <filesystem>

namespace {

const QString PlanName = QStringLiteral("plan.json");
const QString ListName = QStringLiteral("parts.txt");
constexpr qint64 PlanReadLimit = 1 << 20;

// Gives empty bytes for a link and for a file that is missing or unreadable. Add takes that as a
// differing plan, since the text it compares with ends in a line feed and so is not empty.
QByteArray readBounded(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(PlanReadLimit);
}

// The folder of parts is the program's own when it is a real folder (never a link another user
// planted) or can be made.
bool ownFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink())
        return false;
    if (info.isDir())
        return true;
    // Anything else of that name, such as a plain file, makes the folder unusable.
    return !info.exists() && QDir().mkpath(folder);
}

// The output check of a whole file, of a source lasting `seconds`: its duration.
bool wholeBefore(const QString& output, double seconds)
{
    TOutputCheck check;
    check.Output = output;
    return check.Passes(seconds);
}

} // namespace

// One long file of which this program has parts. The entries of FParts hold plain pointers to it,
// so it must stay in FFiles for as long as a part of it can still end.
struct TSplitRun::TFile
{
    QByteArray SourceBytes; // as the session takes it
    QString Source;
    QString Output;
    QString Folder;
    QString Preset;
    TSplitPlan Plan;
    // One object for all the part jobs of the file, handed on by PartParams; RunJoin reads the
    // measured volume from it.
    std::shared_ptr<TSourceFacts> Facts = std::make_shared<TSourceFacts>();
    std::shared_ptr<const TEncodeRunSetup> Setup; // of the parts (the preset's, if any); null: the session's
    int Outstanding = 0;                          // this program's parts not ended yet
    // Empty as long as no part has failed; a later failure replaces the text of an earlier one.
    QString Failure;
};

TSplitRun::TSplitRun(TEncodeSession& session, double seconds, const TShard& shard, QObject* parent)
    : QObject(parent), FSession(session), FSeconds(seconds), FShard(shard)
{
    connect(&session, &TEncodeSession::JobFinished, this, &TSplitRun::JobFinished);
}

TSplitRun::~TSplitRun() = default;

QString TSplitRun::PartsFolderFor(const QString& output)
{
    // The output /out/film.mkv has its parts in /out/.film.mkv.parts. The name follows from the
    // output alone, so every program that plans the same output finds the same folder.
    const QFileInfo info(output);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".parts");
}

QString TSplitRun::PlanPathIn(const QString& partsFolder)
{
    return partsFolder + u'/' + PlanName;
}

QString TSplitRun::PartPath(const TFile& file, int part) const
{
    // Part 0 of film.mkv is part-0001.mkv: the names count from 1, and the output's suffix gives
    // each part the same container.
    return file.Folder + QStringLiteral("/part-%1.").arg(part + 1, 4, 10, QChar(u'0')) +
           QFileInfo(file.Output).suffix();
}

TJobSpec TSplitRun::PartParams(const TFile& file, int part) const
{
    TJobSpec params;
    params.Source = file.SourceBytes;
    params.Preset = file.Preset;
    const TSplitPlan::TPart& range = file.Plan.Parts.at(part);
    params.Range.Start = range.StartText();
    // The last part goes to the end, however the container rounds its duration.
    if (part + 1 < file.Plan.Parts.size())
        params.Range.Length = range.LengthText();
    params.Output = PartPath(file, part);
    params.Facts = file.Facts;
    return params;
}

QList<QByteArray> TSplitRun::Add(const QList<QByteArray>& files, const QString& preset, bool skipDone)
{
    QList<TJobSpec> asked;
    for (const QByteArray& name : files) {
        TJobSpec params;
        params.Source = name;
        params.Preset = preset;
        asked << params;
    }
    // The plans are read by the index of their file, so there must be one for each job asked, in
    // the same order.
    const QList<TEncodeSession::TJobPlan> plans = FSession.Plan(asked);
    QList<QByteArray> whole;
    QList<TJobSpec> partParams;
    QList<TPartJob> added;
    qsizetype partNumber = 0; // through the whole list, so that every program shares out the same
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TEncodeSession::TJobPlan& plan = plans.at(i);
        const std::optional<TSplitPlan> split =
            plan.Refusal.isEmpty() ? TSplitPlan::ForFile(plan.Source, FSeconds) : std::nullopt;
        if (!split || !split->IsSplit()) {
            // Whole files are shared out by their position in the list, parts by partNumber; the
            // two counts do not affect each other.
            if (FShard.Takes(i))
                whole << files.at(i);
            continue;
        }
        auto file = std::make_shared<TFile>();
        file->SourceBytes = files.at(i);
        file->Preset = preset;
        file->Source = plan.Source;
        file->Output = plan.Output;
        file->Folder = PartsFolderFor(plan.Output);
        file->Plan = *split;
        QList<int> own;
        // The number goes up for parts of other programs too, and before the file can be skipped
        // or fail below, so the shares do not depend on what this program finds on disk. With
        // files of 3 and 4 parts, shard 1 of 2 takes the numbers 1, 3 and 5: part 1 of the first
        // file, parts 0 and 2 of the second.
        for (int part = 0; part < split->Parts.size(); ++part)
            if (FShard.Takes(partNumber++))
                own << part;
        if (own.isEmpty())
            continue;
        // A parts folder that is still there means work on the file may be unfinished, so the
        // output counts as whole only without one, and then only if its frames and duration fit
        // the plan.
        if (skipDone && !QFileInfo::exists(file->Folder) && QFileInfo(file->Output).isFile()) {
            const std::optional<TVideoPackets> done = TVideoPackets::Read(file->Output);
            if (done &&
                FramesFit(*split, done->Times.size(), split->Frames, split->Duration,
                          int(split->Parts.size())) &&
                wholeBefore(file->Output, split->Duration)) {
                if (own.first() == 0) // told once, by the program that has the first part
                    emit FileSkipped(file->Source, file->Output);
                continue;
            }
        }
        if (!QDir().mkpath(QFileInfo(file->Output).path()) || !ownFolder(file->Folder)) {
            emit FileFailed(file->Source, file->Output,
                            FormatText(LoadResString(rsSplitFolderUnusable), {file->Folder}));
            continue;
        }
        // Programs agree on the parts by this text, compared byte for byte, so the same plan must
        // give the same text in each of them.
        const QByteArray planText = split->ToJson().toJsonText().toUtf8() + '\n';
        const QString planPath = PlanPathIn(file->Folder);
        if (readBounded(planPath) != planText) {
            // Parts beside another plan are of other bytes of the source: none is kept, except one
            // whose claim another program holds (it works on it now, from the same plan as this).
            for (int part = 0; part < split->Parts.size(); ++part) {
                TOutputClaim claim;
                if (claim.Claim(PartPath(*file, part)) == TOutputClaim::TResult::Claimed)
                    QFile::remove(PartPath(*file, part));
            }
            // The text appears under its name only at commit, so another program reads either the
            // old plan or the whole new one, not a half-written one.
            QSaveFile save(planPath);
            if (!save.open(QIODevice::WriteOnly) || save.write(planText) != planText.size() ||
                !save.commit()) {
                emit FileFailed(file->Source, file->Output,
                                FormatText(LoadResString(rsSplitFolderUnusable), {file->Folder}));
                continue;
            }
        }
        for (const int part : own) {
            partParams << PartParams(*file, part);
            // The plain pointer stays good because FFiles takes the shared file just below.
            added << TPartJob{file.get(), part, false};
        }
        file->Outstanding = int(own.size());
        FFiles << file;
    }
    // The ids must come back in the order of partParams, as id i is filed with added i. A job that
    // ended before this loop had filed it would be ignored by JobFinished, and its file would wait
    // for it for ever.
    const QList<TJobId> ids = FSession.AddJobs(partParams);
    for (qsizetype i = 0; i < ids.size(); ++i)
        FParts.insert(ids.at(i), added.at(i));
    return whole;
}

bool TSplitRun::IsPart(quint64 id) const
{
    // JobFinished takes the id out, so a slot that runs after it for the same job gets false here.
    return FParts.contains(id);
}

bool TSplitRun::PartIsWhole(const TFile& file, int part) const
{
    const QString path = PartPath(file, part);
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    const std::optional<TVideoPackets> packets = TVideoPackets::Read(path);
    // A file whose packets cannot be read counts as -1 frames, which FramesFit refuses at any
    // rate.
    qint64 frames = packets ? packets->Times.size() : -1;
    if (part == FMiscountPart)
        --frames;
    const TSplitPlan::TPart& range = file.Plan.Parts.at(part);
    return FramesFit(file.Plan, frames, range.Frames, range.Length, 1);
}

// Judges a count of frames in one of two ways. At the source's own rate it must equal the source's
// count exactly; at another rate it must be near the length times the output rate. A cut can round
// by a frame there, so callers allow 1 for a part and one for each part of a whole file.
bool TSplitRun::FramesFit(const TSplitPlan& plan, qint64 frames, qint64 sourceFrames, double seconds,
                          int slack) const
{
    if (frames < 0)
        return false;
    const double sourceRate = plan.Duration > 0 ? double(plan.Frames) / plan.Duration : 0;
    // Rates within 0.2 percent count as the same, since the source's rate is only worked out from
    // frames and duration: 24.99 against 25 differs by 0.01, and 0.05 is allowed.
    if (FOutputRate <= 0 || std::abs(sourceRate - FOutputRate) <= 0.002 * FOutputRate)
        return frames == sourceFrames;
    // A part of 60 seconds converted to 24 frames per second should have 1440 frames; with a slack
    // of 1, counts from 1439 to 1441 pass.
    return std::abs(double(frames) - seconds * FOutputRate) <= slack;
}

// Handles the end of one part: checks what it left, converts it once more if the frames are wrong,
// and otherwise counts it as ended. A part is checked even when the session skipped it, as a file
// from an earlier run may not fit the plan.
void TSplitRun::JobFinished(quint64 id, const TJobOutcome& outcome)
{
    const auto it = FParts.find(id);
    // The session also tells the ends of jobs that are not parts.
    if (it == FParts.end())
        return;
    // Copied, as erasing the entry makes the iterator invalid.
    const TPartJob job = *it;
    FParts.erase(it);
    TFile& file = *job.File;
    const QString partName = QString::number(job.Part + 1);
    // The first ended part whose settings are known lends them to the join, so that its audio and
    // quality check follow what the parts were converted with.
    if (const TEncodeJob* ended = FSession.Job(id); ended && ended->Settings && !file.Setup)
        file.Setup = ended->Settings;
    if (outcome.Code == TJobCode::done || outcome.Code == TJobCode::skipped) {
        if (!PartIsWhole(file, job.Part)) {
            QFile::remove(PartPath(file, job.Part));
            if (!job.Redone) {
                const QList<TJobId> again = FSession.AddJobs({PartParams(file, job.Part)});
                if (!again.isEmpty()) {
                    // The part has not ended yet, so Outstanding stays as it is. Redone makes a
                    // second wrong count fail the file instead of trying for ever.
                    FParts.insert(again.first(), TPartJob{&file, job.Part, true});
                    return;
                }
            }
            file.Failure = FormatText(LoadResString(rsSplitPartFrames), {partName});
        }
    } else if (outcome.Code != TJobCode::claimed) { // a claimed part is another program's
        file.Failure = FormatText(LoadResString(rsSplitPartFailed), {partName, outcome.ErrorText});
    }
    // A part claimed by another program counts as ended here too; whether it is really there is
    // for Join to find out.
    if (--file.Outstanding == 0)
        PartEnded(file);
}

void TSplitRun::PartEnded(TFile& file)
{
    if (file.Failure.isEmpty()) {
        Join(file);
        return;
    }
    // One failed part fails the file, so the parts that did succeed are given up as well.
    RemoveParts(file);
    emit FileFailed(file.Source, file.Output, file.Failure);
}

void TSplitRun::RemoveParts(const TFile& file) const
{
    bool all = true;
    for (int part = 0; part < file.Plan.Parts.size(); ++part) {
        TOutputClaim claim; // a part another program converts now stays
        if (claim.Claim(PartPath(file, part)) == TOutputClaim::TResult::Claimed)
            QFile::remove(PartPath(file, part));
        else
            all = false;
    }
    // The plan must stay while another program works on a part, or the next program to look would
    // find none and start the folder afresh.
    if (!all)
        return;
    QFile::remove(PlanPathIn(file.Folder));
    QFile::remove(file.Folder + u'/' + ListName);
    // Removes only an empty folder, so anything else lying in it is kept.
    QDir().rmdir(file.Folder);
}

// Each program comes here when its own parts have ended without a failure, so usually some parts
// of others are still missing. It then leaves the file with JoinLeft, and a program that comes
// later and finds every part whole does the join.
void TSplitRun::Join(TFile& file)
{
    TOutputClaim claim;
    QString reason;
    switch (claim.Claim(file.Output, &reason)) {
    case TOutputClaim::TResult::Busy:
        emit JoinLeft(file.Source);
        return;
    case TOutputClaim::TResult::Failed:
        emit FileFailed(file.Source, file.Output, reason);
        return;
    case TOutputClaim::TResult::Claimed:
        break;
    }
    // Every part is there, whole, and no program writes one: held until the parts are gone.
    const int count = int(file.Plan.Parts.size());
    std::vector<std::unique_ptr<TOutputClaim>> parts;
    for (int part = 0; part < count; ++part) {
        parts.push_back(std::make_unique<TOutputClaim>());
        // The folder is looked for on every turn, because a program that has joined the file in
        // the meantime removes it.
        if (!QFileInfo::exists(file.Folder) ||
            parts.back()->Claim(PartPath(file, part)) != TOutputClaim::TResult::Claimed ||
            !PartIsWhole(file, part)) {
            emit JoinLeft(file.Source);
            return;
        }
    }
    // Taken once all claims are held, so the time told is that of the join and not of the parts'
    // conversion.
    const QDateTime started = QDateTime::currentDateTime();
    const QFileInfo output(file.Output);
    // The join is written beside the output, so that the rename below stays on one file system.
    // The random piece keeps two joins apart, and the suffix tells ffmpeg which container to
    // write.
    const QString joined = output.path() + QStringLiteral("/.tavi-join-") +
                           QUuid::createUuid().toString(QUuid::Id128).left(12) + u'.' + output.suffix();
    // A join that fails leaves the parts in place and has not touched an earlier output, which
    // only the rename replaces.
    if (!RunJoin(file, joined, &reason)) {
        QFile::remove(joined);
        emit FileFailed(file.Source, file.Output, reason);
        return;
    }
    std::error_code error;
    // This rename replaces an existing output, which QFile::rename would refuse to do.
    std::filesystem::rename(QFile::encodeName(joined).toStdString(),
                            QFile::encodeName(file.Output).toStdString(), error);
    if (error) {
        QFile::remove(joined);
        emit FileFailed(file.Source, file.Output, QString::fromLocal8Bit(error.message()));
        return;
    }
    // The claims have to go first: RemoveParts claims each part anew and leaves those it cannot
    // get.
    parts.clear();
    RemoveParts(file);
    emit FileJoined(file.Source, file.Output, started);
}

bool TSplitRun::RunJoin(const TFile& file, const QString& into, QString* reason) const
{
    QByteArray list;
    // Bare file names are enough, as ffmpeg's concat reader looks for them in the folder of the
    // list.
    for (int part = 0; part < file.Plan.Parts.size(); ++part)
        list += "file '" + QFile::encodeName(QFileInfo(PartPath(file, part)).fileName()) + "'\n";
    QSaveFile listFile(file.Folder + u'/' + ListName);
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size() || !listFile.commit()) {
        *reason = FormatText(LoadResString(rsSplitFolderUnusable), {file.Folder});
        return false;
    }
    // No settings are known when none of this program's ended jobs had any; the session's own then
    // apply.
    const TEncodeRunSetup& setup = file.Setup ? *file.Setup : FSession.Setup();
    // Input 0 is the list of parts and gives the video, copied as it is; input 1 is the source and
    // gives the audio and the metadata. The question mark lets a source without audio pass.
    QStringList args{QStringLiteral("-nostdin"),
                     QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-f"),
                     QStringLiteral("concat"),
                     QStringLiteral("-i"),
                     file.Folder + u'/' + ListName,
                     QStringLiteral("-i"),
                     file.Source,
                     QStringLiteral("-map"),
                     QStringLiteral("0:v:0"),
                     QStringLiteral("-map"),
                     QStringLiteral("1:a:0?"),
                     QStringLiteral("-map_metadata"),
                     QStringLiteral("1"),
                     QStringLiteral("-c:v"),
                     QStringLiteral("copy")};
    // The audio is converted once over the whole source, so that nothing steps at a seam.
    const TAudioCodecRow* audio = setup.Streams.Audio;
    if (!audio || audio->IsNone()) {
        args << QStringLiteral("-an");
    } else if (audio->IsCopy()) {
        args << QStringLiteral("-c:a") << QStringLiteral("copy");
    } else {
        args << QStringLiteral("-c:a") << audio->Encoder;
        if (!setup.Streams.SourceChannels)
            args << QStringLiteral("-ac") << QStringLiteral("2");
        if (audio->TakesBitRate)
            args << QStringLiteral("-b:a") << QString::number(setup.Streams.AudioBitRate) + u'k';
        // Lifts the loudest point to 0 dB: a measured maximum of -3 gives volume=3dB. Only
        // converted audio can take a filter, so copied audio keeps its level.
        if (file.Facts->Measured && file.Facts->MaxVolume != 0)
            args << QStringLiteral("-af") << QStringLiteral("volume=%1dB").arg(-file.Facts->MaxVolume);
    }
    args << QStringLiteral("-y") << into;
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(FSession.FfmpegPath(), args);
    // Waits without a time limit, and this thread handles no events meanwhile. A program that did
    // not start ends up here as well.
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        *reason = FormatText(LoadResString(rsSplitJoinFailed),
                             {QString::fromLocal8Bit(ffmpeg.readAllStandardError()).trimmed()});
        return false;
    }
    // The output check of a whole file: its duration, and its frames counted against the source's.
    const std::optional<TVideoPackets> packets = TVideoPackets::Read(into);
    const qint64 frames = packets ? packets->Times.size() : -1;
    TOutputCheck check;
    check.Output = into;
    if (!FramesFit(file.Plan, frames, file.Plan.Frames, file.Plan.Duration, int(file.Plan.Parts.size())) ||
        !check.Passes(file.Plan.Duration)) {
        *reason = FormatText(LoadResString(rsSplitJoinedWrong),
                             {QString::number(frames), QString::number(file.Plan.Frames)});
        return false;
    }
    // Comes last, so that no time goes into comparing pictures of a file whose frames or duration
    // are wrong already.
    return QualityPasses(file, into, reason);
}

bool TSplitRun::QualityPasses(const TFile& file, const QString& joined, QString* reason) const
{
    const TQualityCheck& quality = (file.Setup ? *file.Setup : FSession.Setup()).Trim.Quality;
    // A floor asked for without saying how much to compare is judged on every frame.
    const TQualityMode mode =
        quality.Mode == TQualityMode::off && quality.MinSsim > 0 ? TQualityMode::full : quality.Mode;
    if (mode == TQualityMode::off)
        return true;
    TQualityMeasure measure(FSession.FfmpegPath(), file.Source, joined);
    measure.SetPixelFormat(quality.PixelFormat);
    const TQualityReading reading = measure.Measure(mode, file.Plan.Duration);
    // A comparison that could not be made fails the join, even when no floor is set.
    if (!reading.Measured) {
        *reason = reading.Error;
        return false;
    }
    // With a floor of 0 the reading only has to succeed. With a floor of 0.95, an average of
    // 0.9421 fails, and the text names the time of the worst frame.
    if (quality.MinSsim > 0 && reading.SsimAverage < quality.MinSsim) {
        *reason =
            FormatText(LoadResString(rsQualityBelowFloor), {QString::number(reading.SsimAverage, 'f', 4),
                                                            QString::number(quality.MinSsim, 'f', 4),
                                                            TQualityMeasure::TimeText(reading.SsimMinAt)});
        return false;
    }
    return true;
}
