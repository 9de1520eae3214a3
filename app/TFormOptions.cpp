#include "app/TFormOptions.h"

#include "app/TEncoderSettingsPage.h"
#include "app/TFormMain.h"
#include "binding/TLayerOfComps.h"
#include "engine/PresetStore.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "ui_TFormOptions.h"

namespace {

const QString optionsName = QStringLiteral("Options"); // the collection and its one record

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
    mainForm.RegisterFormClass(
        QString::fromLatin1(staticMetaObject.className()),
        [](TFormMain* owner) -> TChildForm* { return new TFormOptions(*owner->DbF1()); });
}

void TFormOptions::FormCreate()
{
    FPage = new TEncoderSettingsPage(FDbFile, this);
    FPage->hide(); // a holder only: its pages move into the page area
    ui->PageControlOpt->addWidget(FPage->FilesPage());
    ui->PageControlOpt->addWidget(FPage->EncoderPage());

    // The controls hold their initial values now; each binding takes its control's value as the
    // default that shows where the record lacks the key.
    LayerCommon = std::make_unique<TLayerOfComps>(QStringLiteral("Common"), TTempToActiveProcedure{}, stNew);
    LayerComps = LayerCommon->AddLayer(QStringLiteral("Records"), TTempToActiveProcedure{}, stNew);
    FPage->Bind(*LayerComps);

    CollData = FDbFile.SC(optionsName);
    const JsonValue record =
        CollData.Records ? CollData.Records->GetRecord(optionsName, FRecordCntr, true) : JsonValue();
    FPage->Load(*LayerComps, record);

    ui->PageControlOpt->setCurrentIndex(0);
    AddItem(LoadResString(rsPageFilesAndDirectories), FPage->FilesPage());
    AddItem(LoadResString(rsPageEncoder), FPage->EncoderPage());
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
        TDbCollectionItem& records = *CollData.Records;
        // Updates the record this window read, or creates it when there was none.
        if (!records.NewOrUpdateRecord(optionsName, LayerComps->GetCompInfo(), FRecordCntr)) {
            ShowSaveRefused(records);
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

void TFormOptions::ShowSaveRefused(const TDbCollectionItem& records)
{
    IUserPrompts& prompts = IUserPrompts::Current();
    if (!records.LastChangeFailed()) {
        prompts.ShowMessage(this, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
                            FormatText(LoadResString(rsRecordChangedByOther), {optionsName}));
        return;
    }
    // The store keeps the values in memory even when the file was not written; the counter is
    // taken again so that a later Save from this window is not refused as a change by another.
    records.GetRecord(optionsName, FRecordCntr, true);
    const QString fileName = FDbFile.FileName();
    QString reason = records.LastChangeError();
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
