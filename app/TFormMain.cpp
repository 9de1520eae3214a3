#include "app/TFormMain.h"

#include "app/TChildForm.h"
#include "app/TFileDropTarget.h"
#include "app/TFormEncoder.h"
#include "app/TFormOptions.h"
#include "app/TFormPresets.h"
#include "app/TMessageBoxNotifier.h"
#include "app/TOpenDialog.h"
#include "engine/ffmpeg/FfmpegLocation.h"
#include "engine/output/TSetAsideJournal.h"
#include "engine/session/TEncodeSession.h"
#include "engine/session/TKeptQueue.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/SettingsStore.h"
#include "engine/text/PathText.h"
#include "platform/IUserPrompts.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/EDbFException.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"
#include "recordstore/TMongoTarget.h"
#include "ui_TFormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <utility>

namespace {

TFormMain* theMainWindow = nullptr;

} // namespace

TFormMain::TFormMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFormMain>()),
      FMessageBoxes(std::make_unique<TMessageBoxNotifier>()), FOpenDialog1(std::make_unique<TOpenDialog>())
{
    theMainWindow = this;
    ui->setupUi(this);
    setCentralWidget(ui->mdiArea);
    // A child window larger than the frame stays within reach.
    ui->mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TFileDropTarget::Install(this, [this](const QStringList& files) { OpenFiles(files); });
    connect(ui->MenuOpen, &QAction::triggered, this, &TFormMain::MenuOpenClick);
    connect(ui->MenuOptions, &QAction::triggered, this, &TFormMain::MenuOptionsClick);
    ui->MenuPresets->setText(LoadResString(rsMenuPresets));
    connect(ui->MenuPresets, &QAction::triggered, this, &TFormMain::MenuPresetsClick);
    ui->MenuOpen->setShortcut(QKeySequence::Open);
    // Not every platform has a Preferences key.
    const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
    ui->MenuOptions->setShortcuts(
        preferences.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_P)} : preferences);
    ConfigureDbF1();
    FormCreate(arguments);
}

TFormMain::~TFormMain()
{
    // Child windows go first, while the store they may use still exists. They are destroyed, not
    // asked to close: a queue window ends its ffmpeg when destroyed, and no question can be answered now.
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
    // The session configures the store as the command-line front end's.
    FSession = new TEncodeSession(FindFfmpeg(ProgramDir()), this);
    FDbF1 = FSession->Store();
    FDbF1->setObjectName(QStringLiteral("DbF1"));
    FDbF1->SetNotifier(FMessageBoxes.get());
    FDbF1->SetFormHost(this);
    FDbF1->Loaded();
}

QString TFormMain::FfmpegPath() const
{
    return FSession->FfmpegPath();
}

void TFormMain::SetFfmpegPath(const QString& path)
{
    FSession->SetFfmpegPath(path);
}

QString TFormMain::DefaultSettingsPath()
{
    return ::DefaultSettingsPath();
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
        UseMongoTarget(argument);
    }
    FFormEncoder = nullptr;
    TFormOptions::Register(*this);
    TFormPresets::Register(*this);
    // A store that cannot be used has said why; the window goes on with it as it is.
    FSession->LoadSettings();
    // Put back before anything is encoded; told once the frame is up.
    FRestoredAtStart = FSession->RestoreUnsettled();
    FFilesAtStart = FilesToAdd(arguments);
    QMetaObject::invokeMethod(this, &TFormMain::StartUpNotices, Qt::QueuedConnection);
}

void TFormMain::UseMongoTarget(const QString& argument)
{
    const bool given = TMongoTarget::IsTarget(argument);
    const QString value = given ? argument : TMongoTarget::FromEnvironment();
    if (value.isNull())
        return;
    TMongoTarget target;
    QString error;
    // Refused: said, and the window goes on with its settings file, as with an argument that is no file.
    if (!target.Read(value, given, &error)) {
        FDbF1->ShowError(error);
        return;
    }
    if (target.PasswordOnCommandLine() && FDbF1->Notifier())
        FDbF1->Notifier()->ShowWarning(LoadResString(rsWarning), LoadResString(rsCliMongoPasswordVisible));
    FDbF1->SetUseMongoDb(true);
    target.Apply(*FDbF1);
    // A slow server must not freeze the window: its store waits for the server on a thread of its own.
    FDbF1->SetServerCallsOffThread(true);
}

QStringList TFormMain::FilesToAdd(const QStringList& arguments)
{
    const QString option = QStringLiteral("--add");
    if (arguments.value(0) != option || QFileInfo(option).isFile())
        return {};
    QStringList files;
    // Absolute, so that another program of ours may be handed them.
    for (const QString& file : arguments.mid(1))
        files << QFileInfo(file).absoluteFilePath();
    return files;
}

// One after the other: each notice is a modal box whose own message loop would otherwise show the
// next one on top of it before it could be read.
void TFormMain::StartUpNotices()
{
    TSetAsideJournal::TellRestored(std::exchange(FRestoredAtStart, {}), this);
    OfferKeptQueue();
    FStarted = true;
    OpenFiles(std::exchange(FFilesAtStart, {}));
}

void TFormMain::AddFilesWhenStarted(const QStringList& files)
{
    if (FStarted)
        OpenFiles(files);
    else
        FFilesAtStart << files;
}

void TFormMain::OfferKeptQueue()
{
    const TKeptFiles files = TKeptQueue::Files(FDbF1);
    if (files.isEmpty())
        return;
    using TButton = IUserPrompts::TButton;
    const TButton answer =
        IUserPrompts::Current().Ask(this, IUserPrompts::TKind::Question, LoadResString(rsWarning),
                                    FormatText(LoadResString(rsQueueOffer), {QString::number(files.size())}),
                                    TButton::Yes | TButton::No, TButton::Yes);
    if (answer == TButton::Yes) {
        // A file that is gone by now is added all the same, and so is one whose preset is: its row
        // says why it is not converted. One set per run of rows with the same preset keeps the order.
        for (qsizetype from = 0, to = 0; from < files.size(); from = to) {
            QStringList sources;
            for (to = from; to < files.size() && files[to].Preset == files[from].Preset; ++to)
                sources << files[to].Source;
            OpenFilesWith(sources, files[from].Preset);
        }
    } else if (QString reason; answer == TButton::No && !TKeptQueue::Keep(FDbF1, {}, &reason)) {
        FDbF1->ShowError(FormatText(LoadResString(rsQueueNotKept), {reason}));
    }
}

void TFormMain::AddChildWindow(TChildForm* form)
{
    TChildForm::AddToArea(ui->mdiArea, form);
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

TFormEncoder* TFormMain::FormEncoder() const
{
    return FFormEncoder.data();
}

void TFormMain::MenuOpenClick()
{
    try {
        StoreDefaultOptionDir(*FDbF1, 0);
        const QString sourceDir = GetOptionDir(*FDbF1, 0);
        // The setting counts only until the dialog has a folder of its own.
        // A first start on a machine without that folder begins at home rather than wherever the
        // dialog would fall back to.
        if (FOpenDialog1->InitialDir.isEmpty())
            FOpenDialog1->InitialDir = QDir(sourceDir).exists() ? sourceDir : QDir::homePath();
        FOpenDialog1->AllowMultiSelect = true;
        FOpenDialog1->Filter = LoadResString(rsOpenFilter);
        if (!FOpenDialog1->Execute(this))
            return;
        FOpenDialog1->InitialDir = ExtractFilePath(FOpenDialog1->Files.first());
        AddFilesToQueue(FOpenDialog1->Files, std::nullopt);
    } catch (const EDbFException&) {
        // A record-store failure ends the command without a message.
    } catch (const std::exception& e) {
        ShowException(QString::fromStdString(e.what()));
    }
}

void TFormMain::OpenFiles(const QStringList& files)
{
    OpenFilesWith(files, std::nullopt);
}

void TFormMain::OpenFilesWith(const QStringList& files, const std::optional<QString>& preset)
{
    if (files.isEmpty())
        return;
    try {
        AddFilesToQueue(files, preset);
    } catch (const EDbFException&) {
    } catch (const std::exception& e) {
        ShowException(QString::fromStdString(e.what()));
    }
}

void TFormMain::AddFilesToQueue(const QStringList& files, const std::optional<QString>& preset)
{
    if (!FFormEncoder) {
        auto* form = new TFormEncoder(FSession);
        FFormEncoder = form;
        connect(form, &TFormEncoder::CloseAgreed, this, [this, form] {
            if (FFormEncoder == form)
                FFormEncoder = nullptr;
        });
        connect(form, &TFormEncoder::FilesDropped, this, &TFormMain::OpenFiles);
        AddChildWindow(form);
        form->ShowWindow();
    }
    // Held guarded: the run may close the window before addFiles returns.
    QPointer<TFormEncoder> form = FFormEncoder;
    form->addFiles(files, preset);
    if (form && form->IsMinimized())
        form->RestoreNormal();
}

void TFormMain::MenuOptionsClick()
{
    try {
        if (TDbCollectionItem* options = FDbF1->CollectionByName(SettingsNames::OptionsCollection))
            options->FormShow(QString());
    } catch (const std::exception& e) {
        ShowException(QString::fromStdString(e.what()));
    }
}

void TFormMain::MenuPresetsClick()
{
    try {
        if (TDbCollectionItem* presets = FDbF1->CollectionByName(QStringLiteral("Presets")))
            presets->FormShow(QString());
    } catch (const std::exception& e) {
        ShowException(QString::fromStdString(e.what()));
    }
}

void TFormMain::ShowException(const QString& text)
{
    IUserPrompts::Current().ShowMessage(this, IUserPrompts::TKind::Error,
                                        QApplication::applicationDisplayName(), text);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // Every child window is asked before any closes, so that one refusing keeps them all.
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow* sub : ui->mdiArea->subWindowList()) {
        auto* form = qobject_cast<TChildForm*>(sub->widget());
        if (form && !form->CloseQuery()) {
            event->ignore();
            return;
        }
        subs << sub;
    }
    for (const QPointer<QMdiSubWindow>& sub : subs) {
        if (!sub)
            continue; // closed by itself while a question was open
        if (auto* form = qobject_cast<TChildForm*>(sub->widget()))
            form->CloseWithoutAsking();
        else
            sub->close();
    }
    QMainWindow::closeEvent(event);
}
