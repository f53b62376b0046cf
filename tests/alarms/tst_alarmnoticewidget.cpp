// The alarm notice window's record tabs: which tab shows a record, the
// descriptions (with a catalogue that lacks the keys), logging, the queues'
// trim, clicks and rebuilds.

#include "alarms/AlarmNoticeWidget.h"
#include "core/appcontext/AppContext.h"
#include "support/AlarmNoticeFixture.h"
#include "support/TextContrast.h"

#include <QDateTime>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <vector>

using namespace alarmtest;

namespace {

// Fixed local-time receive time for every record in this file; both log queries below look one
// hour either side of it, so any record taken at Noon() or a second or two after it falls inside
// the window.
qint64 Noon()
{
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// Counts alarms of one type that were logged in the window. The buffer and the limit are both
// 1000, so the count stops at 1000; the trim test expects 500, which fits.
int LoggedAlarms(CLogDatabase &log, int type)
{
    std::vector<ALARM_INFO> out(1000);
    ALARM_LOG_QUERY q;
    q.alarmType = type;
    q.from = Noon() - 3600;
    q.to = Noon() + 3600;
    q.limit = 1000;
    q.output = out.data();
    return log.QueryAlarms(q);
}

// Before querying, each output entry is pointed at its own ALARM_INFO slot through notice. Both
// vectors are locals of equal size (100), so every pointer stays valid for the whole
// QueryOperations call.
int LoggedOperations(CLogDatabase &log)
{
    std::vector<ALARM_INFO> times(100);
    std::vector<OPERATION_LOG> out(100);
    for (size_t i = 0; i < out.size(); ++i)
        out[i].notice = &times[i];
    OPERATION_LOG_QUERY q;
    q.from = Noon() - 3600;
    q.to = Noon() + 3600;
    q.limit = 100;
    q.output = out.data();
    return q.output ? log.QueryOperations(q) : -1;
}

// Reads a cell's foreground colour: red for unread records and black for read ones. It calls
// item() directly, so the cell must exist.
QColor RowColour(QTableWidget *table, int row, int column)
{
    return table->item(row, column)->foreground().color();
}

} // namespace

class TestAlarmNoticeWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordReachesItsTab_data();
    void recordReachesItsTab();
    void unknownDeviceRowIsDroppedByRebuild();
    void clickMarksReadAcrossRebuildAndStaleRowsMarkNothing();
    void trimKeepsNewestUnreadRecords();
    void operationSlotLogsOnlyOperations_data();
    void operationSlotLogsOnlyOperations();
    void searchTabStartsEmpty();
    void tabCaptionsReadOnTheDefaultSkin();
};

void TestAlarmNoticeWidget::initTestCase()
{
    StoreDevices();
}

void TestAlarmNoticeWidget::recordReachesItsTab_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tab");          // current tab while it arrives
    QTest::addColumn<QString>("row");      // the row's description; "-" no row
    QTest::newRow("motion on tab 0") << kGate << 0 << 1 << 0
                                     << "Alarm.Device[Gate].Alarm.Channel[1].Alarm.Motion";
    QTest::newRow("disk full on tab 3") << kGate << 0 << 4 << 3 << "Alarm.Device[Gate].Alarm.DiskFul";
    QTest::newRow("sound on tab 3: no channel part") << kGate << 2 << 6 << 3
                                                     << "Alarm.Device[Gate].Alarm.SoundDetect";
    // Sound (type 6) has a row only on tab 3. With tab 0 current it is still logged and queued,
    // which the shared checks after the row check confirm.
    QTest::newRow("sound on tab 0: logged, not shown") << kGate << 2 << 6 << 0 << "-";
    QTest::newRow("alarm input on tab 1") << kGate << 1 << 0 << 1
                                          << "Alarm.Device[Gate].Alarm.Channel[2].Alarm.AlarmSensor";
    QTest::newRow("nameless device by address") << kYard << 7 << 3 << 2
                                                << "Alarm.Device[10.0.0.9].Alarm.Channel[8].Alarm.Lost";
    QTest::newRow("tamper on tab 3") << kGate << 3 << 2 << 3 << "Alarm.Device[Gate].Alarm.Channel[4].Alarm.Shelter";
    QTest::newRow("unknown type: no tab") << kGate << 0 << 9 << 3 << "-";
}

void TestAlarmNoticeWidget::recordReachesItsTab()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(int, tab);
    QFETCH(QString, row);
    Installation inst;
    ALARM_NOTICE_SERVICES s;
    s.context = inst.ctx.get();
    s.log = &inst.log;
    s.appDir = inst.Bin();
    CAlarmNoticeWidget w(nullptr, s);
    // The tab is chosen before the record arrives, because the insert only adds a row when the
    // record belongs to the current tab.
    w.TabButton(tab)->click();
    QCOMPARE(w.CurrentTab(), tab);

    const unsigned id = inst.Take(device, channel, type, Noon());
    w.slot_InsertOneAlarmToTalbe(long(id));
    QTableWidget *table = w.Table();
    if (row == QLatin1String("-")) {
        QCOMPARE(table->rowCount(), 0);
    } else {
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), row);
        // The notice tab shows only the time of day; the date is left out.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("12:00:00"));
        QCOMPARE(table->item(0, 0)->data(CAlarmNoticeWidget::kInfoIdRole).toLongLong(), qlonglong(id));
        QCOMPARE(RowColour(table, 0, 0), QColor(Qt::red));
        QCOMPARE(RowColour(table, 0, 1), QColor(Qt::red));
    }
    // Logged and queued whether shown or not.
    QCOMPARE(LoggedAlarms(inst.log, type), 1);
    QCOMPARE(w.Queues().AlarmCount(), 1);
    // An id the pool does not hold does nothing at all.
    w.slot_InsertOneAlarmToTalbe(long(id + 100));
    QCOMPARE(w.Queues().AlarmCount(), 1);
    QCOMPARE(LoggedAlarms(inst.log, type), 1);
}

void TestAlarmNoticeWidget::unknownDeviceRowIsDroppedByRebuild()
{
    Installation inst;
    ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), nullptr};
    CAlarmNoticeWidget w(nullptr, s);
    w.slot_InsertOneAlarmToTalbe(long(inst.Take(kGate, 0, 1, Noon())));
    // Device 77 is not stored. Its row is still added on insert, on top as the newest, with an
    // empty description.
    w.slot_InsertOneAlarmToTalbe(long(inst.Take(77, 0, 1, Noon() + 1)));
    QCOMPARE(w.Table()->rowCount(), 2);
    QCOMPARE(w.Table()->item(0, 1)->text(), QString());
    // Switching to another tab and back rebuilds the table from the queue, and the rebuild skips
    // the record whose device is unknown, so only the Gate row is left.
    w.TabButton(CAlarmNoticeWidget::TAB_OTHER)->click();
    QCOMPARE(w.Table()->rowCount(), 0);
    w.TabButton(CAlarmNoticeWidget::TAB_MOTION)->click();
    QCOMPARE(w.Table()->rowCount(), 1);
    QCOMPARE(w.Table()->item(0, 1)->text(), QStringLiteral("Alarm.Device[Gate].Alarm.Channel[1].Alarm.Motion"));
}

void TestAlarmNoticeWidget::clickMarksReadAcrossRebuildAndStaleRowsMarkNothing()
{
    Installation inst;
    ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), nullptr};
    CAlarmNoticeWidget w(nullptr, s);
    const unsigned first = inst.Take(kGate, 0, 1, Noon());
    const unsigned second = inst.Take(kGate, 1, 1, Noon() + 1);
    w.slot_InsertOneAlarmToTalbe(long(first));
    w.slot_InsertOneAlarmToTalbe(long(second));
    QTableWidget *table = w.Table();
    QCOMPARE(table->rowCount(), 2);   // newest on top: row 1 is the first

    // A click on the description cell marks the record and paints both cells.
    w.slot_CellClicked(1, 1);
    QCOMPARE(RowColour(table, 1, 0), QColor(Qt::black));
    QCOMPARE(RowColour(table, 1, 1), QColor(Qt::black));
    QCOMPARE(RowColour(table, 0, 0), QColor(Qt::red));
    ALARM_INFO record;
    QVERIFY(inst.ctx->FindAlarmInfo(first, &record));
    // The click sets byRead on the pooled record itself, not only the row colour. That is why the
    // rebuild below draws the row black.
    QCOMPARE(int(record.byRead), 1);

    // The rebuild draws it black from the start.
    w.hide();
    w.show();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(RowColour(table, 1, 0), QColor(Qt::black));
    QCOMPARE(RowColour(table, 0, 1), QColor(Qt::red));

    // The second record leaves the pool and a new one is taken: the stale
    // row's id answers nothing, so the click changes nothing.
    QVERIFY(inst.ctx->ReleaseAlarmInfo(second));
    const unsigned other = inst.Take(kGate, 2, 1, Noon() + 2);
    // Row 0 still stores the id of the released record. The pool must hand out a different id, or
    // the stale row would reach the new record.
    QVERIFY(other != second);
    w.slot_CellClicked(0, 0);
    QCOMPARE(RowColour(table, 0, 0), QColor(Qt::red));
    QVERIFY(inst.ctx->FindAlarmInfo(other, &record));
    QCOMPARE(int(record.byRead), 0);
    // This call has no check of its own; the test only requires that it returns.
    w.slot_CellClicked(5, 0);   // no such row
}

void TestAlarmNoticeWidget::trimKeepsNewestUnreadRecords()
{
    Installation inst;
    ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), nullptr};
    CAlarmNoticeWidget w(nullptr, s);
    std::vector<unsigned> ids;
    // 499 records, every tenth of them read: no trim yet.
    for (int i = 0; i < CAlarmNoticeQueues::kTrimAt - 1; ++i) {
        ids.push_back(inst.Take(kGate, 0, 1, Noon()));
        if (i % 10 == 5)
            inst.ctx->MarkAlarmInfoRead(ids.back());
        w.slot_InsertOneAlarmToTalbe(long(ids.back()));
    }
    QCOMPARE(w.Queues().TrimsDone(), 0);
    QCOMPARE(w.Queues().AlarmCount(), CAlarmNoticeQueues::kTrimAt - 1);
    // The 500th starts the worker.
    ids.push_back(inst.Take(kGate, 0, 1, Noon()));
    w.slot_InsertOneAlarmToTalbe(long(ids.back()));
    // The trim runs on a worker. The test polls until the trim count reaches 1, then WaitTrim
    // waits for the worker to finish before the queue is counted.
    QTRY_COMPARE_WITH_TIMEOUT(w.Queues().TrimsDone(), 1, 5000);
    QVERIFY(w.Queues().WaitTrim(5000));
    // 500 records minus 50 read minus 200 oldest unread leaves 250 records kept.
    QCOMPARE(w.Queues().AlarmCount(), CAlarmNoticeQueues::kTrimCount);

    // The 50 read ones went first, then the 200 oldest unread; the rest
    // stayed in the pool and in the queue, in order.
    std::vector<unsigned> kept;
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool read = i % 10 == 5;
        // A null output pointer makes FindAlarmInfo a presence test only.
        const bool inPool = inst.ctx->FindAlarmInfo(ids[i], nullptr);
        if (read)
            QVERIFY2(!inPool, "a read record is handed back first");
        else if (inPool)
            kept.push_back(ids[i]);
    }
    QCOMPARE(int(kept.size()), CAlarmNoticeQueues::kTrimCount);
    // The queue keeps the survivors in insertion order, and the newest record is among them.
    QCOMPARE(w.Queues().Alarms(), kept);
    QCOMPARE(kept.back(), ids.back());
    QCOMPARE(inst.ctx->AlarmInfoCount(), CAlarmNoticeQueues::kTrimCount);
    // Every record reached the log.
    QCOMPARE(LoggedAlarms(inst.log, 1), CAlarmNoticeQueues::kTrimAt);
}

void TestAlarmNoticeWidget::operationSlotLogsOnlyOperations_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("logged");
    // Only type 10 is written to the operation log. Another type is still shown and queued through
    // this slot.
    QTest::newRow("operation record") << 10 << 1;
    QTest::newRow("another type") << 3 << 0;
}

void TestAlarmNoticeWidget::operationSlotLogsOnlyOperations()
{
    QFETCH(int, type);
    QFETCH(int, logged);
    Installation inst;
    ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), nullptr};
    CAlarmNoticeWidget w(nullptr, s);
    w.TabButton(CAlarmNoticeWidget::TAB_SYS_INFO)->click();
    // The 200 CJK characters alone take 600 bytes in UTF-8, well past the 255-byte cut.
    const QString text = QStringLiteral("Tip.Add device,Ip:10.0.0.7 'Tür' ") + QString(200, QChar(0x4e2d));
    w.slot_InsertOneSysInfo(long(inst.Take(kGate, 0, type, Noon())), text);
    QCOMPARE(w.Table()->rowCount(), 1);
    // The live row shows the whole text. Only the copy held in the queue is cut, which the rebuild
    // below reveals.
    QCOMPARE(w.Table()->item(0, 1)->text(), text);
    QCOMPARE(LoggedOperations(inst.log), logged);
    QCOMPARE(w.Queues().SysInfoCount(), 1);

    // The queued description is cut to 255 bytes at a character boundary.
    w.TabButton(CAlarmNoticeWidget::TAB_MOTION)->click();
    w.TabButton(CAlarmNoticeWidget::TAB_SYS_INFO)->click();
    const QString rebuilt = w.Table()->item(0, 1)->text();
    QVERIFY(text.startsWith(rebuilt));
    // The cut falls at a character boundary, so a 3-byte character that would straddle byte 255 is
    // dropped whole. The rebuilt text therefore ends between 253 and 255 bytes.
    QVERIFY(rebuilt.toUtf8().size() <= 255 && rebuilt.toUtf8().size() > 250);
    QCOMPARE(RowColour(w.Table(), 0, 0), QColor(Qt::red));
}

void TestAlarmNoticeWidget::searchTabStartsEmpty()
{
    Installation inst;
    ALARM_NOTICE_SERVICES s{inst.ctx.get(), &inst.log, inst.Bin(), nullptr};
    CAlarmNoticeWidget w(nullptr, s);
    w.slot_InsertOneAlarmToTalbe(long(inst.Take(kGate, 0, 1, Noon())));
    QCOMPARE(w.Table()->rowCount(), 1);
    // The search panel stays hidden until the search tab is chosen.
    QVERIFY(w.SearchPanel()->isHidden());
    w.TabButton(CAlarmNoticeWidget::TAB_SEARCH)->click();
    w.hide();
    w.show();
    // Rebuilding on the search tab lists no queued records and raises no prompt.
    QCOMPARE(w.Table()->rowCount(), 0);
    QVERIFY(w.SearchPanel()->isVisible());
    QVERIFY(inst.prompts.isEmpty());
}

// Every record tab's caption, the checked one's included, reads on the tab
// bar as the window draws it with the default skin.
void TestAlarmNoticeWidget::tabCaptionsReadOnTheDefaultSkin()
{
    Installation inst;
    // A real app context built from the application directory loads the default skin; the
    // fixture's own context is not used here.
    CAppContext skin(QCoreApplication::applicationDirPath());
    ALARM_NOTICE_SERVICES s{&skin, &inst.log, inst.Bin(), nullptr};
    CAlarmNoticeWidget w(nullptr, s);
    // Video loss is checked so that the checked tab's caption is measured along with the unchecked
    // ones.
    w.TabButton(CAlarmNoticeWidget::TAB_VIDEO_LOSS)->click();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage window = w.grab().toImage();
    for (int i = 0; i < CAlarmNoticeWidget::TAB_COUNT; ++i) {
        QToolButton *tab = w.TabButton(i);
        // Each tab's rectangle is mapped into window coordinates, matching the grabbed image.
        const QRect place(tab->mapTo(&w, QPoint(0, 0)), tab->size());
        const double ratio = contrasttest::TextContrast(window, place);
        // Each caption must reach a text contrast ratio of at least 4.5 against its background.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("tab \"%1\" reads at %2").arg(tab->text()).arg(ratio, 0, 'f', 2)));
    }
}

QTEST_MAIN(TestAlarmNoticeWidget)
#include "tst_alarmnoticewidget.moc"
