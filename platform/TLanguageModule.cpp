/*
 * Finds and installs the translation catalogs for the user's language. InstallForSystem picks the
 * language with ChooseLanguage, then calls Install for one module folder after another until one
 * succeeds. The two translators live in function-local statics that Install fills and Uninstall
 * empties. The application object must exist before Install, since the translators are registered
 * with it.
 */
#include "platform/TLanguageModule.h"

#include "platform/PlatformValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// The languages that have a module.
const QStringList moduleLanguages = {QStringLiteral("ru")};

std::unique_ptr<QTranslator>& programCatalog()
{
    static std::unique_ptr<QTranslator> catalog;
    return catalog;
}

std::unique_ptr<QTranslator>& qtCatalog()
{
    static std::unique_ptr<QTranslator> catalog;
    return catalog;
}

} // namespace

QString TLanguageModule::ModuleFileName(const QString& language)
{
    return QStringLiteral("Taviencoder-%1.qm").arg(language);
}

QString TLanguageModule::ChooseLanguage(const QStringList& uiLanguages)
{
    if (uiLanguages.isEmpty())
        return {};
    // Only the most preferred language counts: an English user with Russian as a fall-back sees English.
    const QString primary = uiLanguages.first().section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    // Both "ru-RU" and "ru_RU" have become "ru" here; a language without a module gives the empty
    // string.
    return moduleLanguages.contains(primary) ? primary : QString();
}

bool TLanguageModule::Install(const QString& language, const QString& folder)
{
    // Done before any check, so a failed call also leaves the built-in texts in place.
    Uninstall();
    if (language.isEmpty())
        return false;
    auto catalog = std::make_unique<QTranslator>();
    // A catalog that loads but holds no messages counts as a failure, so InstallForSystem goes on
    // to the next folder.
    if (!catalog->load(QDir(folder).filePath(ModuleFileName(language))) || catalog->isEmpty())
        return false;
    QCoreApplication::installTranslator(catalog.get());
    // Only ownership moves; the translator stays at its address, so the pointer just registered
    // remains valid.
    programCatalog() = std::move(catalog);

    auto qt = std::make_unique<QTranslator>();
    // Qt's catalog is optional: without it the result is still true.
    if (qt->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        qtCatalog() = std::move(qt);
    }
    return true;
}

QStringList TLanguageModule::ModuleFolders(const QString& programDir)
{
    // Beside the program in the build folder and in a copy unpacked anywhere; below the prefix's
    // share folder when installed (PREFIX/bin/program, PREFIX/share/taviencoder/translations).
    return {QDir::cleanPath(programDir),
            QDir::cleanPath(programDir + QStringLiteral("/../share/taviencoder/translations"))};
}

bool TLanguageModule::InstallForSystem()
{
    const QString language = ChooseLanguage(QLocale::system().uiLanguages());
    for (const QString& folder : ModuleFolders(ProgramDir())) {
        if (Install(language, folder))
            return true;
    }
    return false;
}

void TLanguageModule::Uninstall()
{
    for (auto* catalog : {&programCatalog(), &qtCatalog()}) {
        if (*catalog) {
            // Unregistered before reset() destroys it, as the application holds only a pointer.
            QCoreApplication::removeTranslator(catalog->get());
            catalog->reset();
        }
    }
}
