// The remote-configuration stand-in, loaded by name as the client loads it:
// command 0 first, the channel names read through the get callback and
// written through one set call per save, failures shown without changes, no
// callback inside another, none after Configure_UnInit.
#include "platform/sdkabi/ConfigureTypes.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <vector>

namespace {

// One record per callback the library makes; value3 holds the get's input or the address of the
// set's block.
struct Call {
    bool set;
    int command;
    int channel;
    intptr_t value3;
    void *context;
    int size;
};

// Scripted device answers: a non-zero result is returned at once, before any buffer is filled, and
// channels becomes the channel count reported for command 0.
struct Host {
    std::vector<Call> calls;
    int capsResult = 0;
    int namesResult = 0;
    int setResult = 0;
    int channels = 4;
    ZR_CHANNELNAME_CFG written{};
    std::function<void()> duringGet;   // runs inside a get callback
};

// The callbacks are plain function pointers with no test object passed in, so they reach the
// test's state through this pointer, set in initTestCase.
Host *g_host = nullptr;

// Records the call first, then runs duringGet, so anything it does happens while the library is
// still inside this callback. Any command other than command 0 receives a full table of
// CHANNEL_NAME_MAX_CHANNELS names, "Camera 1" upwards, whatever the channel count.
int GetCallback(int command, int channel, intptr_t input, void *buffer, void *context, int size)
{
    g_host->calls.push_back({false, command, channel, input, context, size});
    if (g_host->duringGet)
        g_host->duringGet();
    if (command == CONFIGURE_CMD_DEVICE_CAPS) {
        if (g_host->capsResult != 0)
            return g_host->capsResult;
        DEVICE_LOGIN_PARAM caps;
        std::memset(&caps, 0, sizeof(caps));
        caps.nTotalChannel = g_host->channels;
        caps.nAlarmInChannel = 2;
        caps.nDigitChannel = 1;
        caps.nDevType = 3;
        // Copies as many bytes as the library asked for.
        std::memcpy(buffer, &caps, static_cast<size_t>(size));
        return 0;
    }
    if (g_host->namesResult != 0)
        return g_host->namesResult;
    ZR_CHANNELNAME_CFG names;
    std::memset(&names, 0, sizeof(names));
    for (int i = 0; i < CHANNEL_NAME_MAX_CHANNELS; ++i) {
        names.stChannel[i].nChannel = i;
        std::snprintf(names.stChannel[i].szName, sizeof(names.stChannel[i].szName), "Camera %d", i + 1);
    }
    std::memcpy(buffer, &names, sizeof(names));
    return 0;
}

int SetCallback(int command, int channel, intptr_t block, void *context, int size)
{
    g_host->calls.push_back({true, command, channel, block, context, size});
    // Only a block of the channel-name table's size is copied into written; other sets are just
    // recorded.
    if (size == static_cast<int>(sizeof(ZR_CHANNELNAME_CFG)))
        std::memcpy(&g_host->written, reinterpret_cast<const void *>(block), sizeof(g_host->written));
    return g_host->setResult;
}

} // namespace

class TestConfigureLib : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refreshAsksCommandZeroFirst();
    void saveWritesOnce();
    void failuresShownNothingChanged();
    void noCallbackInsideAnother();
    void noCallbackAfterUnInit();
    void textsFromTheLanguageFile();

private:
    // Looks the symbol up on each use; initTestCase has already checked that all six exist.
    template <typename Fn> Fn Export(const char *name)
    {
        return reinterpret_cast<Fn>(dlsym(m_library, name));
    }
    // Init with the parent, then the callbacks with the context, then the window geometry; the
    // tests rely on the page existing after this.
    void Start();
    QTableWidget *Names() const { return m_parent->findChild<QTableWidget *>(QStringLiteral("channelNames")); }
    QLabel *Label(const char *name) const { return m_parent->findChild<QLabel *>(QString::fromLatin1(name)); }
    QPushButton *SaveButton() const { return m_parent->findChild<QPushButton *>(QStringLiteral("saveButton")); }

    void *m_library = nullptr;
    // Reset by assignment in init, so g_host keeps pointing at the same object across tests.
    Host m_host;
    std::unique_ptr<QWidget> m_parent;
    // A context value above 32 bits on a 64-bit build: it must come back whole.
    static char s_contextObject;
};

char TestConfigureLib::s_contextObject = 0;

void TestConfigureLib::initTestCase()
{
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call; RTLD_LOCAL keeps the library's symbols out of the global scope.
    m_library = dlopen(OVX_CONFIGURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    for (const char *name : {"Configure_Init", "Configure_Language", "Configure_SetCallbackFunc",
                             "Configure_MoveWindow", "Configure_Refresh", "Configure_UnInit"})
        QVERIFY2(dlsym(m_library, name), name);
    g_host = &m_host;
}

void TestConfigureLib::init()
{
    m_host = Host();
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(400, 300);
}

void TestConfigureLib::cleanup()
{
    // Runs after every test, including one that already called Configure_UnInit itself; the result
    // is ignored here.
    Export<PFN_Configure_UnInit>("Configure_UnInit")();
    m_parent.reset();
}

void TestConfigureLib::Start()
{
    QVERIFY(Export<PFN_Configure_Init>("Configure_Init")(m_parent.get()));
    QVERIFY(Export<PFN_Configure_SetCallbackFunc>("Configure_SetCallbackFunc")(
        GetCallback, SetCallback, reinterpret_cast<uintptr_t>(&s_contextObject)));
    const QRect geometry(0, 0, 400, 300);
    QVERIFY(Export<PFN_Configure_MoveWindow>("Configure_MoveWindow")(&geometry, true));
}

void TestConfigureLib::refreshAsksCommandZeroFirst()
{
    Start();
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    // Exactly two gets: command 0, then the names; any extra or missing call changes this count.
    QCOMPARE(m_host.calls.size(), size_t(2));
    const Call &caps = m_host.calls[0];
    QVERIFY(!caps.set);
    QCOMPARE(caps.command, int(CONFIGURE_CMD_DEVICE_CAPS));
    QCOMPARE(caps.size, 36);
    QCOMPARE(caps.context, static_cast<void *>(&s_contextObject));
    const Call &names = m_host.calls[1];
    QCOMPARE(names.command, int(CONFIGURE_CMD_CHANNEL_NAME));
    QCOMPARE(names.channel, -1);
    QCOMPARE(names.size, int(sizeof(ZR_CHANNELNAME_CFG)));

    QVERIFY(Label("capsLabel")->text().contains(QLatin1String("4")));
    QTableWidget *table = Names();
    // The row count follows the channel count from command 0 (4), not the size of the names table,
    // which is larger.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(3, 0)->text(), QStringLiteral("Camera 4"));
    QVERIFY(SaveButton()->isEnabled());
}

void TestConfigureLib::saveWritesOnce()
{
    Start();
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    // Cleared so that only the calls made by Save are counted.
    m_host.calls.clear();
    Names()->item(1, 0)->setText(QStringLiteral("Gate"));
    // A name longer than the field is cut, terminator kept.
    Names()->item(2, 0)->setText(QString(300, QLatin1Char('x')));
    QTest::mouseClick(SaveButton(), Qt::LeftButton);

    // Save makes one set and no gets.
    QCOMPARE(m_host.calls.size(), size_t(1));
    const Call &set = m_host.calls[0];
    QVERIFY(set.set);
    QCOMPARE(set.command, int(CONFIGURE_CMD_CHANNEL_NAME));
    QCOMPARE(set.channel, -1);
    QCOMPARE(set.size, int(sizeof(ZR_CHANNELNAME_CFG)));
    QCOMPARE(set.context, static_cast<void *>(&s_contextObject));
    QCOMPARE(QByteArray(m_host.written.stChannel[0].szName), QByteArray("Camera 1"));
    QCOMPARE(QByteArray(m_host.written.stChannel[1].szName), QByteArray("Gate"));
    QCOMPARE(std::strlen(m_host.written.stChannel[2].szName), size_t(CHANNEL_NAME_TEXT_SIZE - 1));
    QCOMPARE(QByteArray(m_host.written.stChannel[4].szName), QByteArray("Camera 5"));  // not shown, kept
}

void TestConfigureLib::failuresShownNothingChanged()
{
    Start();
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    Names()->item(0, 0)->setText(QStringLiteral("Edited"));

    // The names cannot be read: -1 shows, the page keeps its rows, no write.
    m_host.calls.clear();
    m_host.namesResult = -1;
    // Raising the count to 8 while the names fail: if the page applied the new count anyway, the
    // row count would change, so keeping 4 rows shows nothing was taken from the failed refresh.
    m_host.channels = 8;
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    QVERIFY(Label("statusLabel")->text().contains(QLatin1String("-1")));
    QCOMPARE(Names()->rowCount(), 4);
    QCOMPARE(Names()->item(0, 0)->text(), QStringLiteral("Edited"));
    QVERIFY(!SaveButton()->isEnabled());
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    for (const Call &call : m_host.calls)
        QVERIFY(!call.set);

    // The device is unknown: command 0 answers -1 and nothing more is asked.
    m_host.calls.clear();
    m_host.capsResult = -1;
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    // The names are never asked once command 0 has failed.
    QCOMPARE(m_host.calls.size(), size_t(1));
    QVERIFY(Label("capsLabel")->text().contains(QLatin1String("-1")));

    // A write the device refuses shows -1.
    m_host = Host();
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    m_host.setResult = -1;
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    QVERIFY(Label("statusLabel")->text().contains(QLatin1String("-1")));
}

void TestConfigureLib::noCallbackInsideAnother()
{
    Start();
    // Starts true so that the check below proves the nested refresh actually ran and returned
    // false.
    bool nestedRefresh = true;
    m_host.duringGet = [&] {
        // What a timer or a queued event could do while the host waits.
        nestedRefresh = Export<PFN_Configure_Refresh>("Configure_Refresh")();
        // The button is looked up on each run and only clicked if found; a nested click must not
        // produce any set.
        if (QPushButton *save = SaveButton())
            save->click();
    };
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    QVERIFY(!nestedRefresh);
    QCOMPARE(m_host.calls.size(), size_t(2));  // command 0 and the names, nothing nested
    for (const Call &call : m_host.calls)
        QVERIFY(!call.set);
}

void TestConfigureLib::noCallbackAfterUnInit()
{
    Start();
    QVERIFY(Export<PFN_Configure_Refresh>("Configure_Refresh")());
    // A QPointer becomes null once the button is deleted, which shows Configure_UnInit destroyed
    // the page's widgets.
    QPointer<QPushButton> save = SaveButton();
    QVERIFY(Export<PFN_Configure_UnInit>("Configure_UnInit")());
    m_host.calls.clear();
    QVERIFY(save.isNull());
    QVERIFY(!m_parent->findChild<QWidget *>(QStringLiteral("ConfigurePage")));
    // After Configure_UnInit both calls return false and reach no callback, as the empty call list
    // confirms.
    QVERIFY(!Export<PFN_Configure_Refresh>("Configure_Refresh")());
    const QRect geometry(0, 0, 10, 10);
    QVERIFY(!Export<PFN_Configure_MoveWindow>("Configure_MoveWindow")(&geometry, true));
    QVERIFY(m_host.calls.empty());
}

void TestConfigureLib::textsFromTheLanguageFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Lang.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Info]\nLanguage=Test\n[String]\nConf.Save=Store\n");
    file.close();
    // Set before Start so that the page is built with the file's texts; "Conf.Save" under [String]
    // replaces the Save button's text.
    QVERIFY(Export<PFN_Configure_Language>("Configure_Language")(QFile::encodeName(file.fileName()).constData()));
    Start();
    QCOMPARE(SaveButton()->text(), QStringLiteral("Store"));
    // A key the file lacks shows as it is.
    QCOMPARE(Names()->horizontalHeaderItem(0)->text(), QStringLiteral("Conf.Channel name"));
    // A language file that cannot be found makes the call return false.
    QVERIFY(!Export<PFN_Configure_Language>("Configure_Language")("/nonexistent/Lang.ini"));
}

QTEST_MAIN(TestConfigureLib)
#include "tst_configurelib.moc"
