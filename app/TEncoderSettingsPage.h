#pragma once

#include "json/JsonValue.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class TDbFile;
class TLayerOfComps;

namespace Ui {
class TEncoderSettingsPage;
}

// The encoder and file controls of the settings, built once for every window that edits settings
// of that shape: the options window (the settings record) and the presets window (a preset). The
// page holds two pages, FilesPage() ("Files and Directories") and EncoderPage() ("Encoder"), which
// the window places where it shows its pages; the page itself stays their owner of handlers.
//
// Picking a resolution or a video format proposes the preset's bit rate; the constant quality
// shows its quality field in place of the bit rate. Both react to the user only: around a load
// (BeginLoad, EndLoad) a stored bit rate stays as stored.
class TEncoderSettingsPage final : public QWidget
{
    Q_OBJECT

public:
    // `store` is the settings store whose folder the "..." buttons' folder texts are relative to;
    // it must outlive the page.
    explicit TEncoderSettingsPage(TDbFile& store, QWidget* parent = nullptr);
    ~TEncoderSettingsPage() override;

    QWidget* FilesPage() const;
    QWidget* EncoderPage() const;
    // "Codecs and tracks": the video encoder, container, audio and subtitles.
    QWidget* StreamsPage() const;

    // Binds the controls to their keys in `layer`, in the record's order; each takes the value the
    // control holds now as its default.
    void Bind(TLayerOfComps& layer);
    // Loads `record` into `layer` (bound by Bind) between BeginLoad and EndLoad.
    void Load(TLayerOfComps& layer, const JsonValue& record);
    void BeginLoad();
    void EndLoad();

private:
    void SetResolutionChangeHandlers(bool connected);
    void ComboBoxResolutionChange();
    void ShowRateMode();
    void VideoCodecChange();
    void ButtonDir1Click();
    // Lets the user pick a folder for `edit`, starting at the folder the edit names.
    void ChooseFolder(QLineEdit* edit);

    std::unique_ptr<Ui::TEncoderSettingsPage> ui;
    TDbFile& FDbFile;
    QMetaObject::Connection FResolutionChange;
    QMetaObject::Connection FVideoFormatChange;
};
