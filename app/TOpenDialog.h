#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The main window's open-file dialog. Its settings live as long as the main window, so the folder
// it starts in is remembered from one use to the next. Files must exist; several may be chosen.
// The chooser itself is the current prompts' (IUserPrompts).
class TOpenDialog final
{
public:
    QString InitialDir;
    // Alternating names and patterns separated by "|", as the string table holds them:
    // "All files|*.*|MP4 files|*.mp4".
    QString Filter;
    bool AllowMultiSelect = true;
    // The files chosen by the last Execute().
    QStringList Files;

    // Shows the dialog over `parent`, starting in InitialDir with the first filter selected; false
    // when the user cancelled.
    bool Execute(QWidget* parent);

    // `filter` as the name filters of the toolkit's dialog: "All files (*)", "MP4 files (*.mp4)".
    // The pattern "*.*" matches every file, also one without an extension, as it does on Windows.
    static QStringList NameFilters(const QString& filter);
};
