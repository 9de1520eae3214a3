#pragma once

#include "recordstore/IDbNotifier.h"

// The store's messages as modal message boxes with no owner window, on top of other windows.
class TMessageBoxNotifier : public IDbNotifier
{
public:
    void ShowError(const QString& caption, const QString& text) override;
    void ShowWarning(const QString& caption, const QString& text) override;
};
