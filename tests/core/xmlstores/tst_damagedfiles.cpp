// Damaged and unusual files for every XML store: each file either fails to
// load and is then left byte for byte as it was by a save, or loads and saves
// into a file that loads to the same values (and saves to the same bytes).

#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "core/xmlstores/DrivesInfoStore.h"
#include "core/xmlstores/UserInfoStore.h"
#include "core/xmlstores/UserListStore.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "core/xmlstores/XmlBackUpManager.h"
#include "core/xmlstores/XmlBackupPeriodTimeManager.h"
#include "core/xmlstores/XmlFile.h"
#include "core/xmlstores/XmlStoreTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using XmlStoreTest::ReadAll;
using XmlStoreTest::WriteFile;

// One store object seen through its load and save. `save` writes to the path
// given where the store takes one, else to the file it loaded. `values` is
// what the store read, as text (empty where the saved bytes say it all).
struct StoreHandle
{
    // Returns 0 only when the whole file was read. Every other value counts as a failed load, and
    // the test branches on that.
    std::function<int(const QString &)> load;
    // Returns 0 on success. Stores with savesToAnyPath false ignore the argument and write back to
    // the file they last loaded.
    std::function<int(const QString &)> save;
    std::function<QString()> values;
    // Made after a failed load so the store has something new to write. By default it does
    // nothing, and the store then saves only what it read.
    std::function<void()> edit = [] {}; // a change for the store to write
    // Only stores with this set go through refusalIsKeptPerPath, because that test saves to two
    // different files.
    bool savesToAnyPath = false;
};
using StoreFactory = std::function<StoreHandle()>;

// The byte array is a temporary that lives until the end of the full expression. Its constData()
// therefore stays valid for the store call it is passed to.
QByteArray U8(const QString &path)
{
    return path.toUtf8();
}

// Writes one line per device: the numbers first, then the text fields joined by '|'. Next come the
// first group and the groups GetChildGroups returns for it, then GetGlobalId's result and the id
// it gave. Two loads compare equal only if every field appears in the same order.
QString DeviceValues(XMLDeviceInfo &store)
{
    QString out;
    DEVICE_INFO d;
    for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d)) {
        out += QStringLiteral("D %1 %2 %3 %4 %5 %6 %7 %8 %9 ")
                   .arg(d.nID).arg(d.nLoginType).arg(d.nPort).arg(d.nTotalChannel).arg(d.nDigitChannel)
                   .arg(d.nAlarmInChannel).arg(d.nDevFac).arg(d.nDevType).arg(d.nOrgID);
        out += FixedTextToString(d.szDevName) + '|' + FixedTextToString(d.szAddress) + '|'
               + FixedTextToString(d.szMac) + '|' + FixedTextToString(d.szUserName) + '|'
               + FixedTextToString(d.szPassword) + '\n';
        // Starts each record from default values, so a field the next read does not set cannot
        // carry over from the device before.
        d = DEVICE_INFO();
    }
    ORG_INFO root;
    if (store.GetFirstGroup(root) == 0) {
        out += QStringLiteral("G %1 %2 %3\n").arg(root.nID).arg(root.nParentID).arg(FixedTextToString(root.szOrgName));
        std::vector<ORG_INFO> groups;
        store.GetChildGroups(root.nID, groups, true);
        for (const ORG_INFO &g : groups)
            out += QStringLiteral("G %1 %2 %3\n").arg(g.nID).arg(g.nParentID).arg(FixedTextToString(g.szOrgName));
    }
    // Starts at 0, so the line is the same each time even if GetGlobalId does not set the id.
    int id = 0;
    out += QStringLiteral("N %1 %2\n").arg(store.GetGlobalId(id)).arg(id);
    return out;
}

// Save ignores its argument and writes to the loaded file, so this store is left out of the
// per-path test. The edit adds a device named "Added" with nOrgID 1.
StoreHandle DeviceFile()
{
    auto store = std::make_shared<XMLDeviceInfo>();
    store->SetFullRecord(true);
    StoreHandle h;
    h.load = [store](const QString &p) { return store->LoadFile(U8(p).constData()); };
    h.save = [store](const QString &) { return store->SaveFile(); };
    h.edit = [store] {
        DEVICE_INFO d;
        d.nOrgID = 1;
        CopyFixedText(d.szDevName, "Added");
        store->AddDevice(d);
    };
    h.values = [store] { return DeviceValues(*store); };
    return h;
}

// For stores whose LoadFile and SaveFile both take a UTF-8 path. Values stay empty, because a
// second save that matches the first save's bytes is the check.
template <class Store>
StoreHandle PathStore()
{
    auto store = std::make_shared<Store>();
    StoreHandle h;
    h.load = [store](const QString &p) { return store->LoadFile(U8(p).constData()); };
    h.save = [store](const QString &p) { return store->SaveFile(U8(p).constData()); };
    h.values = [] { return QString(); };
    h.savesToAnyPath = true;
    return h;
}

// CDrivesInfoStore takes QString paths directly, so no UTF-8 conversion is needed.
StoreHandle DriveList()
{
    auto store = std::make_shared<CDrivesInfoStore>();
    StoreHandle h;
    h.load = [store](const QString &p) { return store->LoadFile(p); };
    h.save = [store](const QString &p) { return store->SaveFile(p); };
    h.values = [] { return QString(); };
    h.savesToAnyPath = true;
    return h;
}

// Same as PathStore, but with the LoadFromFile and SaveToFile names, both of which take a path.
StoreHandle AlarmLinks()
{
    auto store = std::make_shared<CAlarmLinkConfig>();
    StoreHandle h;
    h.load = [store](const QString &p) { return store->LoadFromFile(U8(p).constData()); };
    h.save = [store](const QString &p) { return store->SaveToFile(U8(p).constData()); };
    h.values = [] { return QString(); };
    h.savesToAnyPath = true;
    return h;
}

// SaveToFile with no argument writes to the path the last load kept. Because of that,
// savesToAnyPath stays false.
template <class Store>
StoreHandle OwnPathStore()
{
    auto store = std::make_shared<Store>();
    StoreHandle h;
    h.load = [store](const QString &p) { return store->LoadFromFile(U8(p).constData()); };
    h.save = [store](const QString &) { return store->SaveToFile(); };
    h.values = [] { return QString(); };
    return h;
}

QByteArray Fixture(const char *folder, const char *name)
{
    return ReadAll(XmlStoreTest::FixturePath(QString::fromLatin1(folder), QString::fromLatin1(name)));
}

// Builds the base by saving a list of three users and reading the file back, so the base is
// exactly what the store writes. The temporary folder is removed on return, after the bytes have
// been read.
QByteArray UserListBase()
{
    CUserListStore list;
    for (const char *name : {"admin", "Operator", "Nachtwache"}) {
        USER_LIST_ENTRY e;
        CopyFixedText(e.UserName, name);
        list.AddUser(e);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("userlist.xml");
    list.SaveFile(U8(path).constData());
    return ReadAll(path);
}

// Built the same way as UserListBase: two drives are saved and the bytes read back.
QByteArray DriveListBase()
{
    CDrivesInfoStore drives;
    drives.AddDrive(QStringLiteral("/media/Nachtwache"));
    drives.AddDrive(QStringLiteral("/media/b"));
    QTemporaryDir dir;
    const QString path = dir.filePath("drives.xml");
    drives.SaveFile(path);
    return ReadAll(path);
}

// Files without names get a text attribute on their root that the store
// leaves alone, so that its bytes are checked all the same.
QByteArray WithNote(const QByteArray &text, const QByteArray &rootTag)
{
    // The note goes in before the tag's last byte, its '>'. For example, "<AlarmLink>" becomes
    // "<AlarmLink Note=\"Nachtwache\">", and replace changes every occurrence of the tag.
    QByteArray withNote = rootTag;
    withNote.insert(withNote.size() - 1, " Note=\"Nachtwache\"");
    return QByteArray(text).replace(rootTag, withNote);
}

// A store, a good file of it and a text inside one of its name values.
struct StoreCase
{
    const char *name;
    StoreFactory make;
    // A file the store must load whole. Every damaged row is derived from it.
    QByteArray base;
    // Must occur in base, as the data function checks. The wide-character and zero-byte rows are
    // placed at its first occurrence.
    QByteArray nameText;
};

// Called once for each data function. The generated bases are written and read again on each call,
// and each row calls its factory to get a store of its own.
std::vector<StoreCase> Stores()
{
    return {
        {"device file", DeviceFile, Fixture("devices", "full.xml"), "Front door"},
        {"monitor scheme", OwnPathStore<XMLMonitorScheme>, Fixture("plans", "MonitorScheme_golden.xml"),
         "Lobby tour"},
        {"alarm links", AlarmLinks, WithNote(Fixture("plans", "alarmlink_golden.xml"), "<AlarmLink>"),
         "Nachtwache"},
        {"backup plan", OwnPathStore<CXmlBackUpManager>, Fixture("plans", "backup_golden.xml"), "Channel0"},
        {"backup periods", OwnPathStore<CXmlBackupPeriodTimeManager>,
         WithNote(Fixture("plans", "backupPeriod_golden.xml"), "<BackupManager>"), "Nachtwache"},
        {"user record", PathStore<CUserInfoStore>, Fixture("users", "userinfo.xml"), "Front door"},
        {"user list", PathStore<CUserListStore>, UserListBase(), "Nachtwache"},
        {"drive list", DriveList, DriveListBase(), "Nachtwache"},
    };
}

// Changes only the first occurrence. If what is not found, the text comes back unchanged; for
// example, Replaced("a b a", "a", "c") gives "c b a".
QByteArray Replaced(QByteArray text, const QByteArray &what, const QByteArray &with)
{
    const int at = text.indexOf(what);
    if (at >= 0)
        text.replace(at, what.size(), with);
    return text;
}

QByteArray Inserted(QByteArray text, int at, const QByteArray &what)
{
    text.insert(at, what);
    return text;
}

// Where the first element after the declaration starts.
int RootStart(const QByteArray &text)
{
    // Searches from just past "?>" when there is a declaration, otherwise from the start. The
    // result is the first '<' after it.
    const int decl = text.indexOf("?>");
    return text.indexOf('<', decl < 0 ? 0 : decl + 2);
}

// The declaration rows only differ from the base when this matches the declaration in the fixtures
// byte for byte. Replaced leaves the text alone when it finds no match.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

} // namespace

// Registers the std::function type so that QTest can hold it in a data column.
Q_DECLARE_METATYPE(StoreFactory)

class TestDamagedFiles : public QObject
{
    Q_OBJECT
private slots:
    void failsWholeOrRoundTrips_data();
    void failsWholeOrRoundTrips();
    void refusalIsKeptPerPath_data();
    void refusalIsKeptPerPath();
};

void TestDamagedFiles::failsWholeOrRoundTrips_data()
{
    QTest::addColumn<StoreFactory>("make");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expect"); // 1 must load, -1 must fail, 0 either

    for (const StoreCase &s : Stores()) {
        // QVERIFY2 returns from the data function, so a base without its name text stops all rows
        // and names the store.
        QVERIFY2(s.base.contains(s.nameText), s.name);
        const QByteArray &b = s.base;
        // The base with two- and three-byte characters in a name.
        const QByteArray wide = Replaced(b, s.nameText, s.nameText + "\xC3\xBC\xE2\x82\xAC");
        // wideAt is the first byte of the two-byte character. Keeping wideAt+1 bytes cuts right
        // after its lead byte. Keeping wideAt+4 keeps both of its bytes plus two of the three
        // bytes of the next character.
        const int wideAt = wide.indexOf("\xC3\xBC");
        // Captures the current StoreCase by reference, so each row is named "store: case" and gets
        // that store's factory.
        const auto add = [&](const char *what, const QByteArray &content, int expect) {
            QTest::addRow("%s: %s", s.name, what) << s.make << content << expect;
        };
        add("clean", b, 1);
        add("clean with wide characters", wide, 1);
        add("with a byte-order mark", "\xEF\xBB\xBF" + b, 1);
        add("cut inside a two-byte character", wide.left(wideAt + 1), -1);
        add("cut inside a three-byte character", wide.left(wideAt + 4), -1);
        add("cut after a lead byte at the end", b + "\xE2", -1);
        // The zero byte goes just before the first element after the declaration. The next row
        // puts one where the name text starts.
        add("zero byte before the root", Inserted(b, RootStart(b), QByteArray(1, '\0')), -1);
        add("zero byte inside the root", Inserted(b, b.indexOf(s.nameText), QByteArray(1, '\0')), -1);
        add("zero byte at the end", b + QByteArray(1, '\0'), -1);
        // Each of these rows puts a byte sequence that is not allowed in UTF-8 where the two-byte
        // character was. Every one of them must fail to load.
        add("malformed UTF-8 in a name", Replaced(wide, "\xC3\xBC", "\xC3\x28"), -1);
        add("lone continuation byte in a name", Replaced(wide, "\xC3\xBC", "\x80"), -1);
        add("overlong form in a name", Replaced(wide, "\xC3\xBC", "\xC0\xAF"), -1);
        add("surrogate in a name", Replaced(wide, "\xC3\xBC", "\xED\xA0\x80"), -1);
        add("code point above the range in a name", Replaced(wide, "\xC3\xBC", "\xF4\x90\x80\x80"), -1);
        add("Latin-1 byte in a name", Replaced(wide, "\xC3\xBC", "\xFC"), -1);
        add("surrogate by reference in a name", Replaced(wide, "\xC3\xBC", "&#xD800;"), -1);
        // Well-formed character references may either load or be refused. If they load, the saved
        // file must still be strict UTF-8.
        add("character reference in a name", Replaced(wide, "\xC3\xBC", "&#xFC;&#x20AC;"), 0);
        add("text after the root", b + "stray <Extra/>", -1);
        // The declaration rows expect 0: whatever the store does, it must fail and leave the bytes
        // alone, or round-trip.
        add("declaration with a quote in its version", Replaced(b, kDecl, "<?xml version='1\"0' encoding=\"UTF-8\"?>"), 0);
        add("declaration with an entity", Replaced(b, kDecl, "<?xml version=\"1.0\" encoding='&lt;&amp;'?>"), 0);
        add("declaration of another encoding", Replaced(b, kDecl, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), 0);
        add("bare declaration", Replaced(b, kDecl, "<?xml?>"), 0);
        add("two declarations", Replaced(b, kDecl, kDecl + "\n" + kDecl), 0);
        add("no declaration", Replaced(b, kDecl, QByteArray()), 0);
        add("declaration after the root", b + kDecl, 0);
    }
}

// Writes the row's bytes, loads them into one store, then either checks that a failed load blocks
// the save or checks that the round trip is stable.
void TestDamagedFiles::failsWholeOrRoundTrips()
{
    QFETCH(StoreFactory, make);
    QFETCH(QByteArray, content);
    QFETCH(int, expect);
    QTemporaryDir dir;
    const QString path = dir.filePath("store.xml");
    QVERIFY(WriteFile(path, content));

    StoreHandle first = make();
    const int loaded = first.load(path);
    if (expect > 0)
        QCOMPARE(loaded, 0);
    if (expect < 0)
        QVERIFY(loaded != 0);
    // Applies to every failed load, including rows that allow either outcome. After an edit the
    // save must fail and the file must keep its exact bytes.
    if (loaded != 0) {
        first.edit();
        QVERIFY(first.save(path) != 0);
        QCOMPARE(ReadAll(path), content);
        return;
    }

    // Taken before the first save, so the second store is compared with what was read, not with
    // what was written.
    const QString values = first.values();
    QCOMPARE(first.save(path), 0);
    const QByteArray saved = ReadAll(path);
    // Whatever the input held, such as another declared encoding or character references, the
    // saved file must be strict UTF-8.
    QVERIFY(IsStrictUtf8(saved.constData(), std::size_t(saved.size())));

    // A fresh store, so nothing left from the first load can make the values match.
    StoreHandle second = make();
    QCOMPARE(second.load(path), 0);
    QCOMPARE(second.values(), values);
    QCOMPARE(second.save(path), 0);
    // The second save must give the same bytes as the first, so the format stops changing after
    // one save.
    QCOMPARE(ReadAll(path), saved);
}

void TestDamagedFiles::refusalIsKeptPerPath_data()
{
    QTest::addColumn<StoreFactory>("make");
    QTest::addColumn<QByteArray>("good");
    for (const StoreCase &s : Stores()) {
        // Calls the factory only to read the flag; the store it makes is thrown away.
        if (s.make().savesToAnyPath)
            QTest::addRow("%s", s.name) << s.make << s.base;
    }
}

// Load A fails, load B succeeds: a save to A is still refused, one to B goes.
void TestDamagedFiles::refusalIsKeptPerPath()
{
    QFETCH(StoreFactory, make);
    QFETCH(QByteArray, good);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.xml");
    const QString b = dir.filePath("b.xml");
    // The first half of the good file plus a zero byte. For example, a 1000-byte base gives 500
    // bytes and then the zero, a kind of file the other test requires to fail.
    const QByteArray damaged = good.left(good.size() / 2) + QByteArray(1, '\0');
    QVERIFY(WriteFile(a, damaged));
    QVERIFY(WriteFile(b, good));
    StoreHandle store = make();
    QVERIFY(store.load(a) != 0);
    store.edit();
    // A good load of another file must not clear the refusal kept for a.
    QCOMPARE(store.load(b), 0);
    QVERIFY(store.save(a) != 0);
    // The refused save must leave a's damaged bytes as they were.
    QCOMPARE(ReadAll(a), damaged);
    // b loaded whole, so a save to it goes through.
    QCOMPARE(store.save(b), 0);
}

// Creates a QCoreApplication without a GUI before running the slots.
QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
