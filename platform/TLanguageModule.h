#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// Chooses the program's texts at start: under a Russian user interface the Russian module
// (Taviencoder-ru.qm beside the program, or where an installed copy keeps it) and Qt's own Russian catalog
// for the standard buttons; otherwise, or when the module is missing or unreadable, the built-in default
// texts.
class TLanguageModule final
{
public:
    // The module's file name for a language code such as "ru".
    static QString ModuleFileName(const QString& language);

    // The language whose module is used for `uiLanguages` (the user's, most preferred first), or
    // the empty text for the built-in texts.
    static QString ChooseLanguage(const QStringList& uiLanguages);

    // Installs the module of `language` from `folder` into the application; true when installed.
    static bool Install(const QString& language, const QString& folder);

    // The folders where the modules of the program in `programDir` may be, first found first used.
    static QStringList ModuleFolders(const QString& programDir);

    // Install() with the language of the system's user interface, from the first of the program's
    // module folders that holds a usable module.
    static bool InstallForSystem();

    // Removes what Install() put in place (tests switch languages within one run).
    static void Uninstall();
};
