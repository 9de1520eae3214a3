/*
 * Builds a window that edits stored presets and can copy one into the settings in use. A record
 * frame supplies the tree and the loading and saving, and the controls of a settings page, shown
 * in tabs, are bound to the frame's record layer. Closing and "Use" both go through the frame's
 * SaveQuery, and a refusal there stops either of them. The constructor binds the page and sets the
 * callbacks before it loads the tree.
 */
#include "app/TFormPresets.h"

#include "app/TEncoderSettingsPage.h"
#include "app/TFormMain.h"
#include "binding/TTreeViewOData.h"
#include "engine/settings/PresetStore.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbFile.h"
#include "recordui/TJFrame.h"
#include "recordui/TRecTree.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFormPresets::TFormPresets(TDbFile& store, QWidget* parent) : TChildForm(parent), FDbFile(store)
{
    setObjectName(QStringLiteral("FormPresets"));
    setWindowTitle(LoadResString(rsPresets));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FFrame = new TJFrame(this);
    FFrame->SetFrameTitle(LoadResString(rsPresets));
    column->addWidget(FFrame, 1);

    // The page object stays the owner of the binding while its three pages are handed to the tab
    // widget, so it must live as long as they do although it is never seen itself.
    FPage = new TEncoderSettingsPage(store, FFrame->RecordPage());
    FPage->hide(); // a holder only: its pages move into the tabs
    auto* tabs = new QTabWidget(FFrame->RecordPage());
    tabs->setObjectName(QStringLiteral("PresetPages"));
    tabs->addTab(FPage->FilesPage(), LoadResString(rsPageFilesAndDirectories));
    tabs->addTab(FPage->EncoderPage(), LoadResString(rsPageEncoder));
    tabs->addTab(FPage->StreamsPage(), LoadResString(rsStreamsPage));
    auto* pageColumn = new QVBoxLayout(FFrame->RecordPage());
    pageColumn->setContentsMargins(0, 4, 0, 0);
    pageColumn->addWidget(tabs);
    FPage->Bind(*FFrame->RecordLayer());
    // Both callbacks use FPage through this window, and they are set before LoadTree so that no
    // record loaded from the tree can miss them.
    FFrame->OnSetRecord = [this](TJFrame*, JsonValue&, bool) { FPage->BeginLoad(); };
    FFrame->OnAfterSetRecord = [this](TJFrame*) { FPage->EndLoad(); };

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("PanelButtons"));
    // 40 is the button's minimum height of 24 plus the row's margins of 8 above and 8 below;
    // change these together.
    buttons->setFixedHeight(40);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(8, 8, 8, 8);
    buttonRow->addStretch();
    FBtnUse = new QPushButton(LoadResString(rsUsePreset), buttons);
    FBtnUse->setObjectName(QStringLiteral("BtnUse"));
    FBtnUse->setAutoDefault(false);
    FBtnUse->setMinimumSize(75, 24);
    buttonRow->addWidget(FBtnUse);
    column->addWidget(buttons);
    connect(FBtnUse, &QPushButton::clicked, this, &TFormPresets::BtnUseClick);

    FFrame->SetCollectionsData(
        store.SC(PresetStore::Collection, PresetStore::TreeCollection, PresetStore::TreeID));
    FFrame->LoadTree();
    resize(860, 640);
    // An empty tree would pass for no presets at all, and one saved then could repeat a path.
    if (bool failed = false; PresetStore::ListPresets(store, &failed), failed)
        IUserPrompts::Current().ShowMessage(nullptr, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
                                            LoadResString(rsPresetsNotRead));
}

// The frame's binding goes with the frame, before the page's controls it refers to are freed.
TFormPresets::~TFormPresets() = default;

// The store is fetched when a window is made, not at registration, so DbF1() need only be valid by
// then. The window is made without a parent, which leaves its placing to the caller.
void TFormPresets::Register(TFormMain& mainForm)
{
    mainForm.RegisterFormClass(
        QString::fromLatin1(staticMetaObject.className()),
        [](TFormMain* owner) -> TChildForm* { return new TFormPresets(*owner->DbF1()); });
}

bool TFormPresets::CloseQuery()
{
    return FFrame->SaveQuery();
}

// Once closing has been agreed the question is not put a second time. On a refusal the event is
// ignored and the base class never sees it, so the window stays open.
void TFormPresets::closeEvent(QCloseEvent* event)
{
    if (!ClosingAgreed() && !CloseQuery()) {
        event->ignore();
        return;
    }
    TChildForm::closeEvent(event);
}

void TFormPresets::BtnUseClick()
{
    const QTreeWidgetItem* node = FFrame->RecTree()->currentItem();
    if (TJFrame::NodeIsFolder(node))
        return;
    // Read before SaveQuery, so the copy below is made from the preset that was selected at the
    // click. An empty ID ends the command before the user is asked anything.
    const QString id = FFrame->GetCurrentID();
    const QString name = FFrame->EditName()->text();
    // What is used is what the preset holds in the store: changes on the screen are settled first.
    if (id.isEmpty() || !FFrame->SaveQuery())
        return;
    // Must follow SaveQuery, because the copy is made from the store and not from the controls.
    const bool used = PresetStore::UsePreset(FDbFile, id);
    // Runs whether or not the copy succeeded, and before the warning, so the frame is back in
    // order while the message is up.
    FFrame->ShowSelected(false); // the preset stays loaded, its changes followed again
    if (!used)
        IUserPrompts::Current().ShowMessage(this, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
                                            FormatText(LoadResString(rsPresetNotUsed), {name}));
}
