#pragma once

#include "recordstore/IDbNotifier.h"

// The store's messages as message boxes of the current prompts, with no owner window.
class TMessageBoxNotifier final : public IDbNotifier
{
public:
    void ShowError(const QString& caption, const QString& text) override;
    void ShowWarning(const QString& caption, const QString& text) override;
};
