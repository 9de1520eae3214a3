/*
 * Keeps one process-wide pointer to the prompts in use, starting at a silent instance that refuses
 * every request. AskText is not overridden, since its inherited answer is already none.
 */
#include "platform/IUserPrompts.h"

namespace {

// Answers as a program that cannot ask: no choice, nothing chosen.
class TSilentPrompts final : public IUserPrompts
{
public:
    TButton Ask(QObject*, TKind, const QString&, const QString&, TButtons, TButton,
                const TPlacement&) override
    {
        return TButton::None;
    }
    void ShowMessage(QObject*, TKind, const QString&, const QString&, const TPlacement&) override {}
    QString ChooseFolder(QObject*, const QString&, const QString&) override { return {}; }
    QStringList ChooseFiles(QObject*, const QString&, const QString&, const QStringList&, bool) override
    {
        return {};
    }
    void Beep() override {}
};

TSilentPrompts SilentPrompts;
// Not an owner: installed prompts must outlive their time as the current ones.
IUserPrompts* CurrentPrompts = &SilentPrompts;

} // namespace

IUserPrompts& IUserPrompts::Current()
{
    return *CurrentPrompts;
}

IUserPrompts* IUserPrompts::SetCurrent(IUserPrompts* prompts)
{
    // May be the silent instance; handing it back to SetCurrent later restores the earlier state.
    IUserPrompts* previous = CurrentPrompts;
    CurrentPrompts = prompts ? prompts : &SilentPrompts;
    return previous;
}
