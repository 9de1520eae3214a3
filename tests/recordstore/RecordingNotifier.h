#pragma once

#include "recordstore/IDbNotifier.h"

#include <QList>
#include <QString>

// The store's messages as the tests see them. The program shows them as modal message boxes, which
// a test cannot answer; this records each one instead.
class RecordingNotifier : public IDbNotifier
{
public:
    struct Message
    {
        bool warning;
        QString caption;
        QString text;
    };

    void ShowError(const QString& caption, const QString& text) override
    {
        messages.append({false, caption, text});
    }
    void ShowWarning(const QString& caption, const QString& text) override
    {
        messages.append({true, caption, text});
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Message& m : messages)
            all.append(m.text);
        return all;
    }

    QList<Message> messages;
};
