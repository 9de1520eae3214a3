#include "app/TFormOptions.h"

#include "app/TFormMain.h"
#include "binding/TJsonComp.h"
#include "binding/TLayerOfComps.h"
#include "engine/ContractSettingsPath.h"
#include "engine/SettingsReaders.h"
#include "engine/SettingsStore.h"
#include "engine/TVideoRateTableRow.h"
#include "engine/TVideoSizeTableRow.h"
#include "platform/IUserPrompts.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"
#include "ui_TFormOptions.h"

#include <QDir>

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
    connect(ui->ButtonDir1, &QPushButton::clicked, this, &TFormOptions::ButtonDir1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormOptions::ButtonDir1Click);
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
    const PlatformValues& platform = PlatformValues::current();
    ui->EditOutputDir->setText(platform.defaultOutputDir);
    ui->EditVideoDir->setText(platform.defaultSourceDir);

    for (const TVideoSizeTableRow& row : VideoSizeTable)
        ui->ComboBoxResolution->addItem(QStringLiteral("%1 %2x%3").arg(row.text).arg(row.x).arg(row.y));
    ui->ComboBoxResolution->setCurrentIndex(DefaultVideoSizeRow);
    for (const TVideoRateTableRow& row : VideoRateTable)
        ui->ComboBoxFrameRate->addItem(row.text);
    ui->ComboBoxFrameRate->setCurrentIndex(DefaultVideoRateRow);

    // The controls hold their initial values now; each binding takes its control's value as the
    // default that shows where the record lacks the key.
    LayerCommon = std::make_unique<TLayerOfComps>(QStringLiteral("Common"), TTempToActiveProcedure{}, stNew);
    LayerComps = LayerCommon->AddLayer(QStringLiteral("Records"), TTempToActiveProcedure{}, stNew);
    LayerComps->AddComp(QStringLiteral("WinVideoDir"), ui->EditVideoDir, vt_String);
    LayerComps->AddComp(QStringLiteral("OutputDir"), ui->EditOutputDir, vt_String);
    LayerComps->AddComp(QStringLiteral("Resolution"), ui->ComboBoxResolution, vt_String);
    LayerComps->AddComp(QStringLiteral("BitRate"), ui->EditVideoBitRate, vt_Integer);
    LayerComps->AddComp(QStringLiteral("AspectRatio"), ui->ComboBoxAspect, vt_String);
    LayerComps->AddComp(QStringLiteral("FrameRate"), ui->ComboBoxFrameRate, vt_String);
    LayerComps->AddComp(QStringLiteral("NormalizeAudio"), ui->CheckBoxNormalizeAudio, vt_String);
    LayerComps->AddComp(QStringLiteral("KeepExt"), ui->CheckBoxKeepExtention, vt_String);
    LayerComps->AddComp(QStringLiteral("VFormat"), ui->ComboBoxVideoFormat, vt_Integer);
    LayerComps->AddComp(QStringLiteral("Rotate"), ui->ComboBoxRotate, vt_Integer);
    LayerComps->AddComp(QStringLiteral("EDebug"), ui->CheckBoxElog, vt_String);
    LayerComps->AddComp(QStringLiteral("Start"), ui->EditStart, vt_String);
    LayerComps->AddComp(QStringLiteral("Duration"), ui->EditDuration, vt_String);
    LayerComps->AddComp(QStringLiteral("Filters"), ui->EditFilters, vt_String);

    CollData = FDbFile.SC(SettingsNames::OptionsCollection);

    // Loading selects the stored resolution and format; their change handler would then replace
    // the stored bit rate by the preset's, so it is connected only once the load is done.
    SetResolutionChangeHandlers(false);
    const JsonValue record =
        CollData.Records ? CollData.Records->GetRecord(SettingsNames::OptionsRecord, FRecordCntr, true)
                         : JsonValue();
    LayerComps->SetCompInfo(record);
    SetResolutionChangeHandlers(true);

    ui->PageControlOpt->setCurrentIndex(0);
    AddItem(LoadResString(rsPageFilesAndDirectories), ui->TabSheet1);
    AddItem(LoadResString(rsPageEncoder), ui->TabSheet3);
}

void TFormOptions::SetResolutionChangeHandlers(bool connected)
{
    disconnect(FResolutionChange);
    disconnect(FVideoFormatChange);
    if (!connected)
        return;
    FResolutionChange = connect(ui->ComboBoxResolution, &QComboBox::currentIndexChanged, this,
                                &TFormOptions::ComboBoxResolutionChange);
    FVideoFormatChange = connect(ui->ComboBoxVideoFormat, &QComboBox::currentIndexChanged, this,
                                 &TFormOptions::ComboBoxResolutionChange);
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

void TFormOptions::ComboBoxResolutionChange()
{
    const int index = ui->ComboBoxResolution->currentIndex();
    if (index < 0 || index >= static_cast<int>(VideoSizeTable.size()))
        return;
    const TVideoSizeTableRow& row = VideoSizeTable[static_cast<size_t>(index)];
    const bool h264 = ui->ComboBoxVideoFormat->currentIndex() == 0;
    ui->EditVideoBitRate->SetValue(h264 ? row.BitRateH264 : row.bitRateMP2);
}

void TFormOptions::ButtonDir1Click()
{
    const int tag = sender() ? sender()->property("Tag").toInt() : 0;
    if (tag == 1)
        ChooseFolder(ui->EditVideoDir);
    else if (tag == 2)
        ChooseFolder(ui->EditOutputDir);
}

void TFormOptions::ChooseFolder(QLineEdit* edit)
{
    const PlatformValues& platform = PlatformValues::current();
    const QString start = ExpandSettingsPath(FDbFile, edit->text());
    QString chosen = IUserPrompts::Current().ChooseFolder(this, LoadResString(rsSelectDirectory), start);
    if (chosen.isEmpty())
        return;
    chosen = QDir::toNativeSeparators(chosen);
    // The separator goes before contracting, so that the settings folder itself chosen with its
    // separator stays whole. A root keeps it: without it nothing would be left.
    if (chosen.endsWith(platform.pathSeparator) && chosen.size() > platform.pathSeparator.size())
        chosen.chop(platform.pathSeparator.size());
    edit->setText(ContractSettingsPath(FDbFile, chosen, platform));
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
