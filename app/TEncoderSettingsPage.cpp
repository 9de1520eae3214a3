#include "app/TEncoderSettingsPage.h"

#include "binding/TJsonComp.h"
#include "binding/TLayerOfComps.h"
#include "engine/settings/ContractSettingsPath.h"
#include "engine/settings/SettingsReaders.h"
#include "engine/settings/TAudioCodecRow.h"
#include "engine/settings/TContainerRow.h"
#include "engine/settings/TRateMode.h"
#include "engine/settings/TStreamChoice.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "engine/settings/TVideoRateTableRow.h"
#include "engine/settings/TVideoSizeTableRow.h"
#include "platform/IUserPrompts.h"
#include "platform/PlatformValues.h"
#include "platform/ResStrings.h"
#include "ui_TEncoderSettingsPage.h"

#include <QDir>
#include <QStandardItemModel>

#include <utility>

namespace {

// The resolution list stores each row by a text of its own (the item data), which is the item's
// text for the sized rows and the row's name for the source size, whose shown text is translated.
void ResolutionLoad(TJsonComp& comp)
{
    auto* combo = qobject_cast<QComboBox*>(comp.Component());
    if (!combo)
        return;
    const QString stored = comp.Current().asString();
    int index = combo->count() > 0 ? 0 : -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == stored) {
            index = i;
            break;
        }
    }
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
    else
        Q_EMIT combo->currentIndexChanged(index);
}

void ResolutionSave(TJsonComp& comp)
{
    auto* combo = qobject_cast<QComboBox*>(comp.Component());
    if (!combo)
        return;
    comp.SetCurrent(JsonValue::makeString(combo->currentData().toString()));
}

// The lists of the encoder choice store a row's name, whatever the language shows.
void selectData(QComboBox* combo, const QString& data)
{
    const int index = combo->findData(data);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

void setData(QComboBox* combo, const QStringList& data)
{
    for (int i = 0; i < combo->count() && i < data.size(); ++i)
        combo->setItemData(i, data.at(i));
}

} // namespace

TEncoderSettingsPage::TEncoderSettingsPage(TDbFile& store, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TEncoderSettingsPage>()), FDbFile(store)
{
    ui->setupUi(this);
    const PlatformValues& platform = PlatformValues::current();
    ui->EditOutputDir->setText(platform.defaultOutputDir);
    ui->EditVideoDir->setText(platform.defaultSourceDir);

    for (size_t i = 0; i < VideoSizeTable.size(); ++i) {
        const TVideoSizeTableRow& row = VideoSizeTable[i];
        if (int(i) == SourceSizeRow) {
            ui->ComboBoxResolution->addItem(LoadResString(rsSourceSize), row.text);
        } else {
            const QString text = QStringLiteral("%1 %2x%3").arg(row.text).arg(row.x).arg(row.y);
            ui->ComboBoxResolution->addItem(text, text);
        }
    }
    ui->ComboBoxResolution->setCurrentIndex(DefaultVideoSizeRow);
    for (const TVideoRateTableRow& row : VideoRateTable)
        ui->ComboBoxFrameRate->addItem(row.text);
    ui->ComboBoxFrameRate->setCurrentIndex(DefaultVideoRateRow);
    ShowRateMode();
    for (const TVideoEncoderRow& row : VideoEncoderTable())
        ui->ComboBoxVideoCodec->addItem(row.Caption, row.Name);
    for (const TContainerRow& row : ContainerTable())
        ui->ComboBoxContainer->addItem(row.Caption, row.Name);
    for (const TAudioCodecRow& row : AudioCodecTable())
        ui->ComboBoxAudioCodec->addItem(row.Caption, row.Name);
    setData(ui->ComboBoxAudioChannels, {QStringLiteral("stereo"), QStringLiteral("source")});
    setData(ui->ComboBoxSubtitles, {QStringLiteral("none"), QStringLiteral("copy")});
    // The codec list takes the place of the format list, which stays to write "VFormat" for the
    // programs that know only that.
    ui->GroupBox7->hide();
    connect(ui->ComboBoxVideoCodec, &QComboBox::currentIndexChanged, this,
            &TEncoderSettingsPage::VideoCodecChange);

    connect(ui->ButtonDir1, &QPushButton::clicked, this, &TEncoderSettingsPage::ButtonDir1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TEncoderSettingsPage::ButtonDir1Click);
    connect(ui->ComboBoxRateMode, &QComboBox::currentIndexChanged, this, &TEncoderSettingsPage::ShowRateMode);
    SetResolutionChangeHandlers(true);
}

// The binding goes before the controls it refers to; it never touches them on the way out.
TEncoderSettingsPage::~TEncoderSettingsPage() = default;

QWidget* TEncoderSettingsPage::FilesPage() const
{
    return ui->TabSheet1;
}

QWidget* TEncoderSettingsPage::EncoderPage() const
{
    return ui->TabSheet3;
}

QWidget* TEncoderSettingsPage::StreamsPage() const
{
    return ui->TabSheet4;
}

void TEncoderSettingsPage::Bind(TLayerOfComps& layer)
{
    layer.AddComp(QStringLiteral("WinVideoDir"), ui->EditVideoDir, vt_String);
    layer.AddComp(QStringLiteral("OutputDir"), ui->EditOutputDir, vt_String);
    TJsonComp::Create(&layer, QStringLiteral("Resolution"), ui->ComboBoxResolution, vt_String, JsonValue(),
                      ResolutionLoad, ResolutionSave);
    layer.AddComp(QStringLiteral("BitRate"), ui->EditVideoBitRate, vt_Integer);
    layer.AddComp(QStringLiteral("AspectRatio"), ui->ComboBoxAspect, vt_String);
    layer.AddComp(QStringLiteral("FrameRate"), ui->ComboBoxFrameRate, vt_String);
    layer.AddComp(QStringLiteral("NormalizeAudio"), ui->CheckBoxNormalizeAudio, vt_String);
    layer.AddComp(QStringLiteral("KeepExt"), ui->CheckBoxKeepExtention, vt_String);
    layer.AddComp(QStringLiteral("VFormat"), ui->ComboBoxVideoFormat, vt_Integer);
    layer.AddComp(QStringLiteral("Rotate"), ui->ComboBoxRotate, vt_Integer);
    layer.AddComp(QStringLiteral("EDebug"), ui->CheckBoxElog, vt_String);
    layer.AddComp(QStringLiteral("Start"), ui->EditStart, vt_String);
    layer.AddComp(QStringLiteral("Duration"), ui->EditDuration, vt_String);
    layer.AddComp(QStringLiteral("Filters"), ui->EditFilters, vt_String);
    layer.AddComp(QStringLiteral("RateMode"), ui->ComboBoxRateMode, vt_Integer);
    layer.AddComp(QStringLiteral("Quality"), ui->EditQuality, vt_Integer);
    const auto dataLoad = [](TJsonComp& comp) {
        if (auto* combo = qobject_cast<QComboBox*>(comp.Component()))
            selectData(combo, comp.Current().asString());
    };
    for (const auto& [key, combo] : {std::pair{QStringLiteral("VideoCodec"), ui->ComboBoxVideoCodec},
                                     std::pair{QStringLiteral("Container"), ui->ComboBoxContainer},
                                     std::pair{QStringLiteral("AudioCodec"), ui->ComboBoxAudioCodec},
                                     std::pair{QStringLiteral("AudioChannels"), ui->ComboBoxAudioChannels},
                                     std::pair{QStringLiteral("Subtitles"), ui->ComboBoxSubtitles}})
        TJsonComp::Create(&layer, key, combo, vt_String, JsonValue(), dataLoad, ResolutionSave);
    layer.AddComp(QStringLiteral("AudioBitRate"), ui->EditAudioBitRate, vt_Integer);
    layer.AddComp(QStringLiteral("AudioTracks"), ui->EditAudioTracks, vt_String);
    layer.AddComp(QStringLiteral("HardwareJobs"), ui->EditHardwareJobs, vt_Integer);
}

void TEncoderSettingsPage::Load(TLayerOfComps& layer, const JsonValue& record)
{
    BeginLoad();
    layer.SetCompInfo(record);
    // A record from before the choice names its encoder by "VFormat", its container by the
    // encoder.
    const TStreamChoice choice = TStreamChoice::Read(record.isObject() ? record : JsonValue::makeObject());
    selectData(ui->ComboBoxVideoCodec, choice.VideoName);
    selectData(ui->ComboBoxContainer, choice.ContainerName);
    EndLoad();
}

// Loading selects the stored resolution and format; their change handler would then replace the
// stored bit rate by the preset's, so it is connected only once the load is done.
void TEncoderSettingsPage::BeginLoad()
{
    SetResolutionChangeHandlers(false);
}

void TEncoderSettingsPage::EndLoad()
{
    SetResolutionChangeHandlers(true);
    ShowRateMode();
}

void TEncoderSettingsPage::SetResolutionChangeHandlers(bool connected)
{
    disconnect(FResolutionChange);
    disconnect(FVideoFormatChange);
    if (!connected)
        return;
    FResolutionChange = connect(ui->ComboBoxResolution, &QComboBox::currentIndexChanged, this,
                                &TEncoderSettingsPage::ComboBoxResolutionChange);
    FVideoFormatChange = connect(ui->ComboBoxVideoFormat, &QComboBox::currentIndexChanged, this,
                                 &TEncoderSettingsPage::ComboBoxResolutionChange);
}

void TEncoderSettingsPage::ComboBoxResolutionChange()
{
    const int index = ui->ComboBoxResolution->currentIndex();
    if (index < 0 || index >= static_cast<int>(VideoSizeTable.size()))
        return;
    const TVideoSizeTableRow& row = VideoSizeTable[static_cast<size_t>(index)];
    const bool h264 = ui->ComboBoxVideoFormat->currentIndex() == 0;
    const qint32 proposed = h264 ? row.BitRateH264 : row.bitRateMP2;
    if (proposed > 0) // the source size proposes none: the rate typed stays
        ui->EditVideoBitRate->SetValue(proposed);
}

// A constant quality has no bit rate: its field stands where the rate's was.
void TEncoderSettingsPage::ShowRateMode()
{
    const bool quality = ui->ComboBoxRateMode->currentIndex() == int(TRateMode::constantQuality);
    ui->EditVideoBitRate->setVisible(!quality);
    ui->Label1->setVisible(!quality);
    ui->EditQuality->setVisible(quality);
    ui->LabelQuality->setVisible(quality);
}

// "VFormat" follows the codec, so that a program that knows only it converts MPEG-2 as MPEG-2 and
// everything else as H.264.
void TEncoderSettingsPage::VideoCodecChange()
{
    const bool mpeg2 = ui->ComboBoxVideoCodec->currentData().toString() == u"mpeg2";
    ui->ComboBoxVideoFormat->setCurrentIndex(mpeg2 ? 1 : 0);
    const TVideoEncoderRow* row = FindVideoEncoder(ui->ComboBoxVideoCodec->currentData().toString());
    // Only the containers the encoder may go into are offered.
    for (int i = 0; i < ui->ComboBoxContainer->count(); ++i) {
        const bool takes = row && row->Takes(ui->ComboBoxContainer->itemData(i).toString());
        qobject_cast<QStandardItemModel*>(ui->ComboBoxContainer->model())->item(i)->setEnabled(takes);
    }
    if (row && !row->Takes(ui->ComboBoxContainer->currentData().toString()))
        selectData(ui->ComboBoxContainer, row->Containers.first());
}

void TEncoderSettingsPage::ButtonDir1Click()
{
    const int tag = sender() ? sender()->property("Tag").toInt() : 0;
    if (tag == 1)
        ChooseFolder(ui->EditVideoDir);
    else if (tag == 2)
        ChooseFolder(ui->EditOutputDir);
}

void TEncoderSettingsPage::ChooseFolder(QLineEdit* edit)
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
