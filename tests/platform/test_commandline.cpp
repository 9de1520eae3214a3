// SplitCommandLine and QuoteArgument: the Windows command-line rules, and quoting that splitting
// gives back exactly.

#include "platform/CommandLine.h"

#include <QTest>

// Splitting is compared with fixed lists. Quoting is checked only through splitting, so
// QuoteArgument may choose any quoted form that splits back to the same value.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void quoteRoundTrip_data();
    void quoteRoundTrip();
};

void TestCommandLine::split_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("arguments");

    // A run of blanks and tabs is one separator, and those at either end produce no empty
    // arguments.
    QTest::newRow("blanks and tabs separate")
        << QStringLiteral("  a\tb   c ")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("quoted program with blanks")
        << QStringLiteral("\"/opt/my tools/ffmpeg\" -i \"in file.m2t\" -y out.mp4")
        << QStringList{QStringLiteral("/opt/my tools/ffmpeg"), QStringLiteral("-i"),
                       QStringLiteral("in file.m2t"), QStringLiteral("-y"), QStringLiteral("out.mp4")};
    // Quotes may open in the middle of an argument: they are dropped, and the blank between them
    // does not separate.
    QTest::newRow("quotes inside an argument") << QStringLiteral("service_provider=\"Corvane Inc\"")
                                               << QStringList{QStringLiteral("service_provider=Corvane Inc")};
    // A pair of quotes with nothing inside still counts as an argument.
    QTest::newRow("empty quoted argument")
        << QStringLiteral("a \"\" b")
        << QStringList{QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")};
    // C++ escaping doubles each backslash, so the second argument is really `x\\y`. Both of its
    // backslashes stay because no quote follows.
    QTest::newRow("backslashes without quote stay")
        << QStringLiteral("C:\\video\\a.m2t x\\\\y")
        << QStringList{QStringLiteral("C:\\video\\a.m2t"), QStringLiteral("x\\\\y")};
    QTest::newRow("escaped quote") << QStringLiteral("a\\\"b") << QStringList{QStringLiteral("a\"b")};
    // Two backslashes before a quote give one backslash, and the quote keeps its meaning: it opens
    // a quoted part, which holds `b c` together.
    QTest::newRow("even backslashes before quote")
        << QStringLiteral("a\\\\\"b c\"") << QStringList{QStringLiteral("a\\b c")};
    // Three backslashes and a quote give one backslash and a literal quote. No quoted part is
    // opened.
    QTest::newRow("odd backslashes before quote")
        << QStringLiteral("a\\\\\\\"b") << QStringList{QStringLiteral("a\\\"b")};
    QTest::newRow("doubled quote inside quotes")
        << QStringLiteral("\"a\"\"b\"") << QStringList{QStringLiteral("a\"b")};
    QTest::newRow("unclosed quote runs to the end")
        << QStringLiteral("a \"b c") << QStringList{QStringLiteral("a"), QStringLiteral("b c")};
    QTest::newRow("line break is part of an argument")
        << QStringLiteral("a\nb c") << QStringList{QStringLiteral("a\nb"), QStringLiteral("c")};
    QTest::newRow("filter with quotes") << QStringLiteral("-af \"volume=6.4dB\" -vf \"transpose=1\"")
                                        << QStringList{QStringLiteral("-af"), QStringLiteral("volume=6.4dB"),
                                                       QStringLiteral("-vf"), QStringLiteral("transpose=1")};
    // No text means no arguments, not one empty argument.
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestCommandLine::split()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, arguments);
    QCOMPARE(SplitCommandLine(commandLine), arguments);
}

void TestCommandLine::quoteRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("clip.m2t");
    QTest::newRow("blank") << QStringLiteral("/home/u/My Videos/clip.m2t");
    // Without quotes this value would vanish between its neighbours, and the split would give two
    // arguments instead of three.
    QTest::newRow("empty") << QString();
    QTest::newRow("quote") << QStringLiteral("say \"hi\"");
    // If the value is put in quotes for its blank, the last backslash must be doubled. Otherwise
    // it would escape the closing quote and the argument would run on into ` next`.
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\video dir\\");
    QTest::newRow("backslashes before quote") << QStringLiteral("a\\\\\"b");
    QTest::newRow("line break") << QStringLiteral("line1\nline2");
    QTest::newRow("tab") << QStringLiteral("a\tb");
}

void TestCommandLine::quoteRoundTrip()
{
    QFETCH(QString, value);
    // The neighbours on both sides reveal a value that disappears, breaks apart or swallows what
    // follows.
    const QString line = QStringLiteral("prog ") + QuoteArgument(value) + QStringLiteral(" next");
    // The outer parentheses keep the commas inside the braces from separating macro arguments.
    QCOMPARE(SplitCommandLine(line), (QStringList{QStringLiteral("prog"), value, QStringLiteral("next")}));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
