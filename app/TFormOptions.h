#pragma once

#include "app/TChildForm.h"
#include "recordstore/RecordStoreTypes.h"

#include <memory>

class TDbCollectionItem;
class TEncoderSettingsPage;
class TRecordResult;
class TDbFile;
class TFormMain;
class TLayerOfComps;

namespace Ui {
class TFormOptions;
}

// The options window: edits the settings record "Options" of the collection "Options" on the pages
// of TEncoderSettingsPage. The controls are bound to the record's keys; the window shows what the record held
// when it was opened (or the controls' initial values where a key is missing) and Save writes every key back,
// replacing the record whole. "Save as preset" stores what the window shows as a new preset. Several windows
// may be open: the record is read with its change counter and written with it, so a window whose record
// another one saved meanwhile is refused (and says so) instead of overwriting that save. A save that fails or
// is refused keeps the window open with the user's values.
class TFormOptions final : public TChildForm
{
    Q_OBJECT

public:
    // Reads the record of `store` at once; the store must outlive the window.
    explicit TFormOptions(TDbFile& store, QWidget* parent = nullptr);
    ~TFormOptions() override;

    // Registers this window class with the main frame's class registry, under the name the settings
    // store's collection "Options" gives (SettingsNames::OptionsForm), which is also its ClassName().
    static void Register(TFormMain& mainForm);
    QString ClassName() const override;

    // Adds a page to the page tree; the first page added is shown.
    void AddItem(const QString& t, QWidget* TabSheet);
    // Shows the page of the selected tree node under its title.
    void PageControlUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BitBtnSaveClick();
    // Asks for the preset's path (folders and name joined by "/") and stores the controls' values
    // there; the window stays open.
    void BitBtnSaveAsPresetClick();
    // Tells the user why Save did not write: the record was changed meanwhile, or the write failed.
    void ShowSaveRefused(const TRecordResult& saved);
    void BitBtnCancelClick();
    // Closes the window (its frame inside the main frame); closing frees it.
    void CloseWindow();

    std::unique_ptr<Ui::TFormOptions> ui;
    TDbFile& FDbFile;
    TCollectionData CollData;
    int FRecordCntr = 0; // the record's change counter as this window read or last wrote it
    std::unique_ptr<TLayerOfComps> LayerCommon; // root of the binding; owns LayerComps
    TLayerOfComps* LayerComps = nullptr;        // "Records": the bound controls
    TEncoderSettingsPage* FPage = nullptr;      // the controls; its pages stand in PageControlOpt
};
