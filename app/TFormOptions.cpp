#include "app/TFormOptions.h"

#include "app/TEncoderSettingsPage.h"
#include "app/TFormMain.h"
#include "binding/TLayerOfComps.h"
#include "engine/settings/PresetStore.h"
#include "engine/settings/SettingsStore.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "ui_TFormOptions.h"

namespace {

// The tree node's page.
constexpr int PageRole = Qt::UserRole;

} // namespace

TFormOptions::TFormOptions(TDbFile& store, QWidget* parent)
    : TChildForm(parent), ui(std::make_unique<Ui::TFormOptions>()), FDbFile(store)
{
    ui->setupUi(this);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({169, width() - 169});
    FormCreate();

    connect(ui->TreeViewOptions, &QTreeWidget::itemClicked, this, &TFormOptions::PageControlUpdate);
    ui->TreeViewOptions->installEventFilter(this);
    connect(ui->BitBtnSaveAsPreset, &QPushButton::clicked, this, &TFormOptions::BitBtnSaveAsPresetClick);
    connect(ui->BitBtnSave, &QPushButton::clicked, this, &TFormOptions::BitBtnSaveClick);
    connect(ui->BitBtnCancel, &QPushButton::clicked, this, &TFormOptions::BitBtnCancelClick);
}

// The binding goes before the controls it refers to; it never touches them on the way out.
TFormOptions::~TFormOptions() = default;

void TFormOptions::Register(TFormMain& mainForm)
{
    mainForm.RegisterFormClass(SettingsNames::OptionsForm, [](TFormMain* owner) -> TChildForm* {
        return new TFormOptions(*owner->DbF1());
    });
}

QString TFormOptions::ClassName() const
{
    return SettingsNames::OptionsForm;
}

void TFormOptions::FormCreate()
{
    FPage = new TEncoderSettingsPage(FDbFile, this);
    FPage->hide(); // a holder only: its pages move into the page area
    ui->PageControlOpt->addWidget(FPage->FilesPage());
    ui->PageControlOpt->addWidget(FPage->EncoderPage());
    ui->PageControlOpt->addWidget(FPage->StreamsPage());

    // The controls hold their initial values now; each binding takes its control's value as the
    // default that shows where the record lacks the key.
    LayerCommon = std::make_unique<TLayerOfComps>(QStringLiteral("Common"), TTempToActiveProcedure{}, stNew);
    LayerComps = LayerCommon->AddLayer(QStringLiteral("Records"), TTempToActiveProcedure{}, stNew);
    FPage->Bind(*LayerComps);

    CollData = FDbFile.SC(SettingsNames::OptionsCollection);
    const JsonValue record =
        CollData.Records ? CollData.Records->GetRecord(SettingsNames::OptionsRecord, FRecordCntr, true)
                         : JsonValue();
    FPage->Load(*LayerComps, record);

    ui->PageControlOpt->setCurrentIndex(0);
    AddItem(LoadResString(rsPageFilesAndDirectories), FPage->FilesPage());
    AddItem(LoadResString(rsPageEncoder), FPage->EncoderPage());
    AddItem(LoadResString(rsStreamsPage), FPage->StreamsPage());
}

void TFormOptions::AddItem(const QString& t, QWidget* TabSheet)
{
    auto* node = new QTreeWidgetItem(ui->TreeViewOptions, {t});
    node->setData(0, PageRole, QVariant::fromValue(TabSheet));
    if (ui->TreeViewOptions->topLevelItemCount() == 1) {
        ui->TreeViewOptions->setCurrentItem(node);
        ui->PageControlOpt->setCurrentWidget(TabSheet);
        ui->Panel1->setText(t);
    }
}

void TFormOptions::PageControlUpdate()
{
    const QTreeWidgetItem* node = ui->TreeViewOptions->currentItem();
    if (!node)
        return;
    auto* page = node->data(0, PageRole).value<QWidget*>();
    if (!page)
        return;
    ui->PageControlOpt->setCurrentWidget(page);
    ui->Panel1->setText(node->text(0));
}

// A key released in the tree: the page follows the node that the arrow keys moved to.
bool TFormOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->TreeViewOptions && event->type() == QEvent::KeyRelease)
        PageControlUpdate();
    return TChildForm::eventFilter(watched, event);
}

void TFormOptions::BitBtnSaveClick()
{
    if (CollData.Records) {
        // Updates the record this window read, or creates it when there was none. What does not
        // succeed leaves the store as it was and the window with the user's values, so Save may be
        // pressed again.
        const TRecordResult saved = CollData.Records->Change(
            SettingsNames::OptionsRecord, LayerComps->GetCompInfo(), NewOrUpdateRec, &FRecordCntr);
        if (!saved.IsOk()) {
            ShowSaveRefused(saved);
            return;
        }
    }
    CloseWindow();
}

void TFormOptions::BitBtnSaveAsPresetClick()
{
    IUserPrompts& prompts = IUserPrompts::Current();
    const std::optional<QString> path =
        prompts.AskText(this, LoadResString(rsSaveAsPreset), LoadResString(rsPresetPathPrompt), QString());
    if (!path)
        return;
    QString id;
    const PresetStore::TSaveResult result =
        PresetStore::SavePreset(FDbFile, *path, LayerComps->GetCompInfo(), id);
    const ResStringId message = result == PresetStore::TSaveResult::exists    ? rsPresetExists
                                : result == PresetStore::TSaveResult::badPath ? rsPresetBadPath
                                                                              : rsPresetNotSaved;
    if (result != PresetStore::TSaveResult::saved)
        prompts.ShowMessage(this, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
                            FormatText(LoadResString(message), {*path}));
}

void TFormOptions::ShowSaveRefused(const TRecordResult& saved)
{
    IUserPrompts& prompts = IUserPrompts::Current();
    if (!saved.IsFailed()) {
        prompts.ShowMessage(
            this, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
            FormatText(LoadResString(rsRecordChangedByOther), {SettingsNames::OptionsRecord}));
        return;
    }
    // The message names the file itself: the reason need not say it again.
    const QString fileName = FDbFile.FileName();
    QString reason = saved.Reason();
    const QString namedFile = fileName + QStringLiteral(": ");
    if (reason.startsWith(namedFile))
        reason.remove(0, namedFile.size());
    prompts.ShowMessage(this, IUserPrompts::TKind::Error, LoadResString(rsError),
                        FormatText(LoadResString(rsOptionsNotSaved), {fileName, reason}));
}

void TFormOptions::BitBtnCancelClick()
{
    CloseWindow();
}

void TFormOptions::CloseWindow()
{
    FrameWindow()->close();
}
