#pragma once

#include "engine/batch/TShard.h"
#include "engine/ffmpeg/TSplitPlan.h"
#include "engine/session/TJobValue.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TEncodeSession;
struct TJobOutcome;

// A run that converts each long file of a list as parts (TSplitPlan), shared out among the
// programs that convert the list between them, and joins a file's parts into its output once they
// are all there. Every part is a job of the session with its time range and its own output in a
// hidden folder beside the file's output, so its claim keeps two programs from converting it at
// once; the join takes the output's claim, so exactly one program joins. A file too short to split
// is converted whole, by the program whose share of the list holds it.
class TSplitRun final : public QObject
{
    Q_OBJECT

public:
    TSplitRun(TEncodeSession& session, double seconds, const TShard& shard, QObject* parent = nullptr);
    ~TSplitRun() override;

    // Plans every file of the whole list `files` (names as the file system's bytes) and adds to the
    // session the parts this program takes of the long files. Returns the files it takes whole (too
    // short, or not readable as video: the session tells why). With `skipDone`, a long file whose
    // output is whole already is left alone.
    QList<QByteArray> Add(const QList<QByteArray>& files, const QString& preset, bool skipDone);
    // Parts of this program still to end.
    int PartsLeft() const { return int(FParts.size()); }

    // Whether job `id` is a part of a long file (its end is told by this class, not as a file's).
    bool IsPart(quint64 id) const;

    // The folder of the parts of `output`, and the plan file in it.
    static QString PartsFolderFor(const QString& output);
    static QString PlanPathIn(const QString& partsFolder);

    // The frame rate the settings convert to; 0: the source's (its video copied). A part of a
    // source of another rate holds its range's length at this rate, give or take a frame.
    void SetOutputRate(double framesPerSecond) { FOutputRate = framesPerSecond; }

    // A test hook: the frames a part is counted to have are taken as one fewer, so that it is
    // redone and then fails the file.
    void SetMiscountPart(int part) { FMiscountPart = part; }

signals:
    // The parts were joined into `output`, from `started` on: the file is done.
    void FileJoined(const QString& source, const QString& output, const QDateTime& started);
    // The file could not be converted; its earlier output, if any, is as it was.
    void FileFailed(const QString& source, const QString& output, const QString& reason);
    // This program's parts of `source` are done; another program ends the others or joins.
    void JoinLeft(const QString& source);
    // An earlier run left the file's output whole.
    void FileSkipped(const QString& source, const QString& output);

private:
    struct TFile;
    struct TPartJob
    {
        TFile* File = nullptr;
        int Part = 0; // from 0
        bool Redone = false;
    };

    void JobFinished(quint64 id, const TJobOutcome& outcome);
    void PartEnded(TFile& file);
    bool PartIsWhole(const TFile& file, int part) const;
    bool FramesFit(const TSplitPlan& plan, qint64 frames, qint64 sourceFrames, double seconds,
                   int slack) const;
    void Join(TFile& file);
    // Removes the parts of `file` that no other program works on, and their folder once empty.
    void RemoveParts(const TFile& file) const;
    bool RunJoin(const TFile& file, const QString& into, QString* reason) const;
    bool QualityPasses(const TFile& file, const QString& joined, QString* reason) const;
    TJobSpec PartParams(const TFile& file, int part) const;
    QString PartPath(const TFile& file, int part) const;

    TEncodeSession& FSession;
    double FSeconds;
    TShard FShard;
    QList<std::shared_ptr<TFile>> FFiles;
    QHash<quint64, TPartJob> FParts;
    int FMiscountPart = -1;
    double FOutputRate = 0;
};
