// The program's texts in both languages: the string table entry by entry, the Russian module chosen
// by the user's interface language, and the fall-back to the built-in texts.

#include "platform/ResStrings.h"
#include "platform/TLanguageModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Checks the texts below the level of windows: what a string number yields before and after the
// Russian module is installed, which language a list of preferences selects, and what remains when
// the module can't be loaded. The expected texts come from two places, the rows written out here
// and the translators' catalog, and both are compared with what LoadResString returns. The
// installed module is state of the whole process, so cleanup takes it out again between test
// functions and between data rows.
class TestLocalization : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each data row too, so stringTable can expect English at the start of
    // a row although the row before it installed Russian.
    void cleanup() { TLanguageModule::Uninstall(); }

    void stringTable_data()
    {
        // QFETCH in stringTable finds the columns by these names and types, so both places must
        // change together.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        // The row is named after its number, so a failure points straight at the entry.
        QTest::newRow("65168") << 65168 << QString::fromUtf8("N") << QString::fromUtf8("N");
        QTest::newRow("65169") << 65169 << QString::fromUtf8("Source file")
                               << QString::fromUtf8("Исходный файл");
        QTest::newRow("65170") << 65170 << QString::fromUtf8("Encoded file")
                               << QString::fromUtf8("Закодированный файл");
        QTest::newRow("65171") << 65171 << QString::fromUtf8("Status/Duration")
                               << QString::fromUtf8("Состояние");
        // %s takes the value and %% becomes one percent sign when the text is formatted: with 45
        // filled in, it reads "Encoded 45%".
        QTest::newRow("65172") << 65172 << QString::fromUtf8("Encoded %s%%")
                               << QString::fromUtf8("Закодировано %s%%");
        // The same text in both columns means that the entry is expected to stay English with the
        // Russian module installed.
        QTest::newRow("65173") << 65173 << QString::fromUtf8("Measured %s%%")
                               << QString::fromUtf8("Measured %s%%");
        // The leading comma and the trailing space belong to the text, and the comparison is
        // exact, so a translation that trims them fails.
        QTest::newRow("65174") << 65174 << QString::fromUtf8(", elapsed ") << QString::fromUtf8(", прошло ");
        QTest::newRow("65175") << 65175 << QString::fromUtf8(", remaining ")
                               << QString::fromUtf8(", осталось ");
        QTest::newRow("65176") << 65176 << QString::fromUtf8("Encode failed!")
                               << QString::fromUtf8("Ошибка кодирования!");
        QTest::newRow("65177") << 65177 << QString::fromUtf8("Do continue encoding?")
                               << QString::fromUtf8("Продолжить кодирование?");
        QTest::newRow("65178") << 65178 << QString::fromUtf8("Pause") << QString::fromUtf8("Пауза");
        QTest::newRow("65179") << 65179 << QString::fromUtf8("Done") << QString::fromUtf8("Завершено");
        QTest::newRow("65180") << 65180 << QString::fromUtf8("Continue") << QString::fromUtf8("Продолжить");
        QTest::newRow("65181") << 65181 << QString::fromUtf8("Encode canceled")
                               << QString::fromUtf8("Кодирование прервано");
        QTest::newRow("65182") << 65182 << QString::fromUtf8("Do cancel encoding this movie?")
                               << QString::fromUtf8("Прервать кодирование этого файла?");
        // Captions and patterns alternate between the bars. A translation may change the captions
        // but has to keep the bars and the patterns *.* and *.mp4.
        QTest::newRow("65183") << 65183 << QString::fromUtf8("All files|*.*|Файлы MP4|*.mp4")
                               << QString::fromUtf8("Все файлы|*.*|Файлы MP4|*.mp4");
        QTest::newRow("65184") << 65184 << QString::fromUtf8("<< Back") << QString::fromUtf8("<< Back");
        QTest::newRow("65185") << 65185
                               << QString::fromUtf8("Object {\"_id\": %s} not found! Remove reference?")
                               << QString::fromUtf8("Object {\"_id\": %s} not found! Remove reference?");
        QTest::newRow("65186")
            << 65186
            << QString::fromUtf8("Record \"%s\" can not be saved because it has been changed by another user")
            << QString::fromUtf8(
                   "Record \"%s\" can not be saved because it has been changed by another user");
        // This entry ends with an opening quotation mark and the next begins with the closing one,
        // so a name fits between the two.
        QTest::newRow("65187") << 65187 << QString::fromUtf8("Record \"") << QString::fromUtf8("Record \"");
        QTest::newRow("65188") << 65188 << QString::fromUtf8("\" was changed! Save changes?")
                               << QString::fromUtf8("\" was changed! Save changes?");
        QTest::newRow("65189") << 65189 << QString::fromUtf8("Warning") << QString::fromUtf8("Warning");
        QTest::newRow("65190") << 65190 << QString::fromUtf8("Error") << QString::fromUtf8("Error");
        QTest::newRow("65191") << 65191 << QString::fromUtf8("Can't open directory ")
                               << QString::fromUtf8("Can't open directory ");
        // Three placeholders of the same kind are told apart by their order alone, so a
        // translation must keep them in this order.
        QTest::newRow("65192")
            << 65192
            << QString::fromUtf8(
                   "The database %s version %s is newer than the version %s supported by the program")
            << QString::fromUtf8(
                   "The database %s version %s is newer than the version %s supported by the program");
        QTest::newRow("65193")
            << 65193
            << QString::fromUtf8("Can't save the database to file \"%s\". Use the menu: \"Save as\".")
            << QString::fromUtf8("Can't save the database to file \"%s\". Use the menu: \"Save as\".");
        QTest::newRow("65194")
            << 65194 << QString::fromUtf8("Unable to convert a database %s from version %s to version %s")
            << QString::fromUtf8("Unable to convert a database %s from version %s to version %s");
        QTest::newRow("65195")
            << 65195
            << QString::fromUtf8("Will update the database %s. The old database is stored in a file %s")
            << QString::fromUtf8("Will update the database %s. The old database is stored in a file %s");
        QTest::newRow("65196") << 65196 << QString::fromUtf8("Connection Failed %s")
                               << QString::fromUtf8("Connection Failed %s");
        QTest::newRow("65197") << 65197 << QString::fromUtf8("Select directory")
                               << QString::fromUtf8("Выберите папку");
        QTest::newRow("65198") << 65198 << QString::fromUtf8("Encoder") << QString::fromUtf8("Кодировщик");
        QTest::newRow("65199") << 65199 << QString::fromUtf8("Files and Directories")
                               << QString::fromUtf8("Файлы и папки");
        QTest::newRow("65200") << 65200 << QString::fromUtf8("Not enough characters for value of \"%s\".")
                               << QString::fromUtf8("Not enough characters for value of \"%s\".");
        QTest::newRow("65201") << 65201 << QString::fromUtf8("Too many characters for value of \"%s\".")
                               << QString::fromUtf8("Too many characters for value of \"%s\".");
        QTest::newRow("65202") << 65202 << QString::fromUtf8("Year") << QString::fromUtf8("Year");
        QTest::newRow("65203") << 65203 << QString::fromUtf8("Month") << QString::fromUtf8("Month");
        QTest::newRow("65204") << 65204 << QString::fromUtf8("Day") << QString::fromUtf8("Day");
        QTest::newRow("65205") << 65205 << QString::fromUtf8("Second") << QString::fromUtf8("Second");
        QTest::newRow("65206") << 65206 << QString::fromUtf8("Microsecond")
                               << QString::fromUtf8("Microsecond");
        QTest::newRow("65207") << 65207 << QString::fromUtf8("Minute") << QString::fromUtf8("Minute");
        QTest::newRow("65208") << 65208 << QString::fromUtf8("Hour") << QString::fromUtf8("Hour");
        QTest::newRow("65209") << 65209 << QString::fromUtf8("Invalid value of %s.")
                               << QString::fromUtf8("Invalid value of %s.");
        QTest::newRow("65210") << 65210 << QString::fromUtf8("Unsupported format for \"%s\".")
                               << QString::fromUtf8("Unsupported format for \"%s\".");
        // The placeholders differ in kind, %s for the character and %d for the position, so
        // swapping them would change what the formatting expects.
        QTest::newRow("65211") << 65211 << QString::fromUtf8("Character \"%s\" at position %d is invalid.")
                               << QString::fromUtf8("Character \"%s\" at position %d is invalid.");
        QTest::newRow("65212") << 65212 << QString::fromUtf8("New folder") << QString::fromUtf8("New folder");
        QTest::newRow("65213") << 65213 << QString::fromUtf8("New record") << QString::fromUtf8("New record");
        QTest::newRow("65214") << 65214 << QString::fromUtf8("Select") << QString::fromUtf8("Select");
        QTest::newRow("65215") << 65215 << QString::fromUtf8("Clear") << QString::fromUtf8("Clear");
        // The numbers are not continuous: the row before this one is 65215. A row is needed for an
        // entry that exists, not for a number in a gap.
        QTest::newRow("65220") << 65220 << QString::fromUtf8("Application Canceled!")
                               << QString::fromUtf8("Application Canceled!");
        QTest::newRow("65227")
            << 65227 << QString::fromUtf8("\"%s\" is not valid. %s Will use the previous valid value.")
            << QString::fromUtf8("\"%s\" is not valid. %s Will use the previous valid value.");
        // The same English text as entry 65190 under another number. The text alone therefore
        // can't identify an entry.
        QTest::newRow("65228") << 65228 << QString::fromUtf8("Error") << QString::fromUtf8("Error");
        QTest::newRow("65229") << 65229 << QString::fromUtf8("Select date")
                               << QString::fromUtf8("Select date");
        QTest::newRow("65230") << 65230 << QString::fromUtf8("Not enough digits for value of \"%s\".")
                               << QString::fromUtf8("Not enough digits for value of \"%s\".");
        QTest::newRow("65231") << 65231 << QString::fromUtf8("Too many digits for value of \"%s\".")
                               << QString::fromUtf8("Too many digits for value of \"%s\".");
        QTest::newRow("65232") << 65232 << QString::fromUtf8("Output file would replace the source file")
                               << QString::fromUtf8("Выходной файл заменил бы исходный");
        QTest::newRow("65270")
            << 65270 << QString::fromUtf8("File name is not valid UTF-8 text; the file is not converted")
            << QString::fromUtf8("Имя файла не является допустимым текстом UTF-8; файл не кодируется");
        QTest::newRow("65271") << 65271 << QString::fromUtf8("The output file is missing or incomplete: %s")
                               << QString::fromUtf8("Выходной файл отсутствует или неполон: %s");
        // Adjacent literals are joined by the compiler into one text; the \n before %s is a real
        // line feed that puts the list of files on lines of its own.
        QTest::newRow("65272") << 65272
                               << QString::fromUtf8(
                                      "Encoding was interrupted earlier. These earlier output files "
                                      "have been restored:\n%s")
                               << QString::fromUtf8(
                                      "Кодирование было прервано ранее. Эти прежние выходные файлы "
                                      "восстановлены:\n%s");
        // Out of numeric order, which has no effect because a row is found by its own number. Its
        // text equals that of entry 65189.
        QTest::newRow("65219") << 65219 << QString(QStringLiteral("Warning"))
                               << QString(QStringLiteral("Warning"));
    }

    void stringTable()
    {
        QFETCH(int, number);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        // The table is written with the numbers the language modules know; each names an entry.
        const auto id = static_cast<ResStringId>(number);
        // The cast accepts whatever number the row holds, so membership is checked before the id
        // is used to look up a text.
        QVERIFY(ResStringIds().contains(id));
        QCOMPARE(DefaultResString(id), english);
        // With no module installed, the lookup has to give the built-in text. This must come
        // before Install, or it would see the Russian one.
        QCOMPARE(LoadResString(id), english);
        // The module is installed anew for each row, since cleanup removed it after the previous
        // one.
        QVERIFY(TLanguageModule::Install(QStringLiteral("ru"), QStringLiteral(TAVI_BIN_DIR)));
        QCOMPARE(LoadResString(id), russian);
    }

    // Every entry of the Russian catalog, as the translators' file states it, reaches the program:
    // an entry damaged by a merge (two sources in one message, a lost closing tag) would leave its
    // text English while the table above still passes for the older entries.
    void catalogEntriesReachTheProgram()
    {
        // The expected texts come from the catalog in the source tree, while Install loads the
        // built module from the binary folder. A module that was not rebuilt after a change of the
        // catalog therefore fails here.
        QFile catalog(QStringLiteral(TAVI_SOURCE_DIR "/resources/translations/Taviencoder-ru.ts"));
        QVERIFY(catalog.open(QIODevice::ReadOnly));
        QVERIFY(TLanguageModule::Install(QStringLiteral("ru"), QStringLiteral(TAVI_BIN_DIR)));
        QXmlStreamReader xml(&catalog);
        // Stays set from one message to the next, because the catalog names a context once, ahead
        // of its messages.
        QString context;
        QStringList sources, comments, translations;
        int checked = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("message")) {
                // Starting afresh at each message makes the lists hold the parts of this one
                // alone, so their sizes can be checked at its end.
                sources.clear();
                comments.clear();
                translations.clear();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
                // readElementText moves on to the element's end tag. Should it meet a nested
                // element, it raises a reader error, which ends the loop and is reported after it.
                context = xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
                // Appended rather than assigned, so that a second source in one message shows as a
                // size of two instead of replacing the first.
                sources << xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("comment")) {
                comments << xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("translation")) {
                translations << xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
                // Names the message in a failure: two merged sources A and B in this context
                // appear as "ResStrings A|B".
                const QString where = context + QLatin1Char(' ') + sources.join(QLatin1Char('|'));
                // Applies to messages of every context, the windows' included, although only those
                // of the string table are looked up further down.
                QVERIFY2(sources.size() == 1 && translations.size() == 1, qPrintable(where));
                if (context != QLatin1String("ResStrings"))
                    continue;
                // A string table message carries its entry number in the comment element, which is
                // what links it to the program's id.
                QVERIFY2(comments.size() == 1, qPrintable(where));
                // toUInt gives 0 for a comment that is not a number, and the next check then looks
                // for entry 0 among the ids.
                const auto id = static_cast<ResStringId>(comments.first().toUInt());
                QVERIFY2(ResStringIds().contains(id), qPrintable(where));
                QCOMPARE(DefaultResString(id), sources.first());
                // An empty translation stands for an entry left in English, so the source text is
                // what the program has to show.
                const QString expected =
                    translations.first().isEmpty() ? sources.first() : translations.first();
                QCOMPARE(LoadResString(id), expected);
                ++checked;
            }
        }
        // atEnd is true after a parse error as well, so without this check a broken catalog could
        // end the loop early and look like a short one.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The count ties the catalog to the program: an entry added to the code but not to the
        // catalog leaves it one short.
        QCOMPARE(checked, int(ResStringIds().size()));
    }

    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("language");
        QTest::newRow("Russian") << QStringList{QStringLiteral("ru-RU"), QStringLiteral("ru")}
                                 << QStringLiteral("ru");
        QTest::newRow("plain ru") << QStringList{QStringLiteral("ru")} << QStringLiteral("ru");
        QTest::newRow("English") << QStringList{QStringLiteral("en-US"), QStringLiteral("en")}
                                 << QStringLiteral("");
        // The first preference decides. Russian further down the list does not displace English,
        // and an empty result means the built-in texts.
        QTest::newRow("English first, Russian second")
            << QStringList{QStringLiteral("en-GB"), QStringLiteral("ru-RU")} << QStringLiteral("");
        // With no preference known, the choice has to be the built-in texts too.
        QTest::newRow("none") << QStringList{} << "";
    }

    void languageChoice()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, language);
        QCOMPARE(TLanguageModule::ChooseLanguage(uiLanguages), language);
    }

    void missingOrDamagedModuleFallsBack()
    {
        QTemporaryDir folder;
        // The new folder is empty, so this is the case of a missing module: Install must report
        // failure and the texts must stay usable.
        QVERIFY(!TLanguageModule::Install(QStringLiteral("ru"), folder.path()));
        QCOMPARE(LoadResString(rsPause), QString(QStringLiteral("Pause")));
        // The file name is asked of the class, so the damaged file lies exactly where Install
        // looks for it.
        QFile damaged(QDir(folder.path()).filePath(TLanguageModule::ModuleFileName(QStringLiteral("ru"))));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a catalog");
        // Closing flushes the bytes to disk; Install opens the file on its own and has to find the
        // damaged content.
        damaged.close();
        QVERIFY(!TLanguageModule::Install(QStringLiteral("ru"), folder.path()));
        // A module that is found but can't be read must leave the English text in place, just like
        // a missing one.
        QCOMPARE(LoadResString(rsPause), QString(QStringLiteral("Pause")));
    }
};

QTEST_MAIN(TestLocalization)
#include "test_localization.moc"
