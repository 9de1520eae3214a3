#pragma once

#include <QString>
#include <QStringList>

// A file of taviencoder-cli options, as a service's configuration holds them: one option a line,
// its value after the first space (so a folder's name may hold spaces), empty lines and lines
// starting with # left out.
class TCliOptionsFile final
{
public:
    static constexpr const char* OptionName = "options-file";

    // Puts the options of every "--options-file FILE" (or "--options-file=FILE") in `arguments` in
    // its place, reading no file named inside another. False with the reason in `error` for a file
    // that cannot be read or a line that is no option.
    static bool Expand(QStringList& arguments, QString* error);

    // The arguments of one file's text; false with the reason in `error`.
    static bool Parse(const QByteArray& text, const QString& path, QStringList* arguments, QString* error);
};
