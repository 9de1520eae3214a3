#pragma once

#include "mongowire/TMongoConnectionString.h"

#include <QString>

class TDbFile;

// Where a program's MongoDB settings live, as a person gives it (the command-line front end's
// --mongodb, the window program's settings argument): HOST[:PORT][/DATABASE], a connection string
// (mongodb://...), or "@FILE", a file holding either that only its owner may read; or the
// connection string in TAVI_MONGODB_URI. Texts shown of it never hold its password.
class TMongoTarget final
{
public:
    // TAVI_MONGODB_URI, or a null text when it is not set.
    static QString FromEnvironment();
    // True when `argument` (the window program's settings argument) names a MongoDB target rather
    // than a file: a connection string or "@FILE".
    static bool IsTarget(const QString& argument);
    // `value` as given; `onCommandLine` when it was an argument (not the environment). False with
    // `error` when it cannot be used.
    bool Read(const QString& value, bool onCommandLine, QString* error);
    // Points the store at it.
    void Apply(TDbFile& store) const;
    // The target for messages, its password replaced by stars.
    QString Shown() const { return FShown; }
    // A password was given as an argument: the process list showed it.
    bool PasswordOnCommandLine() const { return FPasswordOnCommandLine; }
    // Stars over the passwords of connection strings among the program's arguments.
    static void HidePasswords(int argc, char* argv[]);

private:
    bool ReadAddress(const QString& address);
    bool ReadFile(const QString& path, QString* error);

    QString FHost;
    int FPort = 0;
    QString FDatabase;
    TMongoConnectionString FConnection;
    QString FShown;
    bool FPasswordOnCommandLine = false;
};
