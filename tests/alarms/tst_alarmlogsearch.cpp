// The log search of the alarm notice window: its checks and prompts, the
// time range, the channel list by device and type, the user list, device
// changes, the row limit and texts that must come back as written.

#include "alarms/AlarmNoticeWidget.h"
#include "support/AlarmNoticeFixture.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace alarmtest;

namespace {

QDateTime At(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, 0), Qt::LocalTime);
}

struct Search
{
    explicit Search(const QString &user = QStringLiteral("admin"))
        : inst(user)
    {
        ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), nullptr};
        w = std::make_unique<CAlarmNoticeWidget>(nullptr, s);
        w->TabButton(CAlarmNoticeWidget::TAB_SEARCH)->click();
        w->StartEdit()->setDateTime(At(8));
        w->EndEdit()->setDateTime(At(18));
    }
    void Log(int device, int channel, int type, const QDateTime &when)
    {
        ALARM_INFO a;
        a.nDeviceId = device;
        a.byChannel = static_cast<unsigned char>(channel);
        a.byType = static_cast<unsigned char>(type);
        a.tReceived = when.toSecsSinceEpoch();
        inst.log.QueueAlarm(a);
    }
    void ChooseDevice(int device)
    {
        const int index = w->DeviceList()->findData(device);
        w->DeviceList()->setCurrentIndex(index);
        w->slot_cmbDevChange(index);
    }
    void ChooseType(int type) { w->TypeList()->setCurrentIndex(w->TypeList()->findData(type)); }
    QStringList Channels() const
    {
        QStringList out;
        for (int i = 0; i < w->ChannelList()->count(); ++i)
            out << w->ChannelList()->itemText(i);
        return out;
    }
    int Run()
    {
        w->SearchButton()->click();
        return w->Table()->rowCount();
    }

    Installation inst;
    std::unique_ptr<CAlarmNoticeWidget> w;
};

} // namespace

class TestAlarmLogSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void timeRange_data();
    void timeRange();
    void deviceIsNeededOnlyByTheAlarmSearch();
    void channelListFollowsDeviceAndType();
    void deviceWithoutAlarmInputsSearchesEveryInput();
    void userList_data();
    void userList();
    void deletingTheSelectedDevice();
    void atMost200Rows();
    void operationTextsComeBackAsWritten();
    void defaultRangeFollowsTheDay();
    void longDeviceNameKeepsTheDefaultSize();
};

void TestAlarmLogSearch::initTestCase()
{
    StoreDevices();
}

void TestAlarmLogSearch::timeRange_data()
{
    QTest::addColumn<bool>("operation");
    QTest::newRow("alarm log") << false;
    QTest::newRow("operation log") << true;
}

void TestAlarmLogSearch::timeRange()
{
    QFETCH(bool, operation);
    Search s;
    s.ChooseDevice(kGate);
    s.ChooseType(1);
    s.Log(kGate, 0, 1, At(9));
    s.Log(kGate, 0, 1, At(10));
    s.inst.log.QueueOperation(At(9).toSecsSinceEpoch(), QStringLiteral("at nine"));
    s.inst.log.QueueOperation(At(10).toSecsSinceEpoch(), QStringLiteral("at ten"));
    if (operation) {
        s.w->OperateRadio()->click();
        QVERIFY(s.w->ChannelList()->isHidden());
        QVERIFY(!s.w->DeviceList()->isEnabled());
        QVERIFY(s.w->BottomWidget()->isHidden());
    }

    // Equal times are refused before anything is asked.
    s.w->StartEdit()->setDateTime(At(10));
    s.w->EndEdit()->setDateTime(At(10));
    QCOMPARE(s.Run(), 0);
    QCOMPARE(s.inst.prompts, QStringList{"Tip.Please make sure the search time is right!"});

    // From the start inclusive to the end exclusive: nine, not ten.
    s.inst.prompts.clear();
    s.w->StartEdit()->setDateTime(At(9));
    QCOMPARE(s.Run(), 1);
    QVERIFY(s.inst.prompts.isEmpty());
    QCOMPARE(s.w->Table()->item(0, 0)->text(), QStringLiteral("2026-03-10 09:00:00"));
    QCOMPARE(s.w->Table()->item(0, 1)->text(),
             operation ? QStringLiteral("at nine") : QStringLiteral("Alarm.Device[Gate].Alarm.Channel[1].Alarm.Motion"));
    // Found rows carry no record id: a click changes nothing.
    QVERIFY(!s.w->Table()->item(0, 0)->data(CAlarmNoticeWidget::kInfoIdRole).isValid());

    // Nothing in the range: "no log info".
    s.w->StartEdit()->setDateTime(At(11));
    s.w->EndEdit()->setDateTime(At(12));
    QCOMPARE(s.Run(), 0);
    QCOMPARE(s.inst.prompts, QStringList{"Tip.No log info!"});
}

void TestAlarmLogSearch::deviceIsNeededOnlyByTheAlarmSearch()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->RemoveDevice(kGate);
    dc->RemoveDevice(kYard);
    Search s;
    StoreDevices();
    QCOMPARE(s.w->DeviceList()->count(), 0);
    s.inst.log.QueueOperation(At(9).toSecsSinceEpoch(), QStringLiteral("device added"));
    QCOMPARE(s.Run(), 0);
    QCOMPARE(s.inst.prompts, QStringList{"Tip.Please select one device!"});
    s.inst.prompts.clear();
    s.w->OperateRadio()->click();
    QCOMPARE(s.Run(), 1);
    QVERIFY(s.inst.prompts.isEmpty());
    // A device added later joins the list once.
    s.w->slot_addDevice(kYard);
    s.w->slot_addDevice(kYard);
    s.w->slot_addDevice(99);
    QCOMPARE(s.w->DeviceList()->count(), 1);
    QCOMPARE(s.w->DeviceList()->itemText(0), QStringLiteral("10.0.0.9"));
}

void TestAlarmLogSearch::channelListFollowsDeviceAndType()
{
    Search s;
    const QStringList inputs{"1", "2"}, videos{"1", "2", "3", "4"};
    // Type 0 at start: the selected device's alarm inputs.
    QCOMPARE(s.Channels(), inputs);
    s.ChooseType(1);   // 0 -> 1: video channels
    QCOMPARE(s.Channels(), videos);
    s.w->ChannelList()->setCurrentIndex(2);
    s.ChooseType(3);   // 1 -> 3: kept as it was
    QCOMPARE(s.Channels(), videos);
    QCOMPARE(s.w->ChannelList()->currentIndex(), 2);
    s.ChooseType(0);   // 3 -> 0: alarm inputs
    QCOMPARE(s.Channels(), inputs);
    s.ChooseType(2);   // 0 -> 2: video channels
    QCOMPARE(s.Channels(), videos);

    // Types 4, 5 and 7 hide the channel controls; the radio shows them again.
    for (int type : {4, 5, 7}) {
        s.ChooseType(type);
        QVERIFY2(s.w->ChannelList()->isHidden() && s.w->ChannelLabel()->isHidden(), qPrintable(QString::number(type)));
    }
    s.w->OperateRadio()->click();
    s.w->AlarmRadio()->click();
    QVERIFY(!s.w->ChannelList()->isHidden() && !s.w->ChannelLabel()->isHidden());
    QVERIFY(s.w->DeviceList()->isEnabled());

    // A disk-full search ignores the channel.
    s.ChooseType(4);
    s.Log(kGate, 3, 4, At(9));
    s.w->ChannelList()->setCurrentIndex(0);
    QCOMPARE(s.Run(), 1);
    QCOMPARE(s.w->Table()->item(0, 1)->text(), QStringLiteral("Alarm.Device[Gate].Alarm.DiskFul"));
}

void TestAlarmLogSearch::deviceWithoutAlarmInputsSearchesEveryInput()
{
    Search s;
    s.ChooseDevice(kYard);
    QVERIFY(s.Channels().isEmpty());
    s.Log(kYard, 0, 0, At(9));
    s.Log(kYard, 1, 0, At(9, 30));
    QCOMPARE(s.Run(), 2);
    // The newest of the returned rows stands on top.
    QCOMPARE(s.w->Table()->item(0, 1)->text(), QStringLiteral("Alarm.Device[10.0.0.9].Alarm.Channel[2].Alarm.AlarmSensor"));
    QCOMPARE(s.w->Table()->item(0, 0)->foreground().color(), QColor(Qt::red));
}

void TestAlarmLogSearch::userList_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("administrator") << "Admin" << QStringList{"admin", "bob", "carol"};
    QTest::newRow("another user") << "bob" << QStringList{};
}

void TestAlarmLogSearch::userList()
{
    QFETCH(QString, user);
    QFETCH(QStringList, list);
    CUserListStore *users = CDataCenter::GetInstance()->GetUserList();
    users->Clear();
    for (const char *name : {"bob", "admin", "carol"}) {
        USER_LIST_ENTRY e;
        qstrncpy(e.UserName, name, sizeof e.UserName);
        users->AddUser(e);
    }
    Search s(user);
    QStringList shown;
    for (int i = 0; i < s.w->UserList()->count(); ++i)
        shown << s.w->UserList()->itemText(i);
    QCOMPARE(shown, list);
    QCOMPARE(s.w->UserList()->isHidden(), list.isEmpty());
    users->Clear();
}

void TestAlarmLogSearch::deletingTheSelectedDevice()
{
    Search s;
    s.ChooseType(1);
    s.ChooseDevice(kGate);
    s.Log(kGate, 0, 1, At(9));
    s.Log(kYard, 0, 1, At(9));
    s.w->slot_delDevice(kGate, 0);
    QCOMPARE(s.w->DeviceList()->findData(kGate), -1);
    // The channel list keeps the old device's channels.
    QCOMPARE(s.Channels().size(), 4);
    std::vector<ALARM_INFO> out(10);
    ALARM_LOG_QUERY q;
    q.alarmType = 1;
    q.from = At(8).toSecsSinceEpoch();
    q.to = At(18).toSecsSinceEpoch();
    q.limit = 10;
    q.output = out.data();
    QCOMPARE(s.inst.log.QueryAlarms(q), 1);
    QCOMPARE(out[0].nDeviceId, kYard);
}

void TestAlarmLogSearch::atMost200Rows()
{
    Search s;
    s.ChooseType(1);
    s.ChooseDevice(kGate);
    for (int i = 0; i < 250; ++i)
        s.Log(kGate, 0, 1, At(9).addSecs(i));
    QCOMPARE(s.Run(), CAlarmNoticeWidget::kSearchRows);
}

void TestAlarmLogSearch::operationTextsComeBackAsWritten()
{
    Search s;
    const QString text = QStringLiteral("Camera 'Tür' of Zoë's shop: 摄像机");
    ALARM_INFO record;
    record.byType = 10;
    record.tReceived = At(9).toSecsSinceEpoch();
    s.w->slot_InsertOneSysInfo(long(s.inst.ctx->NewAlarmInfo(record)), text);
    s.w->OperateRadio()->click();
    QCOMPARE(s.Run(), 1);
    QCOMPARE(s.w->Table()->item(0, 1)->text(), text);
}

// The search starts on the current day's whole range, also in a client that
// has run past midnight; a range the operator chose stays as it is.
void TestAlarmLogSearch::defaultRangeFollowsTheDay()
{
    Installation inst;
    auto clock = std::make_shared<CManualClock>();
    clock->SetMs(At(12).toMSecsSinceEpoch());
    ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), clock};
    CAlarmNoticeWidget w(nullptr, s);
    auto showSearch = [&w] {
        w.TabButton(CAlarmNoticeWidget::TAB_MOTION)->click();
        w.TabButton(CAlarmNoticeWidget::TAB_SEARCH)->click();
    };
    showSearch();
    QCOMPARE(w.StartEdit()->dateTime(), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    QCOMPARE(w.EndEdit()->dateTime(), QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)));

    clock->SetMs(At(12).addDays(1).toMSecsSinceEpoch());
    showSearch();
    QCOMPARE(w.StartEdit()->dateTime(), QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
    QCOMPARE(w.EndEdit()->dateTime(), QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59)));

    const QDateTime chosen(QDate(2026, 3, 11), QTime(6, 0));
    w.StartEdit()->setDateTime(chosen);
    clock->SetMs(At(12).addDays(2).toMSecsSinceEpoch());
    showSearch();
    QCOMPARE(w.StartEdit()->dateTime(), chosen);
    QCOMPARE(w.EndEdit()->dateTime(), QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59)));
}

// A device whose name is longer than the panel has room for, there when
// the window is made: the device list asks no more than its cap, the time
// edits show whole, and the list cuts the name and gives it whole as its
// tool tip.
void TestAlarmLogSearch::longDeviceNameKeepsTheDefaultSize()
{
    constexpr int kLong = 3;
    const QString name = QStringLiteral("Store NVR at the North Warehouse Loading Dock");
    treetest::DeviceSpec spec;
    spec.id = kLong;
    spec.name = "Store NVR at the North Warehouse Loading Dock";
    spec.channels = 4;
    treetest::AddDevice(spec);
    Search s;
    s.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.w.get()));
    s.ChooseDevice(kLong);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    for (QDateTimeEdit *edit : {s.w->StartEdit(), s.w->EndEdit()}) {
        const QLineEdit *field = edit->findChild<QLineEdit *>();
        QVERIFY(field);
        // QLineEdit keeps two pixels each side of its text.
        const int room = field->contentsRect().width() - 4;
        const int needed = field->fontMetrics().horizontalAdvance(edit->text());
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\": %2 of %3 px").arg(edit->text()).arg(room).arg(needed)));
        QVERIFY(edit->mapTo(s.w.get(), QPoint(edit->width(), 0)).x() <= s.w->width());
    }
    // The list asks the panel for no more than its cap.
    auto *devices = qobject_cast<CNameComboBox *>(s.w->DeviceList());
    QVERIFY(devices);
    QVERIFY(devices->sizeHint().width() <= devices->CapWidth());
    QVERIFY(devices->minimumSizeHint().width() <= devices->CapWidth());
    QCOMPARE(devices->currentText(), name);
    QVERIFY2(devices->ShownText().endsWith(QChar(0x2026)), qPrintable(devices->ShownText()));
    QVERIFY(devices->toolTip().contains(name));
    // A short name shows whole, with no tip.
    s.ChooseDevice(kGate);
    QCOMPARE(devices->ShownText(), QStringLiteral("Gate"));
    QVERIFY(devices->toolTip().isEmpty());
    CDataCenter::GetInstance()->RemoveDevice(kLong);
}

QTEST_MAIN(TestAlarmLogSearch)
#include "tst_alarmlogsearch.moc"
