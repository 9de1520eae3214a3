#pragma once

#include "platform/IUserPrompts.h"

// The program's prompts: the toolkit's message boxes, file and folder choosers and beep. Boxes
// belong to the window of their owner (none: the application), stay on top of other windows and
// come to the foreground.
class TDialogPrompts final : public IUserPrompts
{
public:
    TButton Ask(QObject* owner, TKind kind, const QString& caption, const QString& text, TButtons buttons,
                TButton defaultButton, const TPlacement& placement) override;
    void ShowMessage(QObject* owner, TKind kind, const QString& caption, const QString& text,
                     const TPlacement& placement) override;
    QString ChooseFolder(QObject* owner, const QString& title, const QString& startFolder) override;
    QStringList ChooseFiles(QObject* owner, const QString& title, const QString& startFolder,
                            const QStringList& nameFilters, bool multiple) override;
    std::optional<QString> AskText(QObject* owner, const QString& caption, const QString& label,
                                   const QString& initial) override;
    void Beep() override;
};
