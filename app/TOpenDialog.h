#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The main window's open-file dialog. Its settings live as long as the main window, so the folder
// it starts in is remembered from one use to the next. Files must exist; several may be chosen.
class TOpenDialog
{
public:
    // Shows the dialog modally over `parent`, starting in `initialDir`, with `nameFilters` (the first
    // one selected); returns the chosen files in the dialog's order, none when cancelled.
    using TShowHook = std::function<QStringList(QWidget* parent, const QString& initialDir,
                                                const QStringList& nameFilters)>;

    QString InitialDir;
    // Alternating names and patterns separated by "|", as the string table holds them:
    // "All files|*.*|MP4 files|*.mp4".
    QString Filter;
    bool AllowMultiSelect = true;
    // The files chosen by the last Execute().
    QStringList Files;

    // Shows the dialog; false when the user cancelled.
    bool Execute(QWidget* parent);

    // Replaces the real dialog (tests choose the files themselves).
    void SetShowHook(TShowHook hook) { FShowHook = std::move(hook); }

    // `filter` as the name filters of the toolkit's dialog: "All files (*)", "MP4 files (*.mp4)".
    // The pattern "*.*" matches every file, also one without an extension, as it does on Windows.
    static QStringList NameFilters(const QString& filter);

private:
    QStringList ShowFileDialog(QWidget* parent, const QStringList& nameFilters) const;

    TShowHook FShowHook;
};
