/*
 * Hands each message to whichever prompts object is current at the call, so replacing that object
 * redirects later messages as well.
 */
#include "app/TMessageBoxNotifier.h"

#include "platform/IUserPrompts.h"

void TMessageBoxNotifier::ShowError(const QString& caption, const QString& text)
{
    IUserPrompts::Current().ShowMessage(nullptr, IUserPrompts::TKind::Error, caption, text);
}

void TMessageBoxNotifier::ShowWarning(const QString& caption, const QString& text)
{
    IUserPrompts::Current().ShowMessage(nullptr, IUserPrompts::TKind::Warning, caption, text);
}
