#pragma once

#include "app/TChildForm.h"

class QPushButton;
class TDbFile;
class TEncoderSettingsPage;
class TFormMain;
class TJFrame;

// The presets window: the presets of the collection "Presets" in their folders (a record-editing
// frame over the tree record "Presets" of "Trees"), each edited on the pages the options window
// shows. "Use" copies the selected preset into the settings record, after the frame has settled
// unsaved changes of it; the options windows opened from then on show it.
class TFormPresets final : public TChildForm
{
    Q_OBJECT

public:
    // The store must outlive the window.
    explicit TFormPresets(TDbFile& store, QWidget* parent = nullptr);
    ~TFormPresets() override;

    // Registers this window class with the main frame's class registry, under its class name.
    static void Register(TFormMain& mainForm);

    TJFrame* Frame() const { return FFrame; }
    TEncoderSettingsPage* Page() const { return FPage; }

    // Unsaved changes of the preset being edited are asked about first.
    bool CloseQuery() override;

    void BtnUseClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // "Use" is there for a preset, not for a folder.
    void UpdateUse();

    TDbFile& FDbFile;
    TJFrame* FFrame = nullptr;
    TEncoderSettingsPage* FPage = nullptr;
    QPushButton* FBtnUse = nullptr;
};
