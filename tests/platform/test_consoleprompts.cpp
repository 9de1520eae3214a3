// TConsolePrompts: the answers a program without windows gives, and what it writes about them.

#include "platform/TConsolePrompts.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

using TButton = IUserPrompts::TButton;
using TButtons = IUserPrompts::TButtons;

class TestConsolePrompts : public QObject
{
    Q_OBJECT

private slots:
    void cautiousAnswer_data();
    void cautiousAnswer();
    void everyPromptIsWrittenDown();
};

void TestConsolePrompts::cautiousAnswer_data()
{
    QTest::addColumn<TButtons>("buttons");
    QTest::addColumn<TButton>("answer");
    // The rows fix an order of preference: Cancel before No, and No before Yes. An agreeing button
    // is the answer only when it is the sole one offered.
    QTest::newRow("Yes or No: No") << (TButton::Yes | TButton::No) << TButton::No;
    QTest::newRow("Yes, No or Cancel: Cancel")
        << (TButton::Yes | TButton::No | TButton::Cancel) << TButton::Cancel;
    QTest::newRow("OK or Cancel: Cancel") << (TButton::Ok | TButton::Cancel) << TButton::Cancel;
    // A single button is wrapped in TButtons because a value's type must match its column's type
    // exactly.
    QTest::newRow("OK alone") << TButtons(TButton::Ok) << TButton::Ok;
    QTest::newRow("Yes alone") << TButtons(TButton::Yes) << TButton::Yes;
    // An empty set must still give an answer, and None stands for it.
    QTest::newRow("no buttons") << TButtons() << TButton::None;
}

void TestConsolePrompts::cautiousAnswer()
{
    QFETCH(TButtons, buttons);
    QFETCH(TButton, answer);
    QCOMPARE(TConsolePrompts::CautiousAnswer(buttons), answer);
    FILE* sink = std::tmpfile();
    QVERIFY(sink);
    TConsolePrompts console(sink);
    IUserPrompts& prompts = console;
    // The same answer has to come through the interface. Yes is passed as the last argument in
    // every row, even where it is not offered, and must not sway the result.
    QCOMPARE(prompts.Ask(nullptr, IUserPrompts::TKind::Warning, QStringLiteral("Warning"),
                         QStringLiteral("Go?"), buttons, TButton::Yes),
             answer);
    // `console` is destroyed after this, so its destructor must not write to the file or close it.
    std::fclose(sink);
}

void TestConsolePrompts::everyPromptIsWrittenDown()
{
    FILE* sink = std::tmpfile();
    QVERIFY(sink);
    TConsolePrompts console(sink);
    IUserPrompts& prompts = console;
    prompts.Ask(nullptr, IUserPrompts::TKind::Warning, QStringLiteral("Warning"),
                QStringLiteral("Do continue encoding?"), TButton::Yes | TButton::No, TButton::Yes);
    prompts.ShowMessage(nullptr, IUserPrompts::TKind::Error, QStringLiteral("Error"),
                        QStringLiteral("Broken"));
    // An empty result is how a caller learns that nothing was chosen.
    QVERIFY(
        prompts.ChooseFolder(nullptr, QStringLiteral("Select directory"), QStringLiteral("/tmp")).isEmpty());
    // With an empty title, the written line starts with the sentence itself, without a leading
    // colon.
    QVERIFY(prompts.ChooseFiles(nullptr, QString(), QStringLiteral("/tmp"), {}, true).isEmpty());
    // Leaves no line behind: the expected list has no entry for it.
    prompts.Beep();

    // Returns to the start and makes the switch from writing to reading valid; a stream needs a
    // flush or reposition between the two.
    std::rewind(sink);
    QByteArray written(4096, '\0');
    // Cuts the buffer to the bytes really read, so that no zero bytes follow the text.
    written.resize(qsizetype(std::fread(written.data(), 1, size_t(written.size()), sink)));
    std::fclose(sink);
    // The text ends with a line break, so splitting leaves an empty last element, which is the
    // final `QString()` in the expected list.
    const QStringList lines = QString::fromLocal8Bit(written).split(u'\n');
    QCOMPARE(lines,
             QStringList({QStringLiteral("Warning: Do continue encoding?"),
                          QStringLiteral("No one can answer here; the answer taken is No."),
                          QStringLiteral("Error: Broken"),
                          QStringLiteral("Select directory: No one can choose here; nothing is chosen."),
                          QStringLiteral("No one can choose here; nothing is chosen."), QString()}));
}

QTEST_GUILESS_MAIN(TestConsolePrompts)
#include "test_consoleprompts.moc"
