#pragma once

#include <QFlags>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

// Every question, message box, file or folder chooser and beep that a window or control shows goes
// through the current prompts. The program installs the real ones (Qt dialogs) at start, the
// command-line front end answers without asking, and tests install a recording fake that answers
// from a script. `owner` is the widget the prompt belongs to (or null for the application); this
// layer sees it only as a QObject.
class IUserPrompts
{
public:
    enum class TButton : unsigned
    {
        None = 0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
    };
    Q_DECLARE_FLAGS(TButtons, TButton)

    enum class TKind
    {
        Information,
        Warning,
        Error,
        Question,
    };

    // Where a prompt appears: centred over its owner (the default), or at a point in the owner's
    // coordinates; and what a box shows under its text, in smaller type, when there is more to say
    // (a question's object: the file it is about).
    struct TPlacement
    {
        std::optional<QPoint> atOwnerPoint;
        QString informativeText;
    };

    virtual ~IUserPrompts() = default;

    // Asks with the given buttons; the answer is one of them, or None when the prompt was closed
    // without a choice (then the caller treats it as the most cautious button it offered).
    virtual TButton Ask(QObject* owner, TKind kind, const QString& caption, const QString& text,
                        TButtons buttons, TButton defaultButton, const TPlacement& placement = {}) = 0;
    // Shows a message with an OK button and returns when it is closed.
    virtual void ShowMessage(QObject* owner, TKind kind, const QString& caption, const QString& text,
                             const TPlacement& placement = {}) = 0;
    // An existing folder, or an empty text when the user cancelled.
    virtual QString ChooseFolder(QObject* owner, const QString& title, const QString& startFolder) = 0;
    // Existing files (one at most unless `multiple`), or none when the user cancelled. `nameFilters`
    // are Qt name filters ("Videos (*.m2t)").
    virtual QStringList ChooseFiles(QObject* owner, const QString& title, const QString& startFolder,
                                    const QStringList& nameFilters, bool multiple) = 0;
    // A line of text the user types, starting from `initial`; none when the user cancelled. Prompts
    // that cannot ask (the command line's, the silent ones) answer none.
    virtual std::optional<QString> AskText(QObject* owner, const QString& caption, const QString& label,
                                           const QString& initial)
    {
        return std::nullopt;
    }
    // The system's default beep, for a refused key or command.
    virtual void Beep() = 0;

    // The process-wide current prompts. Never null: until one is installed, a silent instance
    // answers every question with None, chooses nothing and shows nothing.
    static IUserPrompts& Current();
    // Installs `prompts` (not owned; null restores the silent instance) and returns the previous one.
    static IUserPrompts* SetCurrent(IUserPrompts* prompts);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(IUserPrompts::TButtons)
