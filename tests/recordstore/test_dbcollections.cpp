// Collection definitions and the store's collection-level operations: names, menu items, lookups,
// and the showing of a collection's window.

#include "RecordingNotifier.h"

#include "platform/ResStrings.h"
#include "recordstore/IFormHost.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QAction>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

namespace {

// The application's side of showing a window: the real one is the main frame in app/, which this
// layer must not depend on. These stand-ins keep the windows in a list and record what was asked.
class FakeFrame : public IJFrame
{
public:
    explicit FakeFrame(const QString& id) : current(id) {}
    QString CurrentRecordID() const override { return current; }
    // Moves `current` along with the request, so a later search by CurrentRecordID finds this
    // frame under the new record.
    void SelectRecord(const QString& id) override
    {
        selected.append(id);
        current = id;
    }

    // Empty for the frames of windows made by CreateWindow, until a record is selected in them.
    QString current;
    // Identifiers in the order they were asked for. It stays empty when a window is merely brought
    // up again, which is how formShow tells reuse from selection.
    QStringList selected;
};

// A window that counts the calls made on it. It owns its frames and hands out plain pointers,
// which are good for as long as the window lives.
class FakeWindow : public IFormWindow
{
public:
    explicit FakeWindow(const QString& className) : className(className) {}
    QString ClassName() const override { return className; }
    QList<IJFrame*> Frames() const override
    {
        QList<IJFrame*> all;
        for (const auto& frame : frames)
            all.append(frame.get());
        return all;
    }
    bool IsMinimized() const override { return minimized; }
    void RestoreNormal() override
    {
        // Clearing the flag is what makes a second showing leave `restored` alone, as
        // formShowRestoresMinimizedWindow checks.
        minimized = false;
        ++restored;
    }
    void ShowWindow() override { ++shown; }

    QString className;
    // Held by pointer, so the addresses given out by Frames do not move when the vector grows.
    std::vector<std::unique_ptr<FakeFrame>> frames;
    bool minimized = false;
    int restored = 0;
    int shown = 0;
};

// Owns all windows, those a test puts up with open() beforehand as well as those the store asks
// for through CreateWindow. The second kind is also listed in `created`, so a test can tell a new
// window from a reused one.
class FakeHost : public IFormHost
{
public:
    QList<IFormWindow*> OpenWindows() const override
    {
        QList<IFormWindow*> all;
        for (const auto& window : windows)
            all.append(window.get());
        return all;
    }
    IFormWindow* CreateWindow(const QString& className) override
    {
        // A class missing from `registered` raises before anything is added, so `windows` stays as
        // it was.
        const auto it = registered.find(className);
        if (it == registered.end())
            throw EClassNotFound(className);
        // The count from `registered` becomes that many empty identifiers: 1 for TFormA gives one
        // frame showing no record, 0 for TFormOptions gives a window without frames. The window is
        // not shown yet; `shown` stays 0 until the caller shows it.
        FakeWindow* window = open(className, QStringList(it->second, QString()));
        created.append(window);
        return window;
    }

    // A window of `className` with one frame per identifier.
    FakeWindow* open(const QString& className, const QStringList& frameIds)
    {
        windows.push_back(std::make_unique<FakeWindow>(className));
        for (const QString& id : frameIds)
            windows.back()->frames.push_back(std::make_unique<FakeFrame>(id));
        // The pointer stays good while further windows are opened, because the vector moves the
        // owning pointers and not the windows.
        return windows.back().get();
    }

    std::map<QString, int> registered; // class name -> number of record frames its windows have
    std::vector<std::unique_ptr<FakeWindow>> windows;
    // Borrowed from `windows`, in order of creation. Windows put up directly by open() are not in
    // it.
    QList<FakeWindow*> created;
};

} // namespace

// Runs a store against a fake window host and a recording notifier. Both are plain members that
// the store merely points to, so nothing here opens a real window or a message box.
class TestDbCollections : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so collections,
    // windows and messages do not carry over.
    void init();

    void getName_data();
    void getName();
    void collectionByName();
    void getAndSC();
    void itemChangesAreReported();
    void collectionsAreCopied();

    void menuItemShowsItsCollection();
    void menuItemKeepsItsHandler();
    void menuClickOnUnregisteredClassIsReported();

    void formShow_data();
    void formShow();
    void formShowRestoresMinimizedWindow();
    void formShowRaisesForUnregisteredClass();
    void formShowHandler();

private:
    TDbCollectionItem* addCollection(const QString& name, const QString& formClass);

    std::unique_ptr<TDbFile> m_store;
    RecordingNotifier m_notifier;
    FakeHost m_host;
};

void TestDbCollections::init()
{
    m_notifier.messages.clear();
    // Drops the windows, the `created` list and the registered classes together, so no borrowed
    // pointer in `created` outlives its window.
    m_host = FakeHost();
    // One class whose windows have a record frame and one whose windows have none; any other class
    // name makes CreateWindow raise.
    m_host.registered = {{QStringLiteral("TFormA"), 1}, {QStringLiteral("TFormOptions"), 0}};
    m_store = std::make_unique<TDbFile>();
    m_store->SetNotifier(&m_notifier);
    m_store->SetFormHost(&m_host);
    m_store->SetReadOnly(true); // nothing here is about the file
    // Starts an empty document. No test here calls Load, so this is where the records of getAndSC
    // get their place.
    m_store->New();
}

// The store owns the item. Names are not made unique: calling this twice with one name adds two
// collections, which collectionByName relies on.
TDbCollectionItem* TestDbCollections::addCollection(const QString& name, const QString& formClass)
{
    TDbCollectionItem* item = m_store->Collections()->Add();
    item->SetName(name);
    item->SetFormClassName(formClass);
    return item;
}

// The rows follow the order in which GetName looks for a title: the caption, then the menu text
// without ampersands, then the collection's own name when both give nothing.
void TestDbCollections::getName_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("menuText"); // null: no menu item
    QTest::addColumn<QString>("expected");
    QTest::newRow("caption first") << "Settings"
                                   << "&Options"
                                   << "Settings";
    QTest::newRow("menu caption without its ampersand") << ""
                                                        << "&Options"
                                                        << "Options";
    // All three ampersands go, also the doubled one that Qt would display as a single "&". The
    // spaces on both sides of it remain, hence two of them in the result.
    QTest::newRow("every ampersand removed") << ""
                                             << "Save && &Close"
                                             << "Save  Close";
    QTest::newRow("empty menu caption") << ""
                                        << ""
                                        << "Coll";
    QTest::newRow("no menu item") << "" << QString() << "Coll";
}

void TestDbCollections::getName()
{
    QFETCH(QString, caption);
    QFETCH(QString, menuText);
    QAction action(menuText);
    TDbCollectionItem* item = addCollection(QStringLiteral("Coll"), QString());
    item->SetCaption(caption);
    // A null text means that no menu item is bound at all, while an empty one binds an action with
    // an empty title. Both end at "Coll", but by different ways.
    if (!menuText.isNull())
        item->SetMenuItem(&action);
    QTEST(item->GetName(), "expected");
    // The display name ignores caption and menu text in all rows.
    QCOMPARE(item->GetDisplayName(), QStringLiteral("Coll"));
}

// Two collections may share a name; the lookup gives the one added first. Names are compared with
// their case.
void TestDbCollections::collectionByName()
{
    TDbCollectionItem* first = addCollection(QStringLiteral("Options"), QString());
    addCollection(QStringLiteral("Tree"), QString());
    addCollection(QStringLiteral("Options"), QString());
    QCOMPARE(m_store->CollectionByName(QStringLiteral("Options")), first);
    // Written out as try and catch because the wording of the message is checked too, not just the
    // type of the exception.
    try {
        m_store->CollectionByName(QStringLiteral("options"));
        QFAIL("a name in other case was found");
    } catch (const std::runtime_error& ex) {
        QCOMPARE(QString::fromStdString(ex.what()), QStringLiteral("Not found collection by name: options"));
    }
}

void TestDbCollections::getAndSC()
{
    TDbCollectionItem* options = addCollection(QStringLiteral("Options"), QString());
    TDbCollectionItem* tree = addCollection(QStringLiteral("Tree"), QString());
    JsonValue record = JsonValue::makeObject();
    record.setMember(QStringLiteral("v"), JsonValue::makeInt(1));
    QVERIFY(options->NewRecord(QStringLiteral("R"), record));

    // The path runs from the inside out: the record's identifier first, then its collection.
    const JsonValue found = m_store->get({QStringLiteral("R"), QStringLiteral("Options")});
    QVERIFY(found.deepEquals(record));
    // Equal content in another node: what get returns is not the object the caller handed to
    // NewRecord.
    QVERIFY(!found.isSameNode(record));
    // A missing record is an ordinary answer, none, but an unknown collection raises.
    QVERIFY(m_store->get({QStringLiteral("X"), QStringLiteral("Options")}).isNone());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_store->get({QStringLiteral("R"), QStringLiteral("Nope")}));

    // Without a third argument the tree identifier falls back to the name of the records'
    // collection, here "Options".
    TCollectionData data = m_store->SC(QStringLiteral("Options"), QStringLiteral("Tree"));
    QCOMPARE(data.Records, options);
    QCOMPARE(data.Tree, tree);
    QCOMPARE(data.TreeID, QStringLiteral("Options"));
    // An empty tree name means that no tree is wanted and gives a null pointer. It is not looked
    // up, since an unknown name raises, as the last check shows.
    data = m_store->SC(QStringLiteral("Options"), QString(), QStringLiteral("Folders"));
    QVERIFY(data.Tree == nullptr);
    QCOMPARE(data.TreeID, QStringLiteral("Folders"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             m_store->SC(QStringLiteral("Options"), QStringLiteral("Nope")));
}

void TestDbCollections::itemChangesAreReported()
{
    QList<TDbCollectionItem*> reported;
    m_store->Collections()->OnItemChange = [&](TDbCollectionItem* item) { reported.append(item); };
    TDbCollectionItem* item = m_store->Collections()->Add();
    item->SetName(QStringLiteral("Options"));
    item->SetCaption(QStringLiteral("Settings"));
    m_store->Collections()->Clear();
    // A null item stands for a change of the list itself. Traced: Add reports null, SetName and
    // SetCaption report the item, Clear reports null.
    QCOMPARE(reported, (QList<TDbCollectionItem*>{nullptr, item, item, nullptr}));
}

void TestDbCollections::collectionsAreCopied()
{
    TDbFile other;
    TDbCollectionItem* source = other.Collections()->Add();
    source->SetName(QStringLiteral("Options"));
    source->SetCaption(QStringLiteral("Settings"));
    source->SetFormClassName(QStringLiteral("TFormOptions"));
    addCollection(QStringLiteral("Old"), QString());

    // The assignment replaces what the store had: "Old" is gone and the count is 1, not 2.
    m_store->SetCollections(*other.Collections());
    QCOMPARE(m_store->Collections()->Count(), 1);
    TDbCollectionItem* copy = m_store->Collections()->Item(0);
    // The copy is an item of its own that belongs to the receiving store. `other` and its items
    // end with this function, so a shared item would be left dangling.
    QVERIFY(copy != source);
    QCOMPARE(copy->DbFile(), m_store.get());
    QCOMPARE(copy->Name(), QStringLiteral("Options"));
    QCOMPARE(copy->Caption(), QStringLiteral("Settings"));
    QCOMPARE(copy->FormClassName(), QStringLiteral("TFormOptions"));
}

// Follows a click from the action to the window, then calls ShowDirectory directly with senders
// that no click would give.
void TestDbCollections::menuItemShowsItsCollection()
{
    QAction action(QStringLiteral("&Options"));
    addCollection(QStringLiteral("Other"), QStringLiteral("TFormA"));
    TDbCollectionItem* item = m_store->Collections()->Add(QStringLiteral("Options"), &action);
    // Set after the action was bound, so the class name has to be read at the click and not at the
    // binding.
    item->SetFormClassName(QStringLiteral("TFormOptions"));
    QCOMPARE(item->MenuItem(), &action);

    action.trigger();
    QCOMPARE(m_host.created.size(), 1);
    QCOMPARE(m_host.created.at(0)->className, QStringLiteral("TFormOptions"));
    QCOMPARE(m_host.created.at(0)->shown, 1);

    // An object that is no collection's menu item opens nothing; the count of created windows
    // stays at 1.
    QObject stranger;
    m_store->ShowDirectory(&stranger);
    QCOMPARE(m_host.created.size(), 1);

    // No sender stands for no menu item: the first collection bound to none ("Other") shows.
    addCollection(QStringLiteral("Later"), QStringLiteral("TFormB"));
    // "Later" has no menu item either, and its class is not registered. A TFormA window therefore
    // shows that the search stopped at the first match.
    m_store->ShowDirectory(nullptr);
    QCOMPARE(m_host.created.size(), 2);
    QCOMPARE(m_host.created.at(1)->className, QStringLiteral("TFormA"));
}

// An action that already has a handler when it is bound keeps that one alone: a click runs it and
// opens no window.
void TestDbCollections::menuItemKeepsItsHandler()
{
    QAction own(QStringLiteral("Own"));
    int ownClicks = 0;
    // Connected before SetMenuItem on purpose, since the case is about an action that is already
    // in use when it gets bound.
    connect(&own, &QAction::triggered, this, [&] { ++ownClicks; });
    addCollection(QStringLiteral("A"), QStringLiteral("TFormA"))->SetMenuItem(&own);
    own.trigger();
    QCOMPARE(ownClicks, 1);
    QVERIFY(m_host.created.isEmpty());

    // A menu item shared by two collections opens the window of the one bound first, once.
    QAction shared(QStringLiteral("Shared"));
    addCollection(QStringLiteral("First"), QStringLiteral("TFormOptions"))->SetMenuItem(&shared);
    addCollection(QStringLiteral("Second"), QStringLiteral("TFormA"))->SetMenuItem(&shared);
    // The second binding must neither replace the first nor add another reaction: one click, one
    // window, of the first collection's class.
    shared.trigger();
    QCOMPARE(m_host.created.size(), 1);
    QCOMPARE(m_host.created.at(0)->className, QStringLiteral("TFormOptions"));
}

void TestDbCollections::menuClickOnUnregisteredClassIsReported()
{
    // No exception may leave a click handler; the failure is shown instead.
    QAction action(QStringLiteral("Missing"));
    m_store->Collections()
        ->Add(QStringLiteral("Missing"), &action)
        ->SetFormClassName(QStringLiteral("TFormMissing"));
    action.trigger();
    QVERIFY(m_host.windows.empty());
    QCOMPARE(m_notifier.messages.size(), 1);
    QCOMPARE(m_notifier.messages.at(0).caption, LoadResString(rsError));
    // The expected text comes from a fresh exception for the same class, so the wording is not
    // repeated here.
    QCOMPARE(m_notifier.messages.at(0).text,
             QString::fromStdString(EClassNotFound(QStringLiteral("TFormMissing")).what()));
}

// The rows cover these choices of FormShow: no form class, nothing happens; with one form allowed,
// the first window of the class that has a frame; otherwise a window of the class already showing
// the record; failing these, a new window.
void TestDbCollections::formShow_data()
{
    QTest::addColumn<QString>("windows"); // "Class:frame ids" per window, "|" between windows
    QTest::addColumn<bool>("onlyOne");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("shownWindow"); // index in the open windows; -1 a new one; -2 none
    QTest::addColumn<QStringList>("selectedInNew");

    QTest::newRow("reuses the window showing the record") << "TFormA:R1|TFormA:R2" << false << "TFormA"
                                                          << "R2" << 1 << QStringList();
    QTest::newRow("record shown by another class") << "TFormB:R2" << false << "TFormA" << QStringLiteral("R2")
                                                   << -1 << QStringList{QStringLiteral("R2")};
    QTest::newRow("record not shown: a new window selects it")
        << "TFormA:R1" << false << "TFormA" << QStringLiteral("R3") << -1
        << QStringList{QStringLiteral("R3")};
    QTest::newRow("no record: a new window") << "TFormA:R1" << false << "TFormA"
                                             << "" << -1 << QStringList();
    // Window 0 has no frame and is passed over. Window 1 is taken although window 2 shows R2, and
    // formShow checks that R2 is not selected in it either.
    QTest::newRow("only one form: the first window with a frame")
        << "TFormA:|TFormA:R1|TFormA:R2" << true << "TFormA"
        << "R2" << 1 << QStringList();
    QTest::newRow("only one form, no record") << "TFormA:R1" << true << "TFormA"
                                              << "" << 0 << QStringList();
    QTest::newRow("a window without a frame is never reused") << "TFormOptions:" << true << "TFormOptions"
                                                              << "" << -1 << QStringList();
    // The new window has no frame to select R1 in, so the record is silently left out.
    QTest::newRow("new window without a frame") << "" << false << "TFormOptions"
                                                << "R1" << -1 << QStringList();
    QTest::newRow("no form class") << "TFormA:R1" << true << ""
                                   << "R1" << -2 << QStringList();
}

void TestDbCollections::formShow()
{
    QFETCH(QString, windows);
    QFETCH(bool, onlyOne);
    QFETCH(QString, formClass);
    QFETCH(QString, selected);
    QFETCH(int, shownWindow);
    QFETCH(QStringList, selectedInNew);

    // "TFormA:|TFormA:R1" gives two windows, the first without frames: skipping empty parts keeps
    // the nothing after its colon from becoming a frame with an empty identifier. An empty column
    // opens no window.
    for (const QString& window : windows.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList parts = window.split(u':');
        m_host.open(parts.at(0), parts.at(1).split(u',', Qt::SkipEmptyParts));
    }
    // Taken before FormShow, because a window it creates is appended to the same list.
    const size_t openBefore = m_host.windows.size();
    m_store->SetShowOnlyOneForm(onlyOne);
    addCollection(QStringLiteral("Coll"), formClass)->FormShow(selected);

    // The indexes -1 and -2 match no window, so in those rows none of the windows opened
    // beforehand may have been shown.
    for (size_t i = 0; i < openBefore; ++i)
        QCOMPARE(m_host.windows[i]->shown, int(i) == shownWindow ? 1 : 0);
    QCOMPARE(m_host.created.size(), shownWindow == -1 ? 1 : 0);
    if (shownWindow == -1) {
        FakeWindow* created = m_host.created.at(0);
        QCOMPARE(created->className, formClass);
        QCOMPARE(created->shown, 1);
        QCOMPARE(created->frames.empty() ? QStringList() : created->frames.at(0)->selected, selectedInNew);
    }
    for (const auto& window : m_host.windows) {
        // Leaves out the new window, whose selection was checked above. In a reused window no
        // frame may be told to select anything, even if it shows another record.
        if (window.get() != (m_host.created.isEmpty() ? nullptr : m_host.created.at(0))) {
            for (const auto& frame : window->frames)
                QVERIFY(frame->selected.isEmpty());
        }
    }
    QVERIFY(m_notifier.messages.isEmpty());
}

void TestDbCollections::formShowRestoresMinimizedWindow()
{
    FakeWindow* window = m_host.open(QStringLiteral("TFormA"), {QStringLiteral("R1")});
    window->minimized = true;
    addCollection(QStringLiteral("Coll"), QStringLiteral("TFormA"))->FormShow(QStringLiteral("R1"));
    QCOMPARE(window->restored, 1);
    QCOMPARE(window->shown, 1);

    // Another collection with the same form class finds the same window. It is no longer
    // minimized, so it is shown a second time but not restored again.
    addCollection(QStringLiteral("Coll2"), QStringLiteral("TFormA"))->FormShow(QStringLiteral("R1"));
    QCOMPARE(window->restored, 1);
    QCOMPARE(window->shown, 2);
}

// Called directly, FormShow lets the exception out to its caller; the same failure behind a menu
// click ends as a message instead.
void TestDbCollections::formShowRaisesForUnregisteredClass()
{
    TDbCollectionItem* item = addCollection(QStringLiteral("Coll"), QStringLiteral("TFormMissing"));
    QVERIFY_THROWS_EXCEPTION(EClassNotFound, item->FormShow(QStringLiteral("R1")));
    QVERIFY(m_host.windows.empty());
}

// A handler takes the place of the whole window search: TFormA is registered, yet no window is
// created.
void TestDbCollections::formShowHandler()
{
    TDbCollectionItem* item = addCollection(QStringLiteral("Folders"), QStringLiteral("TFormA"));
    int calls = 0;
    item->onDoFormShow = [&] { ++calls; };
    item->FormShow(QStringLiteral("R1"));
    QCOMPARE(calls, 1);
    QVERIFY(m_host.windows.empty());
    QVERIFY(m_notifier.messages.isEmpty());

    // When the handler raises, the exception stops in FormShow and becomes a warning that names
    // the collection. The exception's own text is not shown, and no window is opened in the
    // handler's place.
    item->onDoFormShow = [&] {
        ++calls;
        throw std::runtime_error("no window");
    };
    item->FormShow(QString());
    QCOMPARE(calls, 2);
    QVERIFY(m_host.windows.empty());
    QCOMPARE(m_notifier.messages.size(), 1);
    QVERIFY(m_notifier.messages.at(0).warning);
    QCOMPARE(m_notifier.messages.at(0).caption, LoadResString(rsWarning));
    QCOMPARE(m_notifier.messages.at(0).text, LoadResString(rsCantOpenDirectory) + QStringLiteral("Folders"));
}

// QAction belongs to Qt's GUI classes, so these tests run under QTEST_MAIN and not under the
// guiless variant.
QTEST_MAIN(TestDbCollections)
#include "test_dbcollections.moc"
