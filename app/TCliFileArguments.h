#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The program's arguments as the parser takes them (text), and the FILE arguments as the file
// system's bytes. An argument whose bytes do not survive as text goes to the parser as its text, a
// NUL character and its place among the arguments: no argument holds a NUL, so the place leads
// back to its own bytes once it is known to be a FILE argument, and as an option's value it names
// no file, not even the one its text would.
class TCliFileArguments final
{
public:
    // `arguments` is QCoreApplication::arguments(), `argv` the bytes they were made of.
    TCliFileArguments(int argc, char** argv, const QStringList& arguments);

    const QStringList& Arguments() const { return FArguments; }
    // The bytes of each of the parser's `positional` arguments: its own argument's for one that was
    // not text, else its text's.
    QList<QByteArray> Names(const QStringList& positional) const;

private:
    QStringList FArguments;
    QList<QByteArray> FRaw; // by place; filled only where the text lost bytes
};
