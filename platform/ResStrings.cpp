/*
 * Keeps the program's user-visible texts under fixed numbers and hands them out translated or in
 * their built-in form. All lookups go through one constant table, built on first use, that maps a
 * number to its source text and to the identifier under which the translation catalog knows it.
 * LoadResString passes both to Qt's translation, DefaultResString returns the source text
 * untouched, and ResStringIds lists the numbers, so that a caller can walk through the whole
 * table. A number without an entry is no error: both lookups answer it with a null string.
 * Placeholders such as %s are returned as they stand; filling them in is left to the code that
 * asked for the text.
 */
#include "platform/ResStrings.h"

#include <QCoreApplication>

#include <map>

namespace {

// One text of the table. The struct has to stay a plain aggregate with these two members in this
// order, because QT_TRANSLATE_NOOP3 expands to a braced pair of text and identifier that
// initializes it by position. Both members have the same type, so exchanging them would still
// compile, and the lookups would then return numbers instead of texts. The pointers refer to
// string literals, which live as long as the program, so an Entry owns nothing and can be copied
// freely.
struct Entry
{
    // The source text in UTF-8, which is also what the user sees when no translation is found. It
    // is part of the catalog key: after a change of even one character, an existing translation no
    // longer matches until the catalog is updated, and the source text appears in its place.
    // Leading and trailing blanks belong to the text, as in ", elapsed " (65174), and some entries
    // are only halves of a sentence, such as 65187 and 65188, which enclose a record's name.
    const char* text;
    // The entry's number again, as a string. For example, 65189 and 65219 are both "Warning", and
    // 65190 and 65228 are both "Error"; with the text alone each pair would share one translation,
    // while with the identifier each can have its own. It has to agree with the number in front of
    // the entry, and the compiler does not check that: the integer finds the entry, the string
    // finds its translation.
    const char* id; // the disambiguation that keeps equal texts apart in the catalog
};

// QT_TRANSLATE_NOOP3 marks the entries for lupdate; the catalog key is the text plus its identifier.
const std::map<int, Entry>& table()
{
    // Built once, on the first call, and constant from then on; C++ guarantees that threads
    // arriving together wait for that one construction, and later reads need no lock. The map
    // sorts by number, so entries may be written in any order, and new ones may stand beside
    // related texts. A new entry needs a number that is not yet used anywhere in the list, not
    // just near its place: a number given twice still compiles, but the map keeps only one of the
    // two entries and the other text is lost without a message. Gaps are allowed: 65216 to 65218,
    // for example, have no entry.
    static const std::map<int, Entry> entries = {
        {65168, QT_TRANSLATE_NOOP3("ResStrings", "N", "65168")},
        {65169, QT_TRANSLATE_NOOP3("ResStrings", "Source file", "65169")},
        {65170, QT_TRANSLATE_NOOP3("ResStrings", "Encoded file", "65170")},
        {65171, QT_TRANSLATE_NOOP3("ResStrings", "Status/Duration", "65171")},
        {65172, QT_TRANSLATE_NOOP3("ResStrings", "Encoded %s%%", "65172")},
        {65173, QT_TRANSLATE_NOOP3("ResStrings", "Measured %s%%", "65173")},
        {65174, QT_TRANSLATE_NOOP3("ResStrings", ", elapsed ", "65174")},
        {65175, QT_TRANSLATE_NOOP3("ResStrings", ", remaining ", "65175")},
        {65176, QT_TRANSLATE_NOOP3("ResStrings", "Encode failed!", "65176")},
        {65177, QT_TRANSLATE_NOOP3("ResStrings", "Do continue encoding?", "65177")},
        {65178, QT_TRANSLATE_NOOP3("ResStrings", "Pause", "65178")},
        {65179, QT_TRANSLATE_NOOP3("ResStrings", "Done", "65179")},
        {65180, QT_TRANSLATE_NOOP3("ResStrings", "Continue", "65180")},
        {65181, QT_TRANSLATE_NOOP3("ResStrings", "Encode canceled", "65181")},
        {65182, QT_TRANSLATE_NOOP3("ResStrings", "Do cancel encoding this movie?", "65182")},
        {65183, QT_TRANSLATE_NOOP3("ResStrings", "All files|*.*|Файлы MP4|*.mp4", "65183")},
        {65184, QT_TRANSLATE_NOOP3("ResStrings", "<< Back", "65184")},
        {65185,
         QT_TRANSLATE_NOOP3("ResStrings", "Object {\"_id\": %s} not found! Remove reference?", "65185")},
        {65186, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "Record \"%s\" can not be saved because it has been changed by another user", "65186")},
        {65187, QT_TRANSLATE_NOOP3("ResStrings", "Record \"", "65187")},
        {65188, QT_TRANSLATE_NOOP3("ResStrings", "\" was changed! Save changes?", "65188")},
        {65189, QT_TRANSLATE_NOOP3("ResStrings", "Warning", "65189")},
        {65190, QT_TRANSLATE_NOOP3("ResStrings", "Error", "65190")},
        {65191, QT_TRANSLATE_NOOP3("ResStrings", "Can't open directory ", "65191")},
        {65192,
         QT_TRANSLATE_NOOP3(
             "ResStrings", "The database %s version %s is newer than the version %s supported by the program",
             "65192")},
        {65193,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Can't save the database to file \"%s\". Use the menu: \"Save as\".", "65193")},
        {65194, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Unable to convert a database %s from version %s to version %s", "65194")},
        {65195,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Will update the database %s. The old database is stored in a file %s", "65195")},
        {65196, QT_TRANSLATE_NOOP3("ResStrings", "Connection Failed %s", "65196")},
        {65197, QT_TRANSLATE_NOOP3("ResStrings", "Select directory", "65197")},
        {65198, QT_TRANSLATE_NOOP3("ResStrings", "Encoder", "65198")},
        {65199, QT_TRANSLATE_NOOP3("ResStrings", "Files and Directories", "65199")},
        {65200, QT_TRANSLATE_NOOP3("ResStrings", "Not enough characters for value of \"%s\".", "65200")},
        {65201, QT_TRANSLATE_NOOP3("ResStrings", "Too many characters for value of \"%s\".", "65201")},
        {65202, QT_TRANSLATE_NOOP3("ResStrings", "Year", "65202")},
        {65203, QT_TRANSLATE_NOOP3("ResStrings", "Month", "65203")},
        {65204, QT_TRANSLATE_NOOP3("ResStrings", "Day", "65204")},
        {65205, QT_TRANSLATE_NOOP3("ResStrings", "Second", "65205")},
        {65206, QT_TRANSLATE_NOOP3("ResStrings", "Microsecond", "65206")},
        {65207, QT_TRANSLATE_NOOP3("ResStrings", "Minute", "65207")},
        {65208, QT_TRANSLATE_NOOP3("ResStrings", "Hour", "65208")},
        {65209, QT_TRANSLATE_NOOP3("ResStrings", "Invalid value of %s.", "65209")},
        {65210, QT_TRANSLATE_NOOP3("ResStrings", "Unsupported format for \"%s\".", "65210")},
        {65211, QT_TRANSLATE_NOOP3("ResStrings", "Character \"%s\" at position %d is invalid.", "65211")},
        {65212, QT_TRANSLATE_NOOP3("ResStrings", "New folder", "65212")},
        {65213, QT_TRANSLATE_NOOP3("ResStrings", "New record", "65213")},
        {65214, QT_TRANSLATE_NOOP3("ResStrings", "Select", "65214")},
        {65215, QT_TRANSLATE_NOOP3("ResStrings", "Clear", "65215")},
        {65219, QT_TRANSLATE_NOOP3("ResStrings", "Warning", "65219")},
        {65220, QT_TRANSLATE_NOOP3("ResStrings", "Application Canceled!", "65220")},
        {65227, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not valid. %s Will use the previous valid value.",
                                   "65227")},
        {65228, QT_TRANSLATE_NOOP3("ResStrings", "Error", "65228")},
        {65229, QT_TRANSLATE_NOOP3("ResStrings", "Select date", "65229")},
        {65230, QT_TRANSLATE_NOOP3("ResStrings", "Not enough digits for value of \"%s\".", "65230")},
        {65231, QT_TRANSLATE_NOOP3("ResStrings", "Too many digits for value of \"%s\".", "65231")},
        {65232, QT_TRANSLATE_NOOP3("ResStrings", "Output file would replace the source file", "65232")},
        {65233,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "The database %s can not be read: %s. The file is kept as it is and no changes "
                            "will be saved to it.",
                            "65233")},
        {65234,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Converts video files with ffmpeg, one after another, with the settings of "
                            "Taviencoder.",
                            "65234")},
        {65235,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Read the settings from FILE instead of the user's settings database.", "65235")},
        {65236,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Print each file's output path and ffmpeg command lines instead of running them.",
                            "65236")},
        {65237, QT_TRANSLATE_NOOP3("ResStrings", "The video files to convert, in this order.", "65237")},
        {65238, QT_TRANSLATE_NOOP3("ResStrings", "No files to convert.", "65238")},
        {65239, QT_TRANSLATE_NOOP3("ResStrings", "The settings file \"%s\" does not exist.", "65239")},
        {65240, QT_TRANSLATE_NOOP3("ResStrings", "%s. %s -> %s", "65240")},
        {65241, QT_TRANSLATE_NOOP3("ResStrings", "%s. %s: %s", "65241")},
        {65242, QT_TRANSLATE_NOOP3("ResStrings", "Invalid date.", "65242")},
        {65243, QT_TRANSLATE_NOOP3("ResStrings", "Invalid time.", "65243")},
        {65250, QT_TRANSLATE_NOOP3("ResStrings", "No one can answer here; the answer taken is %s.", "65250")},
        {65251, QT_TRANSLATE_NOOP3("ResStrings", "No one can choose here; nothing is chosen.", "65251")},
        {65252, QT_TRANSLATE_NOOP3("ResStrings", "Yes", "65252")},
        {65253, QT_TRANSLATE_NOOP3("ResStrings", "No", "65253")},
        {65254, QT_TRANSLATE_NOOP3("ResStrings", "OK", "65254")},
        {65255, QT_TRANSLATE_NOOP3("ResStrings", "Cancel", "65255")},
        {65256, QT_TRANSLATE_NOOP3("ResStrings", "The settings could not be saved to \"%s\": %s", "65256")},
        {65270, QT_TRANSLATE_NOOP3("ResStrings",
                                   "File name is not valid UTF-8 text; the file is not converted", "65270")},
        {65271, QT_TRANSLATE_NOOP3("ResStrings", "The output file is missing or incomplete: %s", "65271")},
        {65272, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "Encoding was interrupted earlier. These earlier output files have been restored:\n%s",
                    "65272")},
        {65280, QT_TRANSLATE_NOOP3("ResStrings", "Add folder", "65280")},
        {65281, QT_TRANSLATE_NOOP3("ResStrings", "Add record", "65281")},
        {65282, QT_TRANSLATE_NOOP3("ResStrings", "Rename", "65282")},
        {65283, QT_TRANSLATE_NOOP3("ResStrings", "Delete", "65283")},
        {65284, QT_TRANSLATE_NOOP3("ResStrings", "Move up", "65284")},
        {65285, QT_TRANSLATE_NOOP3("ResStrings", "Move down", "65285")},
        {65286, QT_TRANSLATE_NOOP3("ResStrings", "Save", "65286")},
        {65287, QT_TRANSLATE_NOOP3("ResStrings", "Delete \"%s\"?", "65287")},
        {65288, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The tree can not be saved because it has been changed by another user",
                                   "65288")},
        {65289, QT_TRANSLATE_NOOP3("ResStrings", "Identifier", "65289")},
        {65290, QT_TRANSLATE_NOOP3("ResStrings", "Name", "65290")},
        {65300,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Read and write the settings in a MongoDB server instead of a settings file. "
                            "HOST[:PORT][/DATABASE]: port 27017 and database \"TaviEncoder\" unless given; "
                            "URI: a connection string mongodb://... with a user and password, TLS or a "
                            "replica set (the manual page lists its options); @FILE: a file only its owner "
                            "may read that holds either.",
                            "65300")},
        {65301, QT_TRANSLATE_NOOP3("ResStrings", "--settings and --mongodb exclude each other.", "65301")},
        {65302, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a MongoDB address: HOST[:PORT][/DATABASE].",
                                   "65302")},
        {65303, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Also converts the files named in FILE, one path per line (\"-\": "
                                   "standard input), after those given as arguments.",
                                   "65303")},
        {65304, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The names in the --files-from list are separated by NUL characters, as "
                                   "find -print0 writes them.",
                                   "65304")},
        {65305, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "Converts only this run's share of the list: the files whose position in it (from 0) "
                    "divided by N leaves I. \"auto\" takes I and N from the Slurm job array task.",
                    "65305")},
        {65306, QT_TRANSLATE_NOOP3("ResStrings",
                                   "A file whose output exists and passes the output check is not converted "
                                   "again; it is reported as skipped.",
                                   "65306")},
        {65307, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Writes the outputs into DIR instead of the output folder of the "
                                   "settings, which are not changed.",
                                   "65307")},
        {65308, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Each output keeps its source's folder below BASE (BASE/cam1/a.m2t into "
                                   "OUTPUT-FOLDER/cam1/a.mp4); a file outside BASE is not converted.",
                                   "65308")},
        {65309, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "Appends one JSON line per file to FILE as the file ends: source, output, result, error, "
                    "seconds, host, notes (what was kept in place of what was asked), Slurm job and task. In "
                    "the name, %a stands for the array task id (the I "
                    "of --shard outside an array), %j for the job id, %h for the host.",
                    "65309")},
        {65310, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Appends the whole ffmpeg output of every failed file to FILE, under the "
                                   "source's name (%a, %j, %h as for --report).",
                                   "65310")},
        {65311,
         QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a share of the list: I/N with 0 <= I < N, or auto.",
                            "65311")},
        {65312,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "--shard auto works only in a Slurm job array task (SLURM_ARRAY_TASK_ID is not set).", "65312")},
        {65313,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "--shard auto needs an array of evenly spaced task ids, as --array=MIN-MAX[:STEP] makes them.",
             "65313")},
        {65314, QT_TRANSLATE_NOOP3("ResStrings", "The file list \"%s\" can not be read: %s", "65314")},
        {65315, QT_TRANSLATE_NOOP3("ResStrings", "--null goes with --files-from.", "65315")},
        {65316, QT_TRANSLATE_NOOP3("ResStrings", "%s. %s -> %s (already converted, skipped)", "65316")},
        {65317, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" can not be written: %s", "65317")},
        {65318, QT_TRANSLATE_NOOP3("ResStrings", "Already converted", "65318")},
        {65319, QT_TRANSLATE_NOOP3("ResStrings", "The source file is not inside %s", "65319")},
        {65320, QT_TRANSLATE_NOOP3("ResStrings", "&Remove from queue", "65320")},
        {65321, QT_TRANSLATE_NOOP3("ResStrings", "&Clear finished", "65321")},
        {65322, QT_TRANSLATE_NOOP3("ResStrings", "Re&try", "65322")},
        {65323, QT_TRANSLATE_NOOP3("ResStrings", "Move &up", "65323")},
        {65324, QT_TRANSLATE_NOOP3("ResStrings", "Move &down", "65324")},
        {65325, QT_TRANSLATE_NOOP3("ResStrings", "Open output &folder", "65325")},
        {65326, QT_TRANSLATE_NOOP3("ResStrings", "Copy &source path", "65326")},
        {65327, QT_TRANSLATE_NOOP3("ResStrings", "Show ffmpeg &log", "65327")},
        {65328, QT_TRANSLATE_NOOP3("ResStrings", "ffmpeg output: %s", "65328")},
        {65329,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Converts N files at once (0: a quarter of the processor cores); 1 by default.",
                            "65329")},
        {65330,
         QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a number of files at once (0 or more).", "65330")},
        {65331, QT_TRANSLATE_NOOP3("ResStrings", "Files at &once:", "65331")},
        {65332, QT_TRANSLATE_NOOP3("ResStrings", "How many files are converted at the same time", "65332")},
        {65333, QT_TRANSLATE_NOOP3("ResStrings", "Pause every running conversion, or continue it", "65333")},
        {65334,
         QT_TRANSLATE_NOOP3("ResStrings", "Cancel the conversion of the selected running file", "65334")},
        {65335, QT_TRANSLATE_NOOP3("ResStrings", "%s of %s files, %s %%, %s left", "65335")},
        {65345,
         QT_TRANSLATE_NOOP3("ResStrings", "%d files were not converted. Add them to the queue?", "65345")},
        {65346, QT_TRANSLATE_NOOP3("ResStrings", "The queue could not be saved: %s", "65346")},
        {65347, QT_TRANSLATE_NOOP3("ResStrings", "unknown option %s", "65347")},
        {65348, QT_TRANSLATE_NOOP3("ResStrings", "the option %s does not take the value \"%s\"", "65348")},
        {65349, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a host with an optional port", "65349")},
        {65350, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a database name", "65350")},
        {65351, QT_TRANSLATE_NOOP3("ResStrings",
                                   "a user, password or database holds a percent sign that is not followed "
                                   "by two hexadecimal digits",
                                   "65351")},
        {65352,
         QT_TRANSLATE_NOOP3("ResStrings", "a password or an authentication mechanism is given without a user",
                            "65352")},
        {65353, QT_TRANSLATE_NOOP3("ResStrings", "the user %s is given without a password", "65353")},
        {65354,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "the authentication mechanism %s is not supported (SCRAM-SHA-256, SCRAM-SHA-1)",
                            "65354")},
        {65355, QT_TRANSLATE_NOOP3("ResStrings", "the server's authentication message does not follow SCRAM",
                                   "65355")},
        {65356, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "the server asks for %s iterations of the key derivation (4096 to 1000000 are accepted)",
                    "65356")},
        {65357,
         QT_TRANSLATE_NOOP3("ResStrings", "the server did not prove that it knows the password", "65357")},
        {65358, QT_TRANSLATE_NOOP3("ResStrings", "authentication of %s failed: %s", "65358")},
        {65359,
         QT_TRANSLATE_NOOP3("ResStrings", "the certificate file \"%s\" holds no certificate", "65359")},
        {65362, QT_TRANSLATE_NOOP3("ResStrings", "the TLS connection to %s was refused: %s", "65362")},
        {65363, QT_TRANSLATE_NOOP3("ResStrings", "no primary was found: %s", "65363")},
        {65364, QT_TRANSLATE_NOOP3("ResStrings", "the server %s belongs to replica set \"%s\", not \"%s\"",
                                   "65364")},
        {65365, QT_TRANSLATE_NOOP3("ResStrings", "the server %s is not the primary", "65365")},
        {65366,
         QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a usable MongoDB connection string: %s.", "65366")},
        {65367,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Warning: a password on the command line can be seen by other users of "
                            "this machine; give the connection string in TAVI_MONGODB_URI or in a file "
                            "only you may read (@FILE) instead.",
                            "65367")},
        {65368, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The connection string file \"%s\" is refused: it may be read by others "
                                   "than its owner (chmod 600).",
                                   "65368")},
        {65369,
         QT_TRANSLATE_NOOP3("ResStrings", "The connection string file \"%s\" cannot be read: %s.", "65369")},
        {65360, QT_TRANSLATE_NOOP3("ResStrings", "Encoding finished", "65360")},
        {65361, QT_TRANSLATE_NOOP3("ResStrings", "Files done: %s, failed: %s", "65361")},
        {65500, QT_TRANSLATE_NOOP3("ResStrings", "Information", "65500")},
        {65501, QT_TRANSLATE_NOOP3("ResStrings", "No file manager opened the output folder:\n%s", "65501")},
        {65440, QT_TRANSLATE_NOOP3("ResStrings", "The tree is shown again as it is stored.", "65440")},
        {65370, QT_TRANSLATE_NOOP3("ResStrings", "Source size", "65370")},
        {65371, QT_TRANSLATE_NOOP3("ResStrings", "Presets", "65371")},
        {65372, QT_TRANSLATE_NOOP3("ResStrings", "Save as preset", "65372")},
        {65373, QT_TRANSLATE_NOOP3("ResStrings", "Use", "65373")},
        {65374, QT_TRANSLATE_NOOP3("ResStrings", "Preset path (folders and name joined by \"/\"):", "65374")},
        {65375, QT_TRANSLATE_NOOP3("ResStrings", "A preset \"%s\" exists already", "65375")},
        {65376, QT_TRANSLATE_NOOP3("ResStrings",
                                   "\"%s\" is no preset path: at most 32 folders and a name, none of them "
                                   "empty, \".\" or \"..\", and no tab, line feed or other control character",
                                   "65376")},
        {65377, QT_TRANSLATE_NOOP3("ResStrings", "The preset \"%s\" could not be stored", "65377")},
        {65378, QT_TRANSLATE_NOOP3("ResStrings", "No preset \"%s\"", "65378")},
        {65379, QT_TRANSLATE_NOOP3(
                    "ResStrings", "\"%s\" names more than one preset; name it by its id (see --list-presets)",
                    "65379")},
        {65380, QT_TRANSLATE_NOOP3("ResStrings", "The preset \"%s\" cannot be read", "65380")},
        {65381, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Convert with the preset PATH (its folders and name joined by \"/\", or "
                                   "its id) instead of the settings record.",
                                   "65381")},
        {65382, QT_TRANSLATE_NOOP3("ResStrings",
                                   "List the presets, one line each: its path, a tab and its id.", "65382")},
        {65383, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Store the settings record as a new preset at PATH, making its folders; "
                                   "without files nothing is converted.",
                                   "65383")},
        {65384, QT_TRANSLATE_NOOP3("ResStrings", "Preset", "65384")},
        {65385,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "The preset that files added from now on are converted with; empty: the options",
                            "65385")},
        {65386, QT_TRANSLATE_NOOP3("ResStrings", "Preset: %s", "65386")},
        {65387,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "The settings could not be written: the preset \"%s\" is not in use", "65387")},
        {65388, QT_TRANSLATE_NOOP3("ResStrings", "&Presets", "65388")},
        {65400, QT_TRANSLATE_NOOP3("ResStrings", "the member \"%s\" is not a JSON object", "65400")},
        {65401,
         QT_TRANSLATE_NOOP3("ResStrings", "the record \"%s\" of \"%s\" is not a JSON object", "65401")},
        {65402, QT_TRANSLATE_NOOP3("ResStrings", "The settings could not be read from %s: %s", "65402")},
        {65403, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is a folder, not a settings file.", "65403")},
        {65404, QT_TRANSLATE_NOOP3("ResStrings",
                                   "\"%s\" is not a regular file and cannot be a settings file.", "65404")},
        {65405, QT_TRANSLATE_NOOP3("ResStrings", "Record \"%s\" could not be saved: %s", "65405")},
        {65406, QT_TRANSLATE_NOOP3("ResStrings", "the record has no identifier", "65406")},
        {65407, QT_TRANSLATE_NOOP3("ResStrings", "the file is read-only", "65407")},
        {65408, QT_TRANSLATE_NOOP3("ResStrings", "another program is saving this file", "65408")},
        {65409, QT_TRANSLATE_NOOP3("ResStrings", "the settings are open read-only", "65409")},
        {65410, QT_TRANSLATE_NOOP3("ResStrings",
                                   "the claim file is not a plain file of yours: a link, a folder or another "
                                   "user's file is in its place",
                                   "65410")},
        {65411, QT_TRANSLATE_NOOP3("ResStrings",
                                   "the claim file is larger than any claim this program writes", "65411")},
        {65412,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "the claim file is damaged or names a file this program did not set aside; "
                            "nothing was moved. Remove it once no program converts this file",
                            "65412")},
        {65413, QT_TRANSLATE_NOOP3("ResStrings", "The option --%s needs a preset path", "65413")},
        {65414, QT_TRANSLATE_NOOP3("ResStrings", "The presets could not be read from the settings", "65414")},
        {65415, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The presets could not be read from the settings, so the preset \"%s\" "
                                   "cannot be looked up",
                                   "65415")},
        {65416,
         QT_TRANSLATE_NOOP3("ResStrings", "--dry-run stores nothing, so it cannot be used with --save-preset",
                            "65416")},
        {65417,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "the record nests deeper than the %s levels a settings file can hold", "65417")},
        {65460, QT_TRANSLATE_NOOP3("ResStrings", "The ffmpeg program \"%s\" can not be started.", "65460")},
        {65461, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The video bit rate \"%s\" can not be used: it must be a whole number of "
                                   "kbit/s from 1 to %s.",
                                   "65461")},
        {65462, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The resolution \"%s\" is no known frame size (NTSC, PAL, HD720, HD1080, "
                                   "4K or WIDTHxHEIGHT).",
                                   "65462")},
        {65463, QT_TRANSLATE_NOOP3("ResStrings", "The trim start \"%s\" is negative.", "65463")},
        {65464, QT_TRANSLATE_NOOP3("ResStrings", "The trim length \"%s\" is not longer than 0.", "65464")},
        {65465, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The trim start \"%s\" is beyond the end of the source, which lasts %s s.",
                                   "65465")},
        {65466, QT_TRANSLATE_NOOP3("ResStrings", "Nothing was converted:\n%s", "65466")},
        // Jobs that wait for other jobs.
        {65467, QT_TRANSLATE_NOOP3("ResStrings", "Not started: it waits for %s, which failed", "65467")},
        {65468,
         QT_TRANSLATE_NOOP3("ResStrings", "Not started: it waits for %s, which was cancelled", "65468")},
        {65469,
         QT_TRANSLATE_NOOP3("ResStrings", "Not started: a job it waits for is not in the queue", "65469")},
        {65425, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Line %s of the file list \"%s\" holds a NUL character; a list of "
                                   "NUL-separated names needs --null.",
                                   "65425")},
        {65426, QT_TRANSLATE_NOOP3("ResStrings", "Line %s of the file list \"%s\" is longer than %s bytes.",
                                   "65426")},
        {65427, QT_TRANSLATE_NOOP3("ResStrings", "The file list \"%s\" is larger than %s MiB.", "65427")},
        {65428, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Write a new settings database with the default settings to FILE and end; "
                                   "a FILE that exists is refused.",
                                   "65428")},
        {65429, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "\"%s\" exists already; a new settings database is written only where there is no file.",
                    "65429")},
        {65430,
         QT_TRANSLATE_NOOP3("ResStrings", "The settings database \"%s\" could not be written: %s", "65430")},
        {65431, QT_TRANSLATE_NOOP3("ResStrings",
                                   "--init-settings is a task of its own: it takes no files and none of "
                                   "--settings, --mongodb, --dry-run or the preset options.",
                                   "65431")},
        {65432, QT_TRANSLATE_NOOP3("ResStrings", "The source has no video stream", "65432")},
        {65433, QT_TRANSLATE_NOOP3("ResStrings",
                                   "the run was interrupted and the file's reader takes nothing", "65433")},
        {65434, QT_TRANSLATE_NOOP3("ResStrings", "the settings record could not be stored", "65434")},
        {65520, QT_TRANSLATE_NOOP3("ResStrings", "being converted by another program", "65520")},
        {65521, QT_TRANSLATE_NOOP3("ResStrings", "would overwrite the output of %s", "65521")},
        {65522, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The output file cannot be claimed for this program (%s): %s", "65522")},
        {65523,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "The earlier output cannot be kept safe, so the file is not converted: %s cannot be written: %s",
             "65523")},
        {65524, QT_TRANSLATE_NOOP3("ResStrings",
                                   "The earlier output file %s could not be moved back from %s. It will be "
                                   "put back at the next start.",
                                   "65524")},
        {65257,
         QT_TRANSLATE_NOOP3("ResStrings", "The quality of the output could not be measured: %s", "65257")},
        {65258,
         QT_TRANSLATE_NOOP3("ResStrings", "The quality measurement of the output was stopped.", "65258")},
        {65259, QT_TRANSLATE_NOOP3("ResStrings", "no frame of the output could be compared with its source",
                                   "65259")},
        {65260, QT_TRANSLATE_NOOP3("ResStrings", "SSIM %s below %s, lowest at %s", "65260")},
        {65261, QT_TRANSLATE_NOOP3("ResStrings", "The quality check \"%s\" is none of off, sampled and full.",
                                   "65261")},
        {65262, QT_TRANSLATE_NOOP3("ResStrings", "The SSIM floor \"%s\" is no number from 0 to 1.", "65262")},
        {65263, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Compare every finished output with its source for this run: off, sampled "
                                   "(short stretches, together a tenth of it) or full (every frame).",
                                   "65263")},
        {65264,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "Fail an output whose average SSIM against its source is below X (0 to 1), "
                            "for this run; without --quality-check every frame is compared.",
                            "65264")},
        {65483, QT_TRANSLATE_NOOP3("ResStrings", "The setting %s has no choice named \"%s\".", "65483")},
        {65484, QT_TRANSLATE_NOOP3("ResStrings", "%s cannot be stored in %s.", "65484")},
        {65485, QT_TRANSLATE_NOOP3("ResStrings", "%s cannot be used with %s.", "65485")},
        {65486,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "The additional filters \"%s\" set the video encoder: choose it under Video codec instead.",
             "65486")},
        {65487, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "The source is HDR video (%s): %s would lose it. Choose HEVC 10-bit or AV1.", "65487")},
        {65488, QT_TRANSLATE_NOOP3("ResStrings", "No audio track in %s: the first track is kept.", "65488")},
        {65489, QT_TRANSLATE_NOOP3("ResStrings", "The device %s for %s cannot be used: %s", "65489")},
        {65490, QT_TRANSLATE_NOOP3("ResStrings", "available", "65490")},
        {65491, QT_TRANSLATE_NOOP3("ResStrings", "this ffmpeg has no %s", "65491")},
        {65492, QT_TRANSLATE_NOOP3("ResStrings", "no device %s", "65492")},
        {65493,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "Convert with this video encoder for this run (%s); the settings stay as they are.", "65493")},
        {65494, QT_TRANSLATE_NOOP3("ResStrings", "Write this container for this run (%s).", "65494")},
        {65495,
         QT_TRANSLATE_NOOP3("ResStrings", "Convert the audio with this codec for this run (%s).", "65495")},
        {65496, QT_TRANSLATE_NOOP3("ResStrings", "The audio bit rate in kbit/s for this run.", "65496")},
        {65497,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "The audio tracks kept for this run: first, all, or languages such as rus,eng in that order.",
             "65497")},
        {65498, QT_TRANSLATE_NOOP3("ResStrings", "The subtitles for this run: none or copy.", "65498")},
        {65499,
         QT_TRANSLATE_NOOP3(
             "ResStrings", "Convert at this constant quality of the chosen encoder for this run (0 is best).",
             "65499")},
        {65502, QT_TRANSLATE_NOOP3(
                    "ResStrings", "List the video encoders, each with whether it can be used here, and exit.",
                    "65502")},
        {65503, QT_TRANSLATE_NOOP3("ResStrings", "%s: \"%s\" is none of %s.", "65503")},
        {65504, QT_TRANSLATE_NOOP3("ResStrings", "Codecs and tracks", "65504")},
        {65505,
         QT_TRANSLATE_NOOP3("ResStrings", "The audio bit rate %s is not a whole number from %s to %s kbit/s.",
                            "65505")},
        {65506, QT_TRANSLATE_NOOP3("ResStrings", "Rotation and flip", "65506")},
        {65507, QT_TRANSLATE_NOOP3("ResStrings", "Normalize audio", "65507")},
        {65511,
         QT_TRANSLATE_NOOP3(
             "ResStrings",
             "Watch the folder DIR until interrupted, converting each file that arrives or changes once it "
             "has settled (may be given more than once; with --keep-folders its sub-folders too).",
             "65511")},
        {65512, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "With --watch: take only files whose names match one of PATTERNS (shell patterns "
                    "separated by commas, in any case); by default the types the Open dialog offers (%s).",
                    "65512")},
        {65513,
         QT_TRANSLATE_NOOP3("ResStrings",
                            "With --watch: take a file once its size and modification time have stayed the "
                            "same for SECONDS and no program has it open for writing (default 30).",
                            "65513")},
        {65514, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "With --watch: look through the watched folders every SECONDS besides the system's "
                    "change notification, which misses changes made by other machines (default 60).",
                    "65514")},
        {65515,
         QT_TRANSLATE_NOOP3("ResStrings", "Give each output its source's modification time.", "65515")},
        {65516, QT_TRANSLATE_NOOP3("ResStrings",
                                   "Read more options from FILE, one a line: the option, then its value "
                                   "after a space; empty lines and lines starting with # are left out.",
                                   "65516")},
        {65517, QT_TRANSLATE_NOOP3("ResStrings", "\"%s\" is not a number of seconds (0 or more) for --%s.",
                                   "65517")},
        {65518, QT_TRANSLATE_NOOP3("ResStrings", "The folder to watch \"%s\" does not exist.", "65518")},
        {65519, QT_TRANSLATE_NOOP3("ResStrings", "The options file \"%s\" can not be read: %s", "65519")},
        {65525, QT_TRANSLATE_NOOP3("ResStrings", "Line %s of the options file \"%s\" is not an option: %s",
                                   "65525")},
        {65526, QT_TRANSLATE_NOOP3("ResStrings", "%s is not tried again until it changes.", "65526")},
        {65527, QT_TRANSLATE_NOOP3("ResStrings", "Watching %s for %s.", "65527")},
        {65528, QT_TRANSLATE_NOOP3("ResStrings", "--match names no pattern.", "65528")},
        {65529, QT_TRANSLATE_NOOP3("ResStrings", "--watch does not go with --dry-run.", "65529")},
        {65530, QT_TRANSLATE_NOOP3("ResStrings", "not a regular file", "65530")},
        // Leftovers of review.
        {65418, QT_TRANSLATE_NOOP3(
                    "ResStrings",
                    "The written file cannot be checked: ffmpeg's library %s could not be loaded.", "65418")},
    };
    // Returned by reference, so a lookup copies nothing, and iterators into the map stay valid
    // after the call because the map is static and does not change.
    return entries;
}

} // namespace

// Gives the text in the language of the translators installed at the moment of the call. Nothing
// is cached here, so after a change of language the next call returns the new text, while strings
// fetched earlier keep the old one and have to be fetched again. The result may still hold
// placeholders and doubled percent signs: 65335 comes back as "%s of %s files, %s %%, %s left"
// when it has no translation. Not every percent sign marks a value to fill in, though: in 65309
// the %a, %j and %h are part of the explanation shown to the user.
QString LoadResString(ResStringId id)
{
    // find() leaves the table as it is and lets an unknown number be handled below; operator[] is
    // not available on a constant map, and at() would throw for a number without an entry.
    const auto it = table().find(id);
    // An unknown number gives a null string with no message or exception, so a mistyped number
    // shows up only as a missing text on the screen. 65216 takes this way, for instance.
    if (it == table().end())
        return {};
    // The context "ResStrings" has to be the same word as in the table's QT_TRANSLATE_NOOP3
    // entries, since lupdate files the texts under that one; with another context no translation
    // would be found and the source text would come back. For 65219 the call asks for the text
    // "Warning" with the identifier "65219" and so does not pick up the translation made for
    // 65189. Qt returns the source text when no installed translator knows the key. No count is
    // passed, so a text such as "%d files were not converted..." (65345) gets no plural form
    // chosen by number.
    return QCoreApplication::translate("ResStrings", it->second.text, it->second.id);
}

// Gives the text as the table holds it, whatever translators are installed, so the result is the
// same in every language. It equals the result of LoadResString when no translation is found for
// the entry. Placeholders stay in it as they do there.
QString DefaultResString(ResStringId id)
{
    // The same lookup as in LoadResString, so both functions know exactly the same numbers.
    const auto it = table().find(id);
    // No text in the table is empty, so an empty result here means that the number has no entry.
    // The conversion has to be from UTF-8 and not from Latin-1, because the texts are not all
    // ASCII: 65183 holds Cyrillic letters, which a Latin-1 conversion would turn into two wrong
    // characters each.
    return it == table().end() ? QString() : QString::fromUtf8(it->second.text);
}

// Lists the number of each entry once, in ascending order whatever the order in the source,
// because the map sorts its keys. 65360 and 65361, for example, are written after 65369 but come
// out between 65359 and 65362. The list begins with 65168 and ends with 65530, and it has gaps, so
// a caller that wants the texts should go through this list rather than count from the first
// number to the last.
QList<ResStringId> ResStringIds()
{
    // A new list for each call, owned by the caller; changing it does not affect the table.
    QList<ResStringId> ids;
    // Only the key is used; the binding names the entry because a structured binding has to name
    // both halves of the pair. The map stores its keys as int, hence the cast back to ResStringId.
    for (const auto& [id, entry] : table())
        ids.append(static_cast<ResStringId>(id));
    return ids;
}
