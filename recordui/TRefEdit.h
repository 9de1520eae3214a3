#pragma once

#include "recordstore/RecordStoreTypes.h"
#include "recordui/TRecTree.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

class TJFrame;

// A read-only edit holding a reference to one record (TrefID) and showing the record's "Name". Two
// square buttons sit inside its right end: "..." opens the picker, a window in which the user
// chooses a registered collection (when there are several) and then a record from its tree; "O"
// opens the record in its collection's own form. A record dragged from a TJFrame's tree onto the edit
// becomes the reference when the frame's collection is registered. An empty reference, or one to a
// record that does not exist, shows an empty, centred field without "O", red unless EnableEmpty.
// Binds as {"_ID", "_CL"} (TRefEditRule).
class TRefEdit final : public QLineEdit
{
    Q_OBJECT

public:
    explicit TRefEdit(QWidget* parent = nullptr);
    ~TRefEdit() override;

    // Called while the picker's collection list is filled; CanAdd false leaves the collection out.
    using TonAddCollDataEvent =
        std::function<void(TRefEdit* Sender, const TCollectionData& CollData, bool& CanAdd)>;
    // Called after the edit itself has accepted (or refused) a drag from a frame's tree (Source); may
    // change Accept.
    using TDragOverEvent =
        std::function<void(TRefEdit* Sender, QObject* Source, const QPoint& at, bool& Accept)>;

    TrefID RecordID() const { return F_ID; }
    // Writes the reference: shows it, fires OnChange, and closes an open picker.
    void SetRecordID(const TrefID& value) { WriteRecordID(value); }
    QString TreeCaption() const { return FTreeCaption; }
    void SetTreeCaption(const QString& value) { FTreeCaption = value; }
    bool TreeNeedClear() const { return FNeedClear; }
    void SetTreeNeedClear(bool value) { FNeedClear = value; }
    bool CanDrag() const { return FCanDrag; }
    void SetCanDrag(bool value) { FCanDrag = value; }
    bool EnableEmpty() const { return FEnableEmpty; }
    void SetEnableEmpty(bool value);
    // The picker shows folders only, and a folder is then what is chosen.
    bool FolderSelect() const { return FFolderSelect; }
    void SetFolderSelect(bool value) { FFolderSelect = value; }
    // Disables "..." (the text is never typed in any case); "O" stays usable.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value);
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool value);

    std::function<void(TRefEdit* Sender)> OnChange;
    TonAddCollDataEvent OnAddCollData;
    TDragOverEvent OnDragOver;

    // The registered collections, in registration order, and the one of the referenced record.
    TColCollData CollData;
    TCollectionData CurrCollData;
    void AddCollData(const TCollectionData& aCollData);

    void UpdateDisplay();
    // "O": shows the referenced record in its collection's form.
    void OpenRecord();
    // "...": opens the picker (or brings back the open one).
    void ShowPicker();

    // The picker's parts while it is open (null otherwise).
    QWidget* Picker() const { return FdForm; }
    QPushButton* BtnClear() const { return FBtnClear; }
    QPushButton* BtnSelect() const { return FBtnSelect; }
    QPushButton* BtnBack() const { return FBtnBack; }
    QWidget* PanelButtons() const { return FPanelButtons; }
    TRecTree* TreeView() const { return FTreeView; }
    QListWidget* ListBox() const { return FListBox; }
    QToolButton* Button() const { return FButton; }
    QToolButton* BtnOpen() const { return FBtnOpen; }

    // The picker's commands.
    void SelectCollectionClick();
    void BackClick();
    void SelectRecordClick();
    void ClearClick();
    void LoadPickerTree();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void WriteRecordID(const TrefID& value);
    void LayoutButtons();
    void ApplyEnabled();
    void ShowEmpty();
    // "Select" either chooses the collection selected in the list or the record selected in the tree.
    void SelectClick();
    // A drag carries the frame whose tree it started from (TJFrameDragData); it is accepted when the
    // frame's records collection is registered, and a drop refers to the frame's loaded record.
    bool RefDragOver(TJFrame* frame, const QPoint& at);
    void RefDragDrop(TJFrame* frame);
    // The caption of the folder `id` in the tree record of the current collection, if there is one.
    bool FolderCaption(const QString& id, QString& caption) const;

    QPointer<QWidget> FdForm;
    QPointer<QPushButton> FBtnClear;
    QPointer<QPushButton> FBtnSelect;
    QPointer<QPushButton> FBtnBack;
    QPointer<QWidget> FPanelButtons;
    QPointer<TRecTree> FTreeView;
    QPointer<QListWidget> FListBox;
    TrefID F_ID;
    QToolButton* FButton;
    QToolButton* FBtnOpen;
    QString FTreeCaption = QStringLiteral("TreeCaption");
    bool FNeedClear = false;
    bool FCanDrag = false;
    bool FEnableEmpty = false;
    bool FFolderSelect = false;
    bool FReadOnly = false;
    bool FSelectRecords = false;
};
