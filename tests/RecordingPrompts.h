#pragma once

#include "platform/IUserPrompts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The prompts of every test that drives windows or controls: it answers from a script and records
// what was asked, so no test opens a modal loop. Installed as the current prompts for its lifetime.
//
//     RecordingPrompts prompts;
//     prompts.answers = {IUserPrompts::TButton::Yes};
//     ... drive the window ...
//     QCOMPARE(prompts.asked.size(), 1);
//     QCOMPARE(prompts.asked[0].text, expected);
class RecordingPrompts final : public IUserPrompts
{
public:
    // One prompt as it was shown.
    struct TPrompt
    {
        enum class TWhat
        {
            Ask,
            Message,
            Folder,
            Files,
            Text,
        } what;
        QObject* owner = nullptr;
        TKind kind = TKind::Information;
        QString caption; // or the chooser's title
        QString text;    // or the chooser's start folder
        TButtons buttons;
        TButton defaultButton = TButton::None;
        TPlacement placement;
        QStringList nameFilters;
        bool multiple = false;
    };

    // Answers to questions, taken in order; when none is left, a question is answered None.
    QList<TButton> answers;
    // Folders and file lists the choosers return, taken in order; when none is left they return nothing.
    QStringList folders;
    QList<QStringList> files;
    // Texts AskText returns, taken in order; when none is left it returns none (cancelled).
    QStringList typed;
    // Called when a prompt is shown, before it returns (e.g. to look at the windows meanwhile).
    std::function<void(const TPrompt&)> onPrompt;

    QList<TPrompt> asked; // every prompt, in order
    int beeps = 0;

    RecordingPrompts() : FPrevious(IUserPrompts::SetCurrent(this)) {}
    ~RecordingPrompts() override { IUserPrompts::SetCurrent(FPrevious); }
    RecordingPrompts(const RecordingPrompts&) = delete;
    RecordingPrompts& operator=(const RecordingPrompts&) = delete;

    // The texts of the questions and messages shown so far.
    QStringList texts() const
    {
        QStringList result;
        for (const TPrompt& prompt : asked) {
            if (prompt.what == TPrompt::TWhat::Ask || prompt.what == TPrompt::TWhat::Message)
                result << prompt.text;
        }
        return result;
    }

    TButton Ask(QObject* owner, TKind kind, const QString& caption, const QString& text, TButtons buttons,
                TButton defaultButton, const TPlacement& placement) override
    {
        TPrompt prompt{TPrompt::TWhat::Ask, owner,     kind, caption, text, buttons,
                       defaultButton,       placement, {},   false};
        record(prompt);
        return answers.isEmpty() ? TButton::None : answers.takeFirst();
    }
    void ShowMessage(QObject* owner, TKind kind, const QString& caption, const QString& text,
                     const TPlacement& placement) override
    {
        record({TPrompt::TWhat::Message,
                owner,
                kind,
                caption,
                text,
                TButton::Ok,
                TButton::Ok,
                placement,
                {},
                false});
    }
    QString ChooseFolder(QObject* owner, const QString& title, const QString& startFolder) override
    {
        record({TPrompt::TWhat::Folder,
                owner,
                TKind::Question,
                title,
                startFolder,
                {},
                TButton::None,
                {},
                {},
                false});
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    QStringList ChooseFiles(QObject* owner, const QString& title, const QString& startFolder,
                            const QStringList& nameFilters, bool multiple) override
    {
        record({TPrompt::TWhat::Files,
                owner,
                TKind::Question,
                title,
                startFolder,
                {},
                TButton::None,
                {},
                nameFilters,
                multiple});
        return files.isEmpty() ? QStringList() : files.takeFirst();
    }
    std::optional<QString> AskText(QObject* owner, const QString& caption, const QString& label,
                                   const QString& initial) override
    {
        record(
            {TPrompt::TWhat::Text, owner, TKind::Question, caption, label, {}, TButton::None, {}, {}, false});
        if (typed.isEmpty())
            return std::nullopt;
        return typed.takeFirst();
    }
    void Beep() override { ++beeps; }

private:
    IUserPrompts* FPrevious;

    void record(const TPrompt& prompt)
    {
        asked << prompt;
        if (onPrompt)
            onPrompt(prompt);
    }
};
