#pragma once

#include "platform/IUserPrompts.h"

#include <cstdio>

// The prompts of a program without windows, which has no one to ask: each question is written to
// `stream` with the answer taken for it, the most cautious of its buttons (Cancel, then No, then
// OK, then Yes); messages are written there too, choosers choose nothing and say so, and a beep
// is silent.
class TConsolePrompts final : public IUserPrompts
{
public:
    explicit TConsolePrompts(FILE* stream = stderr) : FStream(stream) {}

    TButton Ask(QObject* owner, TKind kind, const QString& caption, const QString& text, TButtons buttons,
                TButton defaultButton, const TPlacement& placement) override;
    void ShowMessage(QObject* owner, TKind kind, const QString& caption, const QString& text,
                     const TPlacement& placement) override;
    QString ChooseFolder(QObject* owner, const QString& title, const QString& startFolder) override;
    QStringList ChooseFiles(QObject* owner, const QString& title, const QString& startFolder,
                            const QStringList& nameFilters, bool multiple) override;
    void Beep() override {}

    // The answer a question with `buttons` gets here.
    static TButton CautiousAnswer(TButtons buttons);

private:
    void WriteLine(const QString& line);

    FILE* FStream;
};
