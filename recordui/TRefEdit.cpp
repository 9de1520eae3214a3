/*
 * Keeps a reference to one record and turns it into what the field shows. Picks, drops, clears and
 * assignments from code all end in WriteRecordID, which finds the matching registration, stores
 * the reference, redraws through UpdateDisplay, calls OnChange and closes an open picker, in that
 * order. CurrCollData is worked out only there, so a collection has to be registered before a
 * reference to it is written. Drags go through RefDragOver for the verdict and RefDragDrop for the
 * effect, both comparing collections by Name() and not by pointer.
 */
#include "recordui/TRefEdit.h"

#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordui/TJFrame.h"
#include "recordui/TJFrameDragData.h"
#include "recordui/TRecTree.h"
#include "recordui/TRefEditRule.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QToolButton>

#include <exception>
#include <functional>

namespace {

QToolButton* InnerButton(TRefEdit* edit, const QString& suffix, const QString& caption)
{
    auto* button = new QToolButton(edit);
    button->setObjectName(edit->objectName() + suffix);
    button->setText(caption);
    // NoFocus leaves the keyboard focus where it was when a button is clicked; the arrow replaces
    // the text cursor that a child of a line edit would inherit.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

// The caption of the first folder entry with identifier `id` in a tree record, at any depth.
bool FindFolder(const JsonValue& entries, const QString& id, QString& caption)
{
    // Depth first, each folder compared before its children. An entry without "child" is passed
    // over, so a record with the same identifier is not taken for a folder. With folder A holding
    // folder B, a search for B misses at A, descends into A's children and returns B's text. On
    // false, `caption` is unchanged.
    for (const JsonValue& entry : entries.items()) {
        if (!entry.hasMember(QStringLiteral("child")))
            continue;
        if (entry.member(QStringLiteral("_ID")).asString() == id) {
            caption = entry.member(QStringLiteral("text")).asString();
            return true;
        }
        if (FindFolder(entry.member(QStringLiteral("child")), id, caption))
            return true;
    }
    return false;
}

} // namespace

TRefEdit::TRefEdit(QWidget* parent)
    : QLineEdit(parent), FButton(InnerButton(this, QStringLiteral("Btn"), QStringLiteral("..."))),
      FBtnOpen(InnerButton(this, QStringLiteral("BtnOpen"), QStringLiteral("O")))
{
    RegisterRefEditRule();
    QLineEdit::setReadOnly(true);
    setAcceptDrops(true);
    connect(FButton, &QToolButton::clicked, this, &TRefEdit::ShowPicker);
    connect(FBtnOpen, &QToolButton::clicked, this, &TRefEdit::OpenRecord);
    // The inner buttons are named after the edit, also when it is named after it was made.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        FButton->setObjectName(name + QStringLiteral("Btn"));
        FBtnOpen->setObjectName(name + QStringLiteral("BtnOpen"));
    });
    ApplyEnabled();
    UpdateDisplay();
    LayoutButtons();
}

TRefEdit::~TRefEdit()
{
    // The picker is a child window of the edit and goes with it; nothing of it may call back.
    if (FdForm)
        FdForm->disconnect(this);
}

void TRefEdit::AddCollData(const TCollectionData& aCollData)
{
    // ApplyEnabled has to follow, as the first registration is what makes "..." usable.
    CollData.append(aCollData);
    ApplyEnabled();
}

void TRefEdit::SetEnableEmpty(bool value)
{
    FEnableEmpty = value;
    UpdateDisplay();
}

void TRefEdit::SetReadOnly(bool value)
{
    FReadOnly = value;
    SetEnabled(Enabled());
}

void TRefEdit::SetEnabled(bool value)
{
    setEnabled(value);
    ApplyEnabled();
}

void TRefEdit::ApplyEnabled()
{
    // Without a registration there is nothing to pick from.
    FButton->setEnabled(isEnabled() && !FReadOnly && !CollData.isEmpty());
}

void TRefEdit::SetVisible(bool value)
{
    setVisible(value);
    FButton->setVisible(value);
}

void TRefEdit::WriteRecordID(const TrefID& value)
{
    // A collection that is not registered has no registration to show the name with.
    CurrCollData = {};
    for (const TCollectionData& data : CollData) {
        if (data.Records && data.Records->Name() == value.Collection) {
            CurrCollData = data;
            break;
        }
    }
    F_ID = value;
    UpdateDisplay();
    // Fires on every write, also when the reference is the same as before. The handler finds the
    // new reference already stored and shown.
    if (OnChange)
        OnChange(this);
    if (FdForm)
        FdForm->close();
}

void TRefEdit::ShowEmpty()
{
    setAlignment(Qt::AlignCenter);
    FBtnOpen->hide();
    QPalette colours = palette();
    // QPalette() carries the application's default colours, so a permitted empty field regains its
    // normal background after having been red.
    colours.setColor(QPalette::Base, FEnableEmpty ? QPalette().color(QPalette::Base) : QColor(Qt::red));
    setPalette(colours);
    setText(QString());
}

bool TRefEdit::FolderCaption(const QString& id, QString& caption) const
{
    if (!CurrCollData.Tree || id.isEmpty())
        return false;
    return FindFolder(CurrCollData.Tree->GetRecord(CurrCollData.TreeID), id, caption);
}

void TRefEdit::UpdateDisplay()
{
    if (CurrCollData.Records) {
        QString text;
        bool found = false;
        bool canOpen = false;
        // SetFolderSelect does not redraw, so the mode should be set before the reference is
        // written. In folder mode canOpen stays false: a folder has no form for "O" to open.
        if (FFolderSelect) {
            found = FolderCaption(F_ID._ID, text);
        } else {
            const JsonValue record = CurrCollData.Records->GetRecord(F_ID._ID);
            // Existence decides, not the name: a record with an empty Name still counts as found
            // and keeps its "O".
            found = !record.isNone();
            text = record.member(QStringLiteral("Name")).asString();
            canOpen = found;
        }
        if (found) {
            setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setPalette(QPalette());
            setText(text);
            // isHidden() tells whether "..." was hidden explicitly; isVisible() would also be
            // false while the window is not yet shown, and "O" would then be missing.
            FBtnOpen->setVisible(canOpen && !FButton->isHidden());
            return;
        }
    }
    ShowEmpty();
}

void TRefEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    LayoutButtons();
}

void TRefEdit::LayoutButtons()
{
    const int v = hasFrame() ? 1 : 0;
    // With a frame, a width of 200 and a height of 24, v is 1 and side is 22: "..." starts at 177,
    // "O" at 154, and the text keeps 46 pixels free on the right. The lower bound of 0 covers an
    // edit less than two pixels high.
    const int side = std::max(0, height() - 2 * v);
    FButton->setGeometry(width() - side - v, v, side, side);
    FBtnOpen->setGeometry(width() - 2 * side - 2 * v, v, side, side);
    // The text stops before the buttons.
    setTextMargins(0, 0, 2 * side + 2 * v, 0);
}

void TRefEdit::OpenRecord()
{
    if (F_ID.Collection.isEmpty() || F_ID._ID.isEmpty())
        return;
    try {
        for (const TCollectionData& data : CollData) {
            if (data.Records && data.Records->Name() == F_ID.Collection)
                data.Records->FormShow(F_ID._ID);
        }
    } catch (const std::exception& e) {
        // A form class that is not registered: said as any failed command is.
        IUserPrompts::Current().ShowMessage(this, IUserPrompts::TKind::Error, LoadResString(rsError),
                                            QString::fromStdString(e.what()));
    }
}

bool TRefEdit::RefDragOver(TJFrame* frame, const QPoint& at)
{
    bool accept = false;
    const TDbCollectionItem* records = frame ? frame->CollectionsData().Records : nullptr;
    for (const TCollectionData& registration : CollData) {
        if (records && registration.Records && registration.Records->Name() == records->Name())
            accept = true;
    }
    // The handler has the last word and can turn the verdict either way, but it is not asked about
    // a drag without a frame. RefDragDrop checks the registrations again by itself, so accepting
    // an unregistered collection here does not make its drop change the reference.
    if (frame && OnDragOver)
        OnDragOver(this, frame->RecTree(), at, accept);
    return accept;
}

void TRefEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (RefDragOver(TJFrameDragData::FrameOf(event->mimeData()), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRefEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (RefDragOver(TJFrameDragData::FrameOf(event->mimeData()), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRefEdit::dropEvent(QDropEvent* event)
{
    RefDragDrop(TJFrameDragData::FrameOf(event->mimeData()));
    event->acceptProposedAction();
}

void TRefEdit::RefDragDrop(TJFrame* frame)
{
    const TDbCollectionItem* records = frame ? frame->CollectionsData().Records : nullptr;
    if (!records)
        return;
    for (const TCollectionData& registration : CollData) {
        if (registration.Records && registration.Records->Name() == records->Name()) {
            WriteRecordID({frame->GetCurrentID(), records->Name()});
            return;
        }
    }
}
