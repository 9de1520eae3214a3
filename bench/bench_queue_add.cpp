// Adding 1,000, 10,000 and 100,000 files at once to the encode queue window (offscreen, with its
// grid, row commands, kept queue and progress line): the time from the call until the window has
// taken them in, for each (median of several runs, each into a new window), and the ratio of the
// 100,000 time to the 10,000 one, in two cases: every job fails at once (ffmpeg cannot be started,
// so each file ends as soon as it is taken), and the files wait (the first one's pass goes on
// meanwhile). Then the time one progress text costs the window with 100,000 rows, while a real
// ffmpeg converts the first of them.
// Aims: the ratio at most 12 (the cost grows with the length, not its square), 100,000 files in at
// most 1 s, one progress text at most 0.1 ms.
//
// Run it with bench/run.sh bench_queue_add (offscreen; ffmpeg on the search path).

#include "app/TFormEncoder.h"
#include "engine/ffmpeg/TffmpegEncoder.h"
#include "engine/session/TEncodeSession.h"
#include "engine/settings/SettingsStore.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's settings store in `folder`, its output folder there too; ffmpeg slowed to real time.
void OpenStore(TDbFile& store, const QString& folder)
{
    ConfigureSettingsStore(store);
    store.SetFileName(folder + QStringLiteral("/settings.TaviencConfig"));
    store.Load();
    JsonValue settings = JsonValue::makeObject();
    settings.setMember(QStringLiteral("OutputDir"), JsonValue::makeString(folder + QStringLiteral("/out/")));
    settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(QStringLiteral("NTSC 720x480")));
    settings.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(300));
    settings.setMember(QStringLiteral("Filters"), JsonValue::makeString(QStringLiteral("-vf realtime")));
    store.CollectionByName(QStringLiteral("Options"))->NewOrUpdateRecord(QStringLiteral("Options"), settings);
}

QStringList Names(const QString& folder, int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1/movies/recording %2.m2t").arg(folder).arg(i);
    return names;
}

// Milliseconds from the call until the window has taken the files in, with `ffmpeg` as the
// runners' program.
double AddTime(const QString& folder, const QString& ffmpeg, int count)
{
    TDbFile store;
    OpenStore(store, folder);
    TEncodeSession session(&store, ffmpeg);
    TFormEncoder form(&session);
    form.resize(800, 400);
    form.show();
    QCoreApplication::processEvents();
    const QStringList names = Names(folder, count);
    QElapsedTimer timer;
    timer.start();
    form.addFiles(names);
    QCoreApplication::processEvents(); // the grid's layout and painting, the kept queue's write
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    session.Abort();
    return ms;
}

// Starts timing when a runner's notices arrive; the window's handlers of a progress text run
// within that delivery.
class DeliveryTimer final : public QObject
{
public:
    QElapsedTimer timer;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        timer.start();
        return false;
    }
};

// Milliseconds each progress text of the first file's pass costs the window with `count` rows.
std::vector<double> ProgressTimes(const QString& folder, const QString& ffmpeg, const QString& clip,
                                  int count)
{
    TDbFile store;
    OpenStore(store, folder);
    TEncodeSession session(&store, ffmpeg);
    TFormEncoder form(&session);
    form.resize(800, 400);
    form.show();
    QStringList names = Names(folder, count);
    names[0] = clip;
    form.addFiles(names);
    DeliveryTimer delivery;
    session.Encoder()->installEventFilter(&delivery);
    std::vector<double> texts;
    // Connected after the window: runs once the window has handled the text.
    QObject::connect(&session, &TEncodeSession::JobProgress, &session, [&] {
        if (delivery.timer.isValid())
            texts.push_back(double(delivery.timer.nsecsElapsed()) / 1e6);
    });
    QElapsedTimer wait;
    wait.start();
    while (session.JobAt(0).State != TJobState::done && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    session.Abort();
    return texts;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;

    // A program that never starts: every job fails at once. One that takes its time: the first
    // file's pass goes on and the others wait.
    const QString slow = folder.filePath(QStringLiteral("slow-ffmpeg"));
    {
        QFile script(slow);
        if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec sleep 60\n") < 0)
            return 1;
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const struct
    {
        const char* name;
        QString ffmpeg;
    } cases[] = {{"every job fails at once", folder.filePath(QStringLiteral("no-ffmpeg"))},
                 {"the files wait", slow}};
    for (const auto& kind : cases) {
        std::vector<double> medians;
        for (const int count : {1000, 10000, 100000}) {
            std::vector<double> times;
            for (int run = 0; run < Runs; ++run)
                times.push_back(AddTime(folder.path(), kind.ffmpeg, count));
            medians.push_back(Median(times));
            std::printf("%s: add %6d files: %8.2f ms (median of %d)\n", kind.name, count, medians.back(),
                        Runs);
        }
        std::printf("%s: ratio 100,000 / 10,000: %.2f (aim <= 12)\n", kind.name, medians[2] / medians[1]);
        std::printf("%s: 100,000 files: %.3f s (aim <= 1 s)\n", kind.name, medians[2] / 1000);
    }

    // One progress text with 1,000 and with 100,000 rows: the first is a real clip, converted at
    // real time. The two should cost the same.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString clip = folder.filePath(QStringLiteral("clip.mkv"));
    if (QProcess::execute(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=size=160x120:rate=25:duration=4"),
                                   QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), clip}) != 0) {
        std::printf("progress text: no ffmpeg to run\n");
        return 1;
    }
    for (const int count : {1000, 100000}) {
        const std::vector<double> texts = ProgressTimes(folder.path(), ffmpeg, clip, count);
        if (texts.empty()) {
            std::printf("progress text: none arrived\n");
            return 1;
        }
        std::printf("one progress text with %6d rows: %.4f ms (median of %zu)%s\n", count, Median(texts),
                    texts.size(), count == 100000 ? "; aim <= 0.1 ms" : "");
    }
    return 0;
}
