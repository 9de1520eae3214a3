/*
 * Answers prompts without waiting for input: every text goes through WriteLine to one stream, and
 * the caller gets its result at once. Ask takes its answer from CautiousAnswer, then names that
 * button in the last line it writes. The stream is borrowed and not closed here, so it must stay
 * open while prompts are made.
 */
#include "platform/TConsolePrompts.h"

#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

namespace {

QString ButtonName(IUserPrompts::TButton button)
{
    switch (button) {
    case IUserPrompts::TButton::Yes:
        return LoadResString(rsButtonYes);
    case IUserPrompts::TButton::No:
        return LoadResString(rsButtonNo);
    case IUserPrompts::TButton::Ok:
        return LoadResString(rsButtonOk);
    case IUserPrompts::TButton::Cancel:
        return LoadResString(rsButtonCancel);
    case IUserPrompts::TButton::None:
        break;
    }
    // None has no caption, so a question without buttons is reported with an empty name.
    return {};
}

QString CaptionedText(const QString& caption, const QString& text)
{
    return caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
}

} // namespace

IUserPrompts::TButton TConsolePrompts::CautiousAnswer(TButtons buttons)
{
    // The order of this list is the rule: for Yes and No, Cancel is not offered, so No is returned
    // before Yes is tried.
    for (const TButton button : {TButton::Cancel, TButton::No, TButton::Ok, TButton::Yes}) {
        if (buttons.testFlag(button))
            return button;
    }
    return TButton::None;
}

IUserPrompts::TButton TConsolePrompts::Ask(QObject*, TKind, const QString& caption, const QString& text,
                                           TButtons buttons, TButton, const TPlacement& placement)
{
    // The caller's default button plays no part, so a default of Yes cannot turn into consent.
    const TButton answer = CautiousAnswer(buttons);
    WriteLine(CaptionedText(caption, text));
    if (!placement.informativeText.isEmpty())
        WriteLine(placement.informativeText);
    WriteLine(FormatText(LoadResString(rsCliNoOneToAsk), {ButtonName(answer)}));
    return answer;
}

void TConsolePrompts::ShowMessage(QObject*, TKind, const QString& caption, const QString& text,
                                  const TPlacement& placement)
{
    WriteLine(CaptionedText(caption, text));
    if (!placement.informativeText.isEmpty())
        WriteLine(placement.informativeText);
}

QString TConsolePrompts::ChooseFolder(QObject*, const QString& title, const QString&)
{
    WriteLine(CaptionedText(title, LoadResString(rsCliNoOneToChoose)));
    // An empty path stands for no choice, so callers must handle it.
    return {};
}

QStringList TConsolePrompts::ChooseFiles(QObject*, const QString& title, const QString&, const QStringList&,
                                         bool)
{
    WriteLine(CaptionedText(title, LoadResString(rsCliNoOneToChoose)));
    return {};
}

void TConsolePrompts::WriteLine(const QString& line)
{
    // Converted to the locale's encoding, newline included, so each line goes out in one write.
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), FStream);
    // Flushed per line, so a buffered stream shows the text before the caller acts on the answer.
    std::fflush(FStream);
}
