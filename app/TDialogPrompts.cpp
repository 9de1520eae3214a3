/*
 * Asks the user through Qt's modal dialogs and turns their answers into the types of IUserPrompts.
 * Ask and ShowMessage build a message box and pass it to Run, which places it, shows it and waits;
 * text, folders and files are asked for with Qt's input and file dialogs. Nothing is kept between
 * calls. Apart from Beep, each method returns only when its dialog is closed, and events go on
 * being handled meanwhile, so callers must expect their own state to change during the call. Like
 * all widgets, the dialogs belong on the GUI thread.
 */
#include "app/TDialogPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

// An owner that is null or not a widget gives null, and the dialog then has no parent window.
QWidget* OwnerWindow(QObject* owner)
{
    auto* widget = qobject_cast<QWidget*>(owner);
    return widget ? widget->window() : nullptr;
}

QMessageBox::Icon IconOf(IUserPrompts::TKind kind)
{
    // There is no default label, so that a compiler can warn when a kind is added but not handled
    // here.
    switch (kind) {
    case IUserPrompts::TKind::Information:
        return QMessageBox::Information;
    case IUserPrompts::TKind::Warning:
        return QMessageBox::Warning;
    case IUserPrompts::TKind::Error:
        return QMessageBox::Critical;
    case IUserPrompts::TKind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Serves both directions. A new button needs a row here: without one it is left out of the box.
constexpr std::pair<IUserPrompts::TButton, QMessageBox::StandardButton> ButtonPairs[] = {
    {IUserPrompts::TButton::Ok, QMessageBox::Ok},
    {IUserPrompts::TButton::Cancel, QMessageBox::Cancel},
    {IUserPrompts::TButton::Yes, QMessageBox::Yes},
    {IUserPrompts::TButton::No, QMessageBox::No},
};

QMessageBox::StandardButtons StandardButtonsOf(IUserPrompts::TButtons buttons)
{
    QMessageBox::StandardButtons result;
    for (const auto& [ours, standard] : ButtonPairs) {
        if (buttons.testFlag(ours))
            result |= standard;
    }
    return result;
}

QMessageBox::StandardButton StandardButtonOf(IUserPrompts::TButton button)
{
    for (const auto& [ours, standard] : ButtonPairs) {
        if (ours == button)
            return standard;
    }
    return QMessageBox::NoButton;
}

// Takes the number that exec returns; one that is no standard button in the table becomes None.
IUserPrompts::TButton ButtonOf(int standard)
{
    for (const auto& [ours, theirs] : ButtonPairs) {
        if (theirs == standard)
            return ours;
    }
    return IUserPrompts::TButton::None;
}

// Shows `box` modally, on top and in the foreground, at the place asked for; returns its answer.
int Run(QMessageBox& box, QObject* owner, const IUserPrompts::TPlacement& placement)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* ownerWidget = qobject_cast<QWidget*>(owner);
    // Needs both a point and an owner that is a widget, since the point is in the owner's
    // coordinates; otherwise Qt places the box.
    if (placement.atOwnerPoint && ownerWidget) {
        // The box has not been shown yet, so its size is settled here for the limits below to use.
        box.adjustSize();
        QPoint at = ownerWidget->mapToGlobal(*placement.atOwnerPoint);
        // Kept wholly on the screen, so that its buttons stay within reach.
        if (const QScreen* screen = ownerWidget->screen()) {
            const QRect area = screen->availableGeometry();
            // On an area from 0 to 1919, a box 400 wide asked for at 1800 moves to 1519. The qMax
            // keeps the upper limit from falling below the lower one when the box is larger than
            // the screen; it then starts at the left or top edge.
            at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - box.width())));
            at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - box.height())));
        }
        box.move(at);
    }
    box.raise();
    box.activateWindow();
    return box.exec();
}

} // namespace

IUserPrompts::TButton TDialogPrompts::Ask(QObject* owner, TKind kind, const QString& caption,
                                          const QString& text, TButtons buttons, TButton defaultButton,
                                          const TPlacement& placement)
{
    QMessageBox box(IconOf(kind), caption, text, StandardButtonsOf(buttons), OwnerWindow(owner));
    box.setInformativeText(placement.informativeText);
    // With None, the choice of the default button is left to Qt.
    if (defaultButton != TButton::None)
        box.setDefaultButton(StandardButtonOf(defaultButton));
    // Without a Cancel button the box would take No for Esc and for its close button; closed so, the
    // box has no answer, and the caller takes the most cautious one it offered.
    QPushButton* noAnswer = nullptr;
    // A hidden button takes Esc and the close button instead. It must be in the box before it can
    // be made the escape button, and the box owns it. With Cancel offered none is added, as Qt
    // takes Cancel for Esc.
    if (!buttons.testFlag(TButton::Cancel)) {
        noAnswer = box.addButton(QString(), QMessageBox::RejectRole);
        noAnswer->hide();
        box.setEscapeButton(noAnswer);
    }
    const int answer = Run(box, owner, placement);
    // Asked of the box itself, because for a button that is not a standard one exec returns a
    // value with no fixed meaning.
    if (noAnswer && box.clickedButton() == noAnswer)
        return TButton::None;
    return ButtonOf(answer);
}

void TDialogPrompts::ShowMessage(QObject* owner, TKind kind, const QString& caption, const QString& text,
                                 const TPlacement& placement)
{
    QMessageBox box(IconOf(kind), caption, text, QMessageBox::Ok, OwnerWindow(owner));
    box.setInformativeText(placement.informativeText);
    Run(box, owner, placement);
}

std::optional<QString> TDialogPrompts::AskText(QObject* owner, const QString& caption, const QString& label,
                                               const QString& initial)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(OwnerWindow(owner), caption, label, QLineEdit::Normal, initial, &ok);
    // `ok` tells a cancelled dialog from an empty text that was accepted: the first gives nullopt,
    // the second an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

QString TDialogPrompts::ChooseFolder(QObject* owner, const QString& title, const QString& startFolder)
{
    // Cancelling gives an empty string.
    return QFileDialog::getExistingDirectory(OwnerWindow(owner), title, startFolder);
}

QStringList TDialogPrompts::ChooseFiles(QObject* owner, const QString& title, const QString& startFolder,
                                        const QStringList& nameFilters, bool multiple)
{
    QFileDialog dialog(OwnerWindow(owner), title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Either way only existing files can be chosen; `multiple` decides whether the list returned
    // may hold more than one.
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.first());
    // A cancelled dialog gives an empty list, so callers need no separate flag.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void TDialogPrompts::Beep()
{
    QApplication::beep();
}
