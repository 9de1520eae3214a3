#include "controls/TFloatSpinEdit.h"

#include "controls/TSpinButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

// Input handling and layout of TFloatSpinEdit: keys, focus, clipboard, the arrow buttons' place.

namespace {

const QChar backspaceCharacter = u'\b';
const QChar enterCharacter = u'\r';

// The character a key types, as the key rules see it; null for keys that only move, delete or run
// a command (arrows, Delete, shortcuts with Ctrl, Alt or Meta), which the edit handles alone.
QChar TypedCharacter(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        return backspaceCharacter;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return enterCharacter;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    if (text.isEmpty() || text.front() == QChar(0x7f))
        return {};
    // Text of more than one character (a surrogate pair, a composed sequence) is never a number.
    return text.size() == 1 ? text.front() : QChar(QChar::ReplacementCharacter);
}

// The standard context menu's entries have no object names; they are known by their own
// (translated) captions, which the menu builds with the same translation context.
bool IsPasteOrCutAction(const QAction* action)
{
    const QString text = action->text();
    return text.startsWith(QLineEdit::tr("&Paste")) || text.startsWith(QLineEdit::tr("Cu&t"));
}

} // namespace

bool TFloatSpinEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Drop: {
        ++FUserInput;
        const bool handled = QLineEdit::event(event);
        --FUserInput;
        return handled;
    }
    default:
        return QLineEdit::event(event);
    }
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (CanPasteOrCut())
            QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Up)
        StepUp();
    else if (event->key() == Qt::Key_Down)
        StepDown();

    const QChar c = TypedCharacter(event);
    if (c.isNull())
        QLineEdit::keyPressEvent(event);
    else
        TypeCharacter(event, c);
}

void TFloatSpinEdit::TypeCharacter(QKeyEvent* event, QChar c)
{
    const QChar separator = DecimalSeparator();
    bool accepted = false;
    if (c == u',' || c == u'.') {
        if (FPrecision < 0 && !text().contains(separator)) {
            // Either key types the locale's separator.
            QKeyEvent typed(event->type(), event->key(), event->modifiers(), QString(separator),
                            event->isAutoRepeat(), event->count());
            QLineEdit::keyPressEvent(&typed);
            return;
        }
    } else if (c == u'-') {
        const bool negativeAllowed = FMinValue < 0 || FMaxValue == FMinValue;
        accepted = CaretPosition() == 0 && !text().contains(u'-') && negativeAllowed;
    } else if (c >= u'0' && c <= u'9') {
        accepted = AcceptDigit(c);
    } else if (c.unicode() < 32 && c != enterCharacter) {
        accepted = c != backspaceCharacter || FEditorEnabled;
    }
    if (accepted) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    Beep();
    // Enter types nothing either way; the edit still reports it, so a dialog's default button works.
    if (c == enterCharacter)
        QLineEdit::keyPressEvent(event);
}

bool TFloatSpinEdit::AcceptDigit(QChar digit)
{
    const QChar separator = DecimalSeparator();
    // A leading zero gives way to the digit typed. A read-only text is not the keyboard's to change.
    if (!isReadOnly() && !text().contains(separator)) {
        if (text().startsWith(u'0')) {
            setText(QString());
        } else if (text().startsWith(QStringLiteral("-0"))) {
            setText(QStringLiteral("-"));
            setCursorPosition(1);
        }
    }
    if (CaretPosition() == 0 && text().contains(u'-'))
        return false; // no digit before the sign
    // The old text plus the digit, wherever the caret is and whatever is selected.
    const QString candidate = text() + digit;
    const qsizetype separatorAt = candidate.indexOf(separator);
    const qsizetype allowed =
        separatorAt >= 0 ? separatorAt + 1 - FPrecision : FDigits + (candidate.contains(u'-') ? 1 : 0);
    return candidate.size() <= allowed;
}

int TFloatSpinEdit::CaretPosition() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TFloatSpinEdit::CanPasteOrCut() const
{
    return FEditorEnabled && !isReadOnly();
}

bool TFloatSpinEdit::ChangeAllowed(const QString& input) const
{
    // setText starts a new undo history, so it leaves the edit unmodified; every other change is an
    // edit step of the history.
    return input == FShownText || FUserInput > 0 || !isModified() || CanPasteOrCut();
}

void TFloatSpinEdit::focusInEvent(QFocusEvent* event)
{
    const bool hadSelection = hasSelectedText();
    QLineEdit::focusInEvent(event);
    const bool leftPress =
        event->reason() == Qt::MouseFocusReason && (QApplication::mouseButtons() & Qt::LeftButton);
    if (FAutoSelect && !leftPress)
        selectAll();
    else if (!FAutoSelect && !hadSelection)
        deselect(); // the edit selects on Tab by itself
}

void TFloatSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // A menu popping up or the window losing activation leaves the focus with the field.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        ParseText(text());
        SetValue(FValue);
    }
    QLineEdit::focusOutEvent(event);
}

void TFloatSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!CanPasteOrCut()) {
        for (QAction* action : menu->actions()) {
            if (IsPasteOrCutAction(action))
                action->setEnabled(false);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TFloatSpinEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection clipboard.
    if (event->button() == Qt::MiddleButton && !CanPasteOrCut())
        return;
    QLineEdit::mouseReleaseEvent(event);
}

void TFloatSpinEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!CanPasteOrCut()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void TFloatSpinEdit::dropEvent(QDropEvent* event)
{
    // Dropped text arrives like pasted text.
    if (!CanPasteOrCut()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void TFloatSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    FitEditRect();
    PlaceButtons();
}

void TFloatSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinimumHeight());
}

void TFloatSpinEdit::FitEditRect()
{
    // The text stops short of the buttons.
    setTextMargins(0, 0, FButton->width() + 2, 0);
}

void TFloatSpinEdit::PlaceButtons()
{
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // Until the field is given a size (by a layout, a resize or showing), its height is a
    // placeholder, and the buttons keep their own.
    const int buttonHeight = testAttribute(Qt::WA_Resized) ? height() - 2 * frame : FButton->height();
    FButton->setGeometry(width() - FButton->width() - frame, frame, FButton->width(), buttonHeight);
}

int TFloatSpinEdit::MinimumHeight() const
{
    const int borderLine = 1;
    const int fontHeight = fontMetrics().height();
    const int systemFontHeight = QFontMetrics(QApplication::font()).height();
    return 4 * borderLine + fontHeight + qMin(fontHeight, systemFontHeight) / 4 + 2;
}
