// The configuration front: the replies turned into signals and stored
// values, the requests it builds, and the tour blocks lent and withdrawn.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/BlockLoans.h"
#include "devicelayer/protocol/ConfigureMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "support/FrontTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using fronttest::CPostTap;

namespace {

// The two ids are stored in initTestCase, one as an IP camera and one as a decoder.
constexpr int kDevice = 21;
constexpr int kDecoder = 22;

} // namespace

class TestConfigureHandle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replies_data();
    void replies();
    void channelNamesAreStoredFirst();
    void alarmOutputAndLink();
    void tourBlocksAreLent();

private:
    // Members are destroyed in reverse order, so the front goes before the tap and the window it
    // was given; cleanupTestCase also resets the front first.
    std::unique_ptr<CMainWidget> m_main;
    CPostTap m_tap;
    std::unique_ptr<CConfigureHandle> m_front;
};

// The window is made without device services, and the front posts through the tap, so its requests
// are captured and read back instead of being sent to a device.
void TestConfigureHandle::initTestCase()
{
    MAIN_WIDGET_SERVICES services;
    services.startDeviceServices = false;
    m_main = std::make_unique<CMainWidget>(nullptr, services);
    CONFIGURE_FRONT_SERVICES s;
    s.context = m_main->Context();
    s.mainWidget = m_main.get();
    s.poster = m_tap.Poster();
    m_front = std::make_unique<CConfigureHandle>(s);
    for (int id : {kDevice, kDecoder}) {
        DEVICE_INFO d;
        d.nID = id;
        d.nDevType = id == kDevice ? DEVICE_TYPE_IPCX : DEVICE_TYPE_DECODER;
        // The port is derived from the id: 8021 for the device and 8022 for the decoder.
        d.nPort = 8000 + id;
        CopyFixedText(d.szAddress, "10.0.0.9");
        CDataCenter::GetInstance()->StoreDevice(d);
    }
}

void TestConfigureHandle::cleanupTestCase()
{
    m_front.reset();
    m_main.reset();
}

// Each row gives a reply's command code, result and nParam2, the one signal with its arguments
// that the reply should emit, and the decoder's stored division afterwards.
void TestConfigureHandle::replies_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("param2");       // the reply's nParam2 (division mode)
    QTest::addColumn<QString>("signal");   // the signal emitted, "" none
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("division");     // the decoder's stored division afterwards
    // For 264 and 265, success is result 0; for 267 and above the rows treat result 1 as success,
    // and -1 fails in both ranges.
    QTest::newRow("264 ok") << 264 << 0 << 0 << "refresh" << "21" << 0;
    QTest::newRow("264 failed") << 264 << -1 << 0 << "names failed" << "21 -1" << 0;
    QTest::newRow("265 ok") << 265 << 0 << 0 << "refresh" << "21" << 0;
    QTest::newRow("265 failed") << 265 << -1 << 0 << "" << "" << 0;
    QTest::newRow("267 read") << 267 << 1 << 0 << "tour" << "true 22 5" << 0;
    QTest::newRow("267 failed") << 267 << -1 << 0 << "tour" << "false 22 5" << 0;
    QTest::newRow("268 written") << 268 << 1 << 0 << "tour set" << "true 22 5" << 0;
    QTest::newRow("268 failed") << 268 << -1 << 0 << "tour set" << "false 22 5" << 0;
    // A successful 270 stores a division chosen by nParam2: 0 gives 1 screen and 2 gives 4.
    QTest::newRow("270 one screen") << 270 << 1 << 0 << "division" << "22" << 1;
    QTest::newRow("270 four screens") << 270 << 1 << 2 << "division" << "22" << 4;
    QTest::newRow("270 failed") << 270 << -1 << 0 << "" << "" << 0;
    QTest::newRow("269 linked") << 269 << 1 << 0 << "link" << "true" << 0;
    QTest::newRow("269 failed") << 269 << -1 << 0 << "link" << "false" << 0;
    QTest::newRow("271 all windows") << 271 << 0 << 0 << "division set" << "true 22 4" << 4;
    QTest::newRow("271 failed") << 271 << -1 << 0 << "division set" << "false 22 4" << 0;
}

void TestConfigureHandle::replies()
{
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(int, param2);
    QFETCH(QString, signal);
    QFETCH(QString, args);
    QFETCH(int, division);
    // The stored division is reset before each row, so the final check sees only this reply's
    // effect.
    CDataCenter::GetInstance()->SetDecoderScreenDivision(kDecoder, 0);
    QStringList seen;
    // Each emission appends a name and its arguments, so an expected list of two entries means
    // exactly one emission.
    auto add = [&](const QString &name, const QString &a) { seen << name << a; };
    QList<QMetaObject::Connection> c;
    c << connect(m_front.get(), &CConfigureHandle::sig_RefreshChannelName, this,
                 [&](long d) { add("refresh", QString::number(d)); });
    c << connect(m_front.get(), &CConfigureHandle::sig_GetChannelNameResult, this,
                 [&](long d, int r) { add("names failed", QStringLiteral("%1 %2").arg(d).arg(r)); });
    c << connect(m_front.get(), &CConfigureHandle::updateDigiChTourCfg, this, [&](bool ok, long d, int ch) {
        add("tour", QStringLiteral("%1 %2 %3").arg(ok ? "true" : "false").arg(d).arg(ch));
    });
    c << connect(m_front.get(), &CConfigureHandle::digiChTourSeted, this, [&](bool ok, long d, int ch) {
        add("tour set", QStringLiteral("%1 %2 %3").arg(ok ? "true" : "false").arg(d).arg(ch));
    });
    c << connect(m_front.get(), &CConfigureHandle::refreshDecodeScreenDiv, this,
                 [&](ulong d) { add("division", QString::number(d)); });
    c << connect(m_front.get(), &CConfigureHandle::screenDivisionSet, this, [&](bool ok, ulong d, int screens) {
        add("division set", QStringLiteral("%1 %2 %3").arg(ok ? "true" : "false").arg(d).arg(screens));
    });
    c << connect(m_front.get(), &CConfigureHandle::linkWallResponse, this,
                 [&](bool ok) { add("link", ok ? "true" : "false"); });

    PROCESS_MSG request;
    request.nCommand = code;
    request.nKind = MSG_REQUEST;
    // Commands from 267 upward go to the decoder, the lower ones to the IP camera.
    request.nDeviceId = code >= 267 ? kDecoder : kDevice;
    // The tour signals report this nParam8 value, 5, as their channel.
    request.nParam8 = 5;
    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    response.nResult = result;
    response.nParam2 = param2;
    m_front->HandleResponse(request, response);
    // Disconnecting stops the lambdas, which capture this row's locals, from running after the row
    // ends.
    for (const auto &x : c)
        disconnect(x);
    const QStringList expected = signal.isEmpty() ? QStringList() : QStringList{signal, args};
    QCOMPARE(seen, expected);
    QCOMPARE(CDataCenter::GetInstance()->GetDecoderScreenDivision(kDecoder), division);
}

void TestConfigureHandle::channelNamesAreStoredFirst()
{
    ZR_CHANNELNAME_CFG names = {};
    CopyFixedText(names.stChannel[1].szName, "Porch");
    m_tap.Clear();
    // The call returns a non-zero sequence, posts a 265 request, and stores the name before any
    // reply arrives.
    const unsigned seq = m_front->SetChannelNames(kDevice, names);
    QVERIFY(seq != 0);
    QCOMPARE(m_tap.Codes(), QStringLiteral("265"));
    QCOMPARE(CDataCenter::GetInstance()->GetChannelName(kDevice, 1), QStringLiteral("Porch"));
    // A refusal leaves the stored names.
    PROCESS_MSG request = m_tap.Posted().first();
    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    response.nResult = -1;
    m_front->HandleResponse(request, response);
    QCOMPARE(CDataCenter::GetInstance()->GetChannelName(kDevice, 1), QStringLiteral("Porch"));
}

void TestConfigureHandle::alarmOutputAndLink()
{
    QSignalSpy image(m_main.get(), &CMainWidget::sig_SetChannelImage);
    m_tap.Clear();
    // Switches output 3 of io type 1 off; the posted request carries the three values unchanged.
    m_front->SetAlarmOutput(kDevice, 3, 1, false);
    const PROCESS_MSG request = m_tap.Posted().first();
    const AlarmOutputMsg a = AlarmOutputMsg::From(request);
    QCOMPARE(a.output, 3);
    QCOMPARE(a.on, false);
    QCOMPARE(a.ioType, 1);
    PROCESS_MSG response = request;
    response.nKind = MSG_RESPONSE;
    // A reply with the default result makes the main widget emit sig_SetChannelImage exactly once.
    m_front->HandleResponse(request, response);
    QCOMPARE(image.count(), 1);
    QCOMPARE(image[0].at(2).toInt(), 3);     // output
    QCOMPARE(image[0].at(3).toInt(), 1);     // switched off
    QCOMPARE(image[0].at(4).toBool(), true); // an IP camera (IPCX)
    QCOMPARE(image[0].at(5).toBool(), true); // an alarm output
    // The decoder link names decoder and source.
    m_tap.Clear();
    // The arguments are the source device and channel, then the decoder and its channel; the
    // request carries all four.
    m_front->SetDecoderLink(kDevice, 2, kDecoder, 7);
    const DecoderLinkMsg link = DecoderLinkMsg::From(m_tap.Posted().first());
    QCOMPARE(link.decoderId, kDecoder);
    QCOMPARE(link.decoderChannel, 7);
    QCOMPARE(link.sourceId, kDevice);
    QCOMPARE(link.sourceChannel, 2);
    // A device that logged in is asked for its division.
    m_tap.Clear();
    QSignalSpy logined(m_front.get(), &CConfigureHandle::sig_deviceLogined);
    // A decoder's log-in posts a 270 request and emits sig_deviceLogined once.
    m_front->OnDeviceLogined(kDecoder);
    QCOMPARE(m_tap.Codes(), QStringLiteral("270"));
    QCOMPARE(logined.count(), 1);
}

void TestConfigureHandle::tourBlocksAreLent()
{
    // Without a hub the request is refused and nothing stays lent.
    std::vector<char> block(64);
    CBlockLoanTable *loans = CBlockLoanTable::Instance();
    const int before = loans->Count();
    // The call returns 0 and the loan count is unchanged, so a refused request lends nothing.
    QCOMPARE(m_front->GetDigitalChannelTour(kDecoder, -1, block.data(), block.size()), 0u);
    QCOMPARE(loans->Count(), before);
    // A reply withdraws the loan of its request.
    QVERIFY(loans->Lend(999, BLOCK_LOAN_BLOCK, block.data(), block.size()));
    PROCESS_MSG request;
    request.nCommand = CMD_GET_DIGITAL_CHANNEL_TOUR;
    request.nSeq = 999;
    request.nDeviceId = kDecoder;
    PROCESS_MSG response = request;
    response.nResult = 1;
    m_front->HandleResponse(request, response);
    // After the reply, the length held for sequence 999 is 0.
    QCOMPARE(loans->Length(999, BLOCK_LOAN_BLOCK), std::size_t(0));
}

QTEST_MAIN(TestConfigureHandle)
#include "tst_configurehandle.moc"
