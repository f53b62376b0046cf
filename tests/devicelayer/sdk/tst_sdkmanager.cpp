/*
 * Checks how CSDKManager reads an SDK catalogue from an application folder, loads the listed
 * libraries, and hands out network and player wrappers by fac number. SdkFolder builds a throwaway
 * application folder whose SDK libraries are copies of the simulated player library. Net and
 * Catalogue compose the XML that WriteCatalogue puts in SDK/SDKInfo.xml. Before each test, init
 * installs an error prompt that counts load errors, which the data-driven rows compare. The last
 * test registers an exit handler so that the shared manager's wrapper is checked once the static
 * destructors have run.
 */
#include "core/datacenter/DataCenter.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// An application folder with an SDK folder holding a loadable library, a file
// that is not a library, and a catalogue the test writes.
class SdkFolder
{
public:
    // Both libplay.so and libnet.so are copies of the same simulated player library, so network
    // entries load a library that has no network exports. junk.so holds plain text, so loading it
    // fails. extra.dat is left empty but exists, so it can serve as a present companion file.
    SdkFolder()
    {
        QDir(m_dir.path()).mkpath("SDK/vendor");
        QFile::copy(PLAYSDK_SIM_PATH, Sdk("vendor/libplay.so"));
        QFile::copy(PLAYSDK_SIM_PATH, Sdk("vendor/libnet.so"));
        QFile junk(Sdk("vendor/junk.so"));
        junk.open(QIODevice::WriteOnly);
        junk.write("this is not a shared library\n");
        QFile extra(Sdk("vendor/extra.dat"));
        extra.open(QIODevice::WriteOnly);
    }
    QString Sdk(const QString &rel) const { return m_dir.path() + "/SDK/" + rel; }
    QString AppDir() const { return m_dir.path(); }
    // The XML declaration is prepended here, so callers pass only the body. A failed open records
    // a test failure and returns from this helper without writing.
    void WriteCatalogue(const QByteArray &xml)
    {
        QFile f(Sdk("SDKInfo.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + xml);
    }

private:
    // QTemporaryDir removes the folder and everything in it when the SdkFolder is destroyed, so
    // each test gets a fresh catalogue.
    QTemporaryDir m_dir;
};

// children holds nested elements such as the Filepath companion entries that are checked for
// existence.
QByteArray Net(const char *attrs, const char *children = "")
{
    return QByteArray("<NetSDKName ") + attrs + ">" + children + "</NetSDKName>";
}

// netNumber becomes the network section's Number, which caps how many entries are read. For
// example, Catalogue(2, a + b + c) reads only a and b. The player section always says 4, which is
// more than any row here supplies.
QByteArray Catalogue(int netNumber, const QByteArray &net, const QByteArray &play = QByteArray())
{
    return "<NetSDK><Total Number=\"" + QByteArray::number(netNumber) + "\">" + net
           + "</Total></NetSDK><PlaySDK><Total Number=\"4\">" + play + "</Total></PlaySDK>";
}

const QByteArray kPlay = "<PlaySDKName path=\"vendor/libplay.so\" fac=\"1\" Dirpath=\"vendor\"/>";

// A wrapper of the shared manager and the library it wraps, taken while the
// test runs, for the check at the process's end.
CNetSDK *g_sharedNet = nullptr;
LibraryHandle g_sharedModule = nullptr;

// Runs after the static destructors of everything made after it was
// registered, as a thread that missed the close-down's deadline may still
// run: the shared manager's wrapper must still name its library then.
void CheckSharedWrapperAtExit()
{
    // Returns quietly when the test never stored a wrapper, or when the wrapper still holds the
    // same module and that module still exports Wbor_InitSDK. Otherwise it reports a failure.
    // std::_Exit ends the process at once with status 1, skipping any remaining exit handlers.
    if (!g_sharedNet
        || (g_sharedNet->Module() == g_sharedModule && LookupExport(g_sharedNet->Module(), "Wbor_InitSDK")))
        return;
    std::fputs("FAIL!  : the shared SDK manager's wrapper was gone before the process ended\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

class TestSdkManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void catalogueEntries_data();
    void catalogueEntries();
    void loadsGoodEntriesAndSkipsBadOnes();
    void missingExportsAnswerFailure();
    void decodeTableAnswersAnyVendorId();
    void walksOnTwoThreadsDoNotDisturbEachOther();
    void shippedCatalogueServesTheSimulatedDevices();
    void libraryWithOnlyInitAnswersFailure();
    void sharedWrappersLastUntilTheProcessEnds();

private:
    int m_prompts = 0;
};

// Runs before every test function. The prompt fails the test if the text differs from this exact
// string, and the counter lets rows compare how many load errors were raised.
void TestSdkManager::init()
{
    m_prompts = 0;
    CSDKCatalogue::SetErrorPrompt([this](const QString &, const QString &text) {
        QCOMPARE(text, QStringLiteral("System.An error is accured on loading SDK!"));
        ++m_prompts;
    });
}

// netFacs and playFacs are the catalogue keys expected in the order keys() returns them. prompts
// is the number of error prompts expected while the catalogue is read.
void TestSdkManager::catalogueEntries_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QList<int>>("netFacs");
    QTest::addColumn<QList<int>>("playFacs");
    QTest::addColumn<int>("prompts");

    const QByteArray a = Net("path=\"vendor/libnet.so\" fac=\"0\" Dirpath=\"vendor\" Info=\"A\" decode=\"1\"");
    const QByteArray b = Net("path=\"vendor/libnet.so\" fac=\"2\" Dirpath=\"vendor\" Info=\"B\" decode=\"1\"");
    const QByteArray c = Net("path=\"vendor/libnet.so\" fac=\"3\" Dirpath=\"vendor\" Info=\"C\" decode=\"1\"");
    const QByteArray noDecode = Net("path=\"vendor/libnet.so\" fac=\"4\" Dirpath=\"vendor\" Info=\"D\"");
    const QByteArray missingCompanion = Net("path=\"vendor/libnet.so\" fac=\"5\" Dirpath=\"vendor\" Info=\"E\" decode=\"1\"",
                                            "<Filepath path=\"vendor/extra.dat\"/><Filepath path=\"vendor/gone.dat\"/>");
    const QByteArray missingLibrary = Net("path=\"vendor/gone.so\" fac=\"6\" Dirpath=\"vendor\" Info=\"F\" decode=\"1\"",
                                          "<Filepath path=\"vendor/gone.dat\"/>");
    const QByteArray presentCompanion = Net("path=\"vendor/libnet.so\" fac=\"7\" Dirpath=\"vendor\" Info=\"G\" decode=\"1\"",
                                            "<Filepath path=\"vendor/extra.dat\"/>");

    QTest::newRow("all good") << Catalogue(3, a + b + c, kPlay) << QList<int>{0, 2, 3} << QList<int>{1} << 0;
    QTest::newRow("Number limits the entries read") << Catalogue(2, a + b + c, kPlay) << QList<int>{0, 2} << QList<int>{1} << 0;
    // With Number 2, noDecode is read first and dropped with a prompt because it has no decode
    // attribute, then a is read. That makes two, so b is never reached: the result is {0} with one
    // prompt.
    QTest::newRow("a dropped entry counts towards Number")
        << Catalogue(2, noDecode + a + b, kPlay) << QList<int>{0} << QList<int>{1} << 1;
    // gone.dat does not exist, so fac 5 is dropped with a prompt. fac 7 names only extra.dat and
    // is kept. A Number larger than the entry count is harmless.
    QTest::newRow("missing companion file drops the entry")
        << Catalogue(5, missingCompanion + presentCompanion, kPlay) << QList<int>{7} << QList<int>{1} << 1;
    // Even though both its library and its companion file are absent, the entry stays in the
    // catalogue and no prompt is raised.
    QTest::newRow("missing library keeps the entry")
        << Catalogue(5, missingLibrary, kPlay) << QList<int>{6} << QList<int>{1} << 0;
    // Without a PlaySDK section, even the valid network entry is not read.
    QTest::newRow("no player section: nothing read")
        << QByteArray("<NetSDK><Total Number=\"3\">" + a + "</Total></NetSDK>") << QList<int>{} << QList<int>{} << 0;
    QTest::newRow("no Number: section skipped")
        << QByteArray("<NetSDK><Total>" + a + "</Total></NetSDK><PlaySDK><Total Number=\"1\">" + kPlay + "</Total></PlaySDK>")
        << QList<int>{} << QList<int>{1} << 0;
    // Truncated XML yields empty catalogues and raises no prompt.
    QTest::newRow("not XML") << QByteArray("<NetSDK><Total") << QList<int>{} << QList<int>{} << 0;
}

void TestSdkManager::catalogueEntries()
{
    QFETCH(QByteArray, xml);
    QFETCH(QList<int>, netFacs);
    QFETCH(QList<int>, playFacs);
    QFETCH(int, prompts);
    SdkFolder folder;
    folder.WriteCatalogue(xml);
    // The catalogue is read by the constructor alone; LoadAll is not needed for these checks.
    CSDKManager manager(folder.AppDir());
    QCOMPARE(manager.NetCatalogue().keys(), netFacs);
    QCOMPARE(manager.PlayCatalogue().keys(), playFacs);
    QCOMPARE(m_prompts, prompts);
    // Each catalogued network fac is also registered with the data-centre singleton as a valid
    // vendor. A return of 0 means it was found.
    for (int fac : netFacs) {
        SDK_VENDOR_INFO vendor;
        QCOMPARE(CDataCenter::GetInstance()->GetSdkVendor(fac, &vendor), 0);
        QCOMPARE(vendor.nValid, 1);
    }
}

// fac 2 points at the text file and fac 3 at a missing file, so only fac 0 loads. The player entry
// for junk.so fails the same way, and only player fac 1 remains.
void TestSdkManager::loadsGoodEntriesAndSkipsBadOnes()
{
    SdkFolder folder;
    folder.WriteCatalogue(Catalogue(
        3,
        Net("path=\"vendor/libnet.so\" fac=\"0\" Dirpath=\"vendor\" Info=\"A\" decode=\"1\"")
            + Net("path=\"vendor/junk.so\" fac=\"2\" Dirpath=\"vendor\" Info=\"B\" decode=\"1\"")
            + Net("path=\"vendor/gone.so\" fac=\"3\" Dirpath=\"vendor\" Info=\"C\" decode=\"1\""),
        kPlay + "<PlaySDKName path=\"vendor/junk.so\" fac=\"2\" Dirpath=\"vendor\"/>"));
    const QString cwd = QDir::currentPath();
    CSDKManager manager(folder.AppDir());
    manager.LoadAll();
    // LoadAll changes into each library's folder while loading, so the working directory must be
    // restored afterwards.
    QCOMPARE(QDir::currentPath(), cwd);  // the load folder is left again
    QVERIFY(manager.IsNetSDKLoaded(0));
    QVERIFY(!manager.IsNetSDKLoaded(2));
    QVERIFY(!manager.IsNetSDKLoaded(3));
    QCOMPARE(manager.NetSDKCount(), 1);
    QVERIFY(manager.GetPlaySDK(1) != nullptr);
    QVERIFY(manager.GetPlaySDK(2) == nullptr);
    QCOMPARE(manager.GetNetSDK(0)->Fac(), 0);
    // The player library really answers through its wrapper.
    QVERIFY(manager.GetPlaySDK(1)->OpenStreamEx(5, 1 << 20, 0, nullptr, 1, nullptr));
    QVERIFY(manager.GetPlaySDK(1)->CloseStream(5));
}

// libnet.so is the player simulator, so every network call finds no export and answers its failure
// value instead of crashing.
void TestSdkManager::missingExportsAnswerFailure()
{
    SdkFolder folder;
    folder.WriteCatalogue(Catalogue(
        1, Net("path=\"vendor/libnet.so\" fac=\"0\" Dirpath=\"vendor\" Info=\"A\" decode=\"1\""), kPlay));
    CSDKManager manager(folder.AppDir());
    manager.LoadAll();
    CNetSDK *net = manager.GetNetSDK(0);  // a library without any network export
    QVERIFY(net);
    QVERIFY(net->IsInitialised());
    DEVICE_LOGIN_PARAM param{};
    QCOMPARE(net->LoginDevice("127.0.0.1", 37777, "admin", "x", &param, 0), 0);
    int error = 0;
    QCOMPARE(net->StartRealPlay(1, 0, 0, 0, nullptr, nullptr, &error), 0);
    QCOMPARE(net->SearchDevice(nullptr, nullptr, 10), false);
    net->Logout(1);  // no export: nothing happens

    // A player wrapper given no library answers zero, 0.0 or false from each call.
    CPlaySDK nothing(9, nullptr);
    QCOMPARE(nothing.GetPlayPos(0), 0.0f);
    QCOMPARE(nothing.GetVolume(0), 0);
    QCOMPARE(nothing.PlaySound(0), false);
}

// Decode facs are known only after LoadAll. fac 11 maps to its decode attribute 1, and fac 0 maps
// to 8. There is no player fac 8, so that look-up gives nullptr. Unknown and negative facs answer
// -1.
void TestSdkManager::decodeTableAnswersAnyVendorId()
{
    SdkFolder folder;
    folder.WriteCatalogue(Catalogue(
        2, Net("path=\"vendor/libnet.so\" fac=\"11\" Dirpath=\"vendor\" Info=\"A\" decode=\"1\"")
               + Net("path=\"vendor/libnet.so\" fac=\"0\" Dirpath=\"vendor\" Info=\"B\" decode=\"8\""),
        kPlay));
    CSDKManager manager(folder.AppDir());
    QCOMPARE(manager.GetDecodeFac(11), -1);  // not loaded yet
    manager.LoadAll();
    QCOMPARE(manager.GetDecodeFac(11), 1);
    QCOMPARE(manager.GetDecodeFac(0), 8);
    QVERIFY(manager.GetPlaySDK(manager.GetDecodeFac(0)) == nullptr);
    QCOMPARE(manager.GetDecodeFac(12345), -1);
    QCOMPARE(manager.GetDecodeFac(-3), -1);
}

// The walk cursor is kept per thread: one thread's full walk between another thread's First and
// Next calls leaves that thread's position unchanged. Entries come back in the order 0, 2, 5, 7.
void TestSdkManager::walksOnTwoThreadsDoNotDisturbEachOther()
{
    SdkFolder folder;
    QByteArray net;
    for (int fac : {0, 2, 5, 7})
        net += Net(QByteArray("path=\"vendor/libnet.so\" fac=\"" + QByteArray::number(fac)
                              + "\" Dirpath=\"vendor\" Info=\"V\" decode=\"1\"").constData());
    folder.WriteCatalogue(Catalogue(4, net, kPlay));
    CSDKManager manager(folder.AppDir());
    QVERIFY(manager.FirstNetSDK() == nullptr);  // nothing loaded yet
    manager.LoadAll();

    QList<int> mine;
    CNetSDK *sdk = manager.FirstNetSDK();
    mine << sdk->Fac();
    // Another thread walks everything in between.
    QList<int> theirs;
    // The other thread is joined before this thread resumes, so its complete walk falls exactly
    // between this thread's First and Next calls.
    std::thread other([&] {
        for (CNetSDK *s = manager.FirstNetSDK(); s; s = manager.NextNetSDK())
            theirs << s->Fac();
    });
    other.join();
    for (sdk = manager.NextNetSDK(); sdk; sdk = manager.NextNetSDK())
        mine << sdk->Fac();
    QCOMPARE(mine, (QList<int>{0, 2, 5, 7}));
    QCOMPARE(theirs, mine);
    // Once the walk has reached its end, Next keeps answering nullptr.
    QVERIFY(manager.NextNetSDK() == nullptr);
}

// Uses the SDK folder next to the test binary. Its simulated device accepts admin/admin123 and
// reports 4 channels, and a wrong password yields handle 0.
void TestSdkManager::shippedCatalogueServesTheSimulatedDevices()
{
    CSDKManager manager(QCoreApplication::applicationDirPath());
    manager.LoadAll();
    QCOMPARE(m_prompts, 0);
    QCOMPARE(manager.NetSDKCount(), 3);
    QCOMPARE(manager.GetDecodeFac(3), 3);
    QVERIFY(manager.GetPlaySDK(manager.GetDecodeFac(0)));
    CNetSDK *net = manager.GetNetSDK(0);
    QVERIFY(net);
    DEVICE_LOGIN_PARAM param{};
    const int handle = net->LoginDevice("127.0.0.1", 37777, "admin", "admin123", &param, 0);
    QVERIFY(handle != 0);
    QCOMPARE(param.nTotalChannel, 4);
    net->Logout(handle);
    QCOMPARE(net->LoginDevice("127.0.0.1", 37777, "admin", "wrong", &param, 0), 0);
}

void TestSdkManager::libraryWithOnlyInitAnswersFailure()
{
    SdkFolder folder;
    // The library copied from SDK/Test beside the test binary lets InitSDK succeed, while login
    // and GetDevConfig still answer failure.
    QFile::copy(QCoreApplication::applicationDirPath() + "/SDK/Test/libnetsdk_initonly.so",
                folder.Sdk("vendor/libinit.so"));
    folder.WriteCatalogue(Catalogue(
        1, Net("path=\"vendor/libinit.so\" fac=\"4\" Dirpath=\"vendor\" Info=\"I\" decode=\"1\""), kPlay));
    CSDKManager manager(folder.AppDir());
    manager.LoadAll();
    CNetSDK *net = manager.GetNetSDK(4);
    QVERIFY(net);
    QVERIFY(net->InitSDK(4));
    DEVICE_LOGIN_PARAM param{};
    QCOMPARE(net->LoginDevice("127.0.0.1", 37777, "admin", "admin123", &param, 0), 0);
    QCOMPARE(net->GetDevConfig(1, 1, -1, nullptr, nullptr, 1000, 0, false), false);
}

// Qt runs private slots in declaration order, so this is the last test. The globals it fills are
// what CheckSharedWrapperAtExit inspects.
void TestSdkManager::sharedWrappersLastUntilTheProcessEnds()
{
    // Registered before the shared manager is made, so the check runs after
    // any static destructor of the manager.
    QCOMPARE(std::atexit(&CheckSharedWrapperAtExit), 0);
    CSDKManager *manager = CSDKManager::Instance();
    manager->LoadAll();
    CNetSDK *net = manager->GetNetSDK(0);
    QVERIFY(net);
    QVERIFY(net->Module());
    g_sharedModule = net->Module();
    g_sharedNet = net;
}

// The GUI-less main creates a QCoreApplication, which applicationDirPath needs.
QTEST_GUILESS_MAIN(TestSdkManager)
#include "tst_sdkmanager.moc"
