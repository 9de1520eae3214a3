#pragma once

#include <QString>

// How the store shows its messages to a person. The program implements it with modal message boxes
// on top of other windows; tests record what would have been shown. Without a notifier the store
// still behaves the same, it only shows nothing.
class IDbNotifier
{
public:
    virtual ~IDbNotifier() = default;
    virtual void ShowError(const QString& caption, const QString& text) = 0;
    virtual void ShowWarning(const QString& caption, const QString& text) = 0;
};
