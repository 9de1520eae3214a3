#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// One console program, started directly with an argument list (never through a shell). Its
// standard output and standard error share one channel, its standard input is the null device
// (a terminal would otherwise feed it or stop it), and it leads a process group of its own, so
// that pausing and ending reach every process it starts and a Ctrl+C meant for the parent does
// not reach it. On Linux it is also killed when the thread that started it goes away, so a crash
// of the parent leaves no orphan behind.
//
// Not thread-safe: create and use it on one thread, which must run an event dispatcher; the
// program's output is collected while that thread waits in its dispatcher (or in the blocking
// waits below).
class ChildProcess final
{
public:
    ChildProcess();
    // Ends and reaps a program that is still there.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `arguments[0]` (looked up in PATH when it holds no "/") with the other elements as its
    // arguments, in `workDir` (the current folder when empty). Returns false when the program could
    // not be started; errorString() then says why.
    bool start(const QStringList& arguments, const QString& workDir);
    QString errorString() const;
    // The program's process id, which is also its process group id; 0 when none was started.
    qint64 processId() const;

    // Up to `maxSize` bytes of the output collected so far; empty when there is none yet.
    QByteArray read(qint64 maxSize);
    // The program has exited and been reaped. Output it wrote before may still be waiting for read().
    bool hasEnded() const;

    // Stops (SIGSTOP) or continues (SIGCONT) the whole process group.
    bool pause();
    bool resume();
    // Kills the whole process group, also when it is stopped, and reaps the program, so that no
    // zombie remains. Does nothing when the program has already ended.
    void kill();

private:
    QProcess FProcess;
};
