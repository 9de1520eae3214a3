#include "app/TFormMain.h"

#include "app/TChildForm.h"
#include "app/TFormOptions.h"
#include "app/TMessageBoxNotifier.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "ui_TFormMain.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>

namespace {

TFormMain* theMainWindow = nullptr;

const QString settingsFileName = QStringLiteral("settings.TaviencConfig");

} // namespace

TFormMain::TFormMain(const QStringList& arguments, IDbNotifier* notifier, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFormMain>()), FMessageBoxes(std::make_unique<TMessageBoxNotifier>()),
      FNotifier(notifier ? notifier : FMessageBoxes.get())
{
    theMainWindow = this;
    ui->setupUi(this);
    setCentralWidget(ui->mdiArea);
    ConfigureDbF1();
    FormCreate(arguments);
}

TFormMain::~TFormMain()
{
    // Child windows go first, while the store they may use still exists.
    ui->mdiArea->closeAllSubWindows();
    for (QMdiSubWindow* sub : ui->mdiArea->subWindowList())
        delete sub;
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

TFormMain* TFormMain::FormMain()
{
    return theMainWindow;
}

QMdiArea* TFormMain::MdiArea() const
{
    return ui->mdiArea;
}

// DbF1's stored settings, applied as when the form is read; AutoLoad then loads the relative name
// from the current folder.
void TFormMain::ConfigureDbF1()
{
    FDbF1 = new TDbFile(this);
    FDbF1->setObjectName(QStringLiteral("DbF1"));
    FDbF1->SetNotifier(FNotifier);
    FDbF1->SetFormHost(this);
    FDbF1->Sethost(QStringLiteral("localhost"));
    FDbF1->SetMongoDbName(QStringLiteral("TaviEncoder"));
    FDbF1->SetFileName(settingsFileName);
    FDbF1->SetDBVersion(QStringLiteral("0.0.0.0"));
    FDbF1->SetLoadedDBVersion(QStringLiteral("1.0.0.0"));
    TDbCollectionItem* options = FDbF1->Collections()->Add();
    options->SetName(QStringLiteral("Options"));
    options->SetFormClassName(QStringLiteral("TFormOptions"));
    FDbF1->Loaded();
}

QString TFormMain::DefaultSettingsPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    folder += QStringLiteral("Taviencoder");
    QDir().mkpath(folder); // a failure shows later, when the store cannot write its file
    return folder + u'/' + settingsFileName;
}

void TFormMain::FormCreate(const QStringList& arguments)
{
    const QString defaultPath = DefaultSettingsPath();
    const QString argument = arguments.value(0);
    if (!argument.isEmpty() && QFileInfo(argument).isFile()) {
        FDbF1->SetUseMongoDb(false);
        FDbF1->SetFileName(argument);
    } else {
        FDbF1->SetFileName(defaultPath);
    }
    TFormOptions::Register(*this);
    FDbF1->Load();
}

void TFormMain::AddChildWindow(TChildForm* form)
{
    QMdiSubWindow* sub = ui->mdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
}

void TFormMain::RegisterFormClass(const QString& className, FormFactory factory)
{
    FFormClasses[className] = std::move(factory);
}

QList<IFormWindow*> TFormMain::OpenWindows() const
{
    QList<IFormWindow*> windows;
    for (QMdiSubWindow* sub : ui->mdiArea->subWindowList()) {
        if (auto* form = qobject_cast<TChildForm*>(sub->widget()))
            windows.append(form);
    }
    return windows;
}

IFormWindow* TFormMain::CreateWindow(const QString& className)
{
    const auto it = FFormClasses.find(className);
    if (it == FFormClasses.end())
        throw EClassNotFound(className);
    TChildForm* form = it->second(this);
    AddChildWindow(form);
    return form;
}
