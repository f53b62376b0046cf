// The alarm notice bar: notice texts, the ring of five, expiry after 120 s
// on the injected clock, read and released records, clicks and the pass
// timing of the scrolling label.

#include "alarms/AlarmNoticeBar.h"
#include "core/language/InitLanguage.h"
#include "support/AlarmNoticeFixture.h"
#include "support/NoticeBarSteps.h"

#include <QAbstractAnimation>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace alarmtest;

namespace {

qint64 At1405()
{
    return QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9), Qt::LocalTime).toSecsSinceEpoch();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Bar
{
    Bar()
    {
        clock->SetMs(At1405() * 1000);
        ALARM_NOTICE_BAR_SERVICES s;
        s.context = inst.ctx.get();
        s.clock = clock;
        bar = std::make_unique<CAlarmNoticeBar>(nullptr, s);
    }
    unsigned Alarm(int type = 1, qint64 when = At1405(), int device = kGate, int channel = 2)
    {
        const unsigned id = inst.Take(device, channel, type, when);
        bar->slot_InsertOneAlarmToTalbe(long(id));
        return id;
    }
    // One pass `secs` after 14:05:09: the text it shows.
    QString PassAt(qint64 secs)
    {
        clock->SetMs((At1405() + secs) * 1000);
        bar->slot_nextItem();
        return bar->ShownText();
    }

    Installation inst;
    std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
    std::unique_ptr<CAlarmNoticeBar> bar;
};

} // namespace

class TestAlarmNoticeBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noticeTexts_data();
    void noticeTexts();
    void expiryByAge_data();
    void expiryByAge();
    void sixAlarmsLeaveTheNewestFive();
    void readOrReleasedRecordsAreDroppedAfterOneMorePass_data();
    void readOrReleasedRecordsAreDroppedAfterOneMorePass();
    void longTextsAreCutAtACharacterBoundary();
    void clicksAskForTheNoticeWindow_data();
    void clicksAskForTheNoticeWindow();
    void passTimingFollowsTheClock();
    void aLongNoticeTravelsWhole();
    void rollsOnlyWhileItHasANoticeToShow();
    void rollingToANoticeTakesTheBarsOwnPasses_data();
    void rollingToANoticeTakesTheBarsOwnPasses();

private:
    QTemporaryDir m_lang;
};

void TestAlarmNoticeBar::initTestCase()
{
    StoreDevices();
    // A catalogue with two of the keys: the others stand for themselves.
    QDir(m_lang.path()).mkpath(QStringLiteral("bin"));
    QDir(m_lang.path()).mkpath(QStringLiteral("Language"));
    QDir(m_lang.path()).mkpath(QStringLiteral("User"));
    QVERIFY(WriteFile(m_lang.path() + QStringLiteral("/Language/test.ini"),
                      "[Info]\nLanguage=Test\nAuthor=t\n[String]\nAlarm.Motion=Motion\nAlarm.ChannelNo=Channel\n"));
    QVERIFY(WriteFile(m_lang.path() + QStringLiteral("/User/Config.ini"), "[Basic]\nLanguage=Test\n"));
    CInitLanguage::Instance()->SetPath(m_lang.path() + QStringLiteral("/bin"));
    QVERIFY(CInitLanguage::Instance()->LoadConfig(m_lang.path() + QStringLiteral("/User/Config.ini")));
}

void TestAlarmNoticeBar::noticeTexts_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("motion") << kGate << 2 << 1 << "[Motion] 14:05:09 Gate_Channel3";
    QTest::newRow("alarm input") << kGate << 0 << 0 << "[Alarm.AlarmSensor] 14:05:09 Gate_Alarm.Alarm Channel1";
    QTest::newRow("video loss") << kYard << 7 << 3 << "[Alarm.Lost] 14:05:09 10.0.0.9_Channel8";
    QTest::newRow("disk full: no channel") << kGate << 2 << 4 << "[Alarm.DiskFul] 14:05:09 Gate";
    QTest::newRow("disconnect: no channel") << kGate << 2 << 7 << "[Alarm.Disconnect] 14:05:09 Gate";
    QTest::newRow("unknown type") << kGate << 2 << 9 << " 14:05:09 Gate";
    QTest::newRow("device gone") << 77 << 2 << 1 << " 14:05:09 ";
}

void TestAlarmNoticeBar::noticeTexts()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(QString, text);
    Bar b;
    b.Alarm(type, At1405(), device, channel);
    QCOMPARE(b.PassAt(0), text);
}

void TestAlarmNoticeBar::expiryByAge_data()
{
    QTest::addColumn<qint64>("age");        // seconds at the first pass
    QTest::addColumn<bool>("keptAfter");    // still shown at the next pass
    QTest::newRow("fresh") << qint64(0) << true;
    QTest::newRow("120 s: still valid") << qint64(120) << true;
    QTest::newRow("121 s: shown once more") << qint64(121) << false;
    QTest::newRow("future: never expires by age") << qint64(-100000) << true;
}

void TestAlarmNoticeBar::expiryByAge()
{
    QFETCH(qint64, age);
    QFETCH(bool, keptAfter);
    Bar b;
    b.Alarm();
    const QString text = QStringLiteral("[Motion] 14:05:09 Gate_Channel3");
    QCOMPARE(b.PassAt(age), text);
    QCOMPARE(b.PassAt(age), keptAfter ? text : QString());
    QCOMPARE(b.PassAt(age), keptAfter ? text : QString());
}

void TestAlarmNoticeBar::sixAlarmsLeaveTheNewestFive()
{
    Bar b;
    for (int i = 0; i < 6; ++i)
        b.Alarm(1, At1405() + i, kGate, i);
    QCOMPARE(b.bar->Ring().Size(), CNoticeRing::kDefaultCapacity);
    QStringList shown;
    for (int i = 0; i < 6; ++i)
        shown << b.PassAt(10).section(QLatin1Char('_'), 1);
    QCOMPARE(shown, (QStringList{"Channel6", "Channel5", "Channel4", "Channel3", "Channel2", "Channel6"}));
}

void TestAlarmNoticeBar::readOrReleasedRecordsAreDroppedAfterOneMorePass_data()
{
    QTest::addColumn<bool>("release");
    QTest::newRow("marked read") << false;
    QTest::newRow("released") << true;
}

void TestAlarmNoticeBar::readOrReleasedRecordsAreDroppedAfterOneMorePass()
{
    QFETCH(bool, release);
    Bar b;
    const unsigned id = b.Alarm();
    // An operation record with its text; it expires by the same rule.
    ALARM_INFO op;
    op.byType = 10;
    op.tReceived = At1405();
    b.bar->slot_InsertOneOperatetoTalbe(long(b.inst.ctx->NewAlarmInfo(op)), QStringLiteral("Tip.Add device,Ip:1.2.3.4"));
    b.bar->slot_InsertOneAlarmToTalbe(long(id + 1000));   // unknown: nothing
    QCOMPARE(b.PassAt(1), QStringLiteral("Tip.Add device,Ip:1.2.3.4"));
    QCOMPARE(b.PassAt(1), QStringLiteral("[Motion] 14:05:09 Gate_Channel3"));
    QVERIFY(release ? b.inst.ctx->ReleaseAlarmInfo(id) : b.inst.ctx->MarkAlarmInfoRead(id));
    QCOMPARE(b.PassAt(1), QStringLiteral("Tip.Add device,Ip:1.2.3.4"));
    QCOMPARE(b.PassAt(1), QStringLiteral("[Motion] 14:05:09 Gate_Channel3"));   // the last showing
    QCOMPARE(b.PassAt(1), QStringLiteral("Tip.Add device,Ip:1.2.3.4"));
    QCOMPARE(b.PassAt(1), QStringLiteral("Tip.Add device,Ip:1.2.3.4"));
}

void TestAlarmNoticeBar::longTextsAreCutAtACharacterBoundary()
{
    Bar b;
    ALARM_INFO op;
    op.byType = 10;
    op.tReceived = At1405();
    const QString text = QStringLiteral("x") + QString(200, QChar(0x4e2d));   // 1 + 600 bytes
    b.bar->slot_InsertOneOperatetoTalbe(long(b.inst.ctx->NewAlarmInfo(op)), text);
    const QString shown = b.PassAt(0);
    QCOMPARE(shown.toUtf8().size(), 253);   // 1 + 84 whole characters of 3 bytes
    QVERIFY(text.startsWith(shown));
}

void TestAlarmNoticeBar::clicksAskForTheNoticeWindow_data()
{
    QTest::addColumn<bool>("onTitle");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("asks");
    QTest::newRow("left on the title") << true << int(Qt::LeftButton) << 1;
    QTest::newRow("left on the text") << false << int(Qt::LeftButton) << 1;
    QTest::newRow("right on the title") << true << int(Qt::RightButton) << 0;
    QTest::newRow("right on the text") << false << int(Qt::RightButton) << 0;
}

void TestAlarmNoticeBar::clicksAskForTheNoticeWindow()
{
    QFETCH(bool, onTitle);
    QFETCH(int, button);
    QFETCH(int, asks);
    Bar b;
    b.bar->resize(631, 25);
    b.bar->show();
    QSignalSpy spy(b.bar.get(), &CAlarmNoticeBar::sig_mousePress);
    QWidget *target = onTitle ? static_cast<QWidget *>(b.bar->TitleLabel()) : b.bar->Subtitles();
    QTest::mousePress(target, Qt::MouseButton(button), Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(spy.count(), asks);
}

void TestAlarmNoticeBar::passTimingFollowsTheClock()
{
    Bar b;
    CRollingSubtitles *roll = b.bar->Subtitles();
    roll->Label()->resize(300, roll->Label()->height());
    roll->resize(800, 25);
    roll->UpdateGeometry();
    QCOMPARE(roll->Distance(), 1100);
    QCOMPARE(roll->PassMs(), 11000);
    QCOMPARE(roll->TimerMs(), 13200);
    QCOMPARE(roll->StartRect().x(), 800);
    QCOMPARE(roll->EndRect().right() + 1, 0);   // the label's right edge at the widget's left edge

    b.Alarm();
    b.clock->SetMs(0);
    b.bar->StartRolling();
    QVERIFY(roll->IsRunning());
    QCOMPARE(b.bar->ShownText(), QStringLiteral("[Motion] 14:05:09 Gate_Channel3"));
    // The label took the text's width: the pass is timed by that, and the
    // pass timer is set to what the clock says is left of it.
    const int pass = roll->TimerMs();
    QCOMPARE(roll->Distance(), 800 + roll->Label()->width());
    QVERIFY(roll->IsPassTimerActive());
    QCOMPARE(roll->PassTimerIntervalMs(), pass);
    b.clock->SetMs(pass - 1);
    QVERIFY(!roll->CheckPass());
    b.clock->SetMs(pass);
    QVERIFY(roll->CheckPass());
    QCOMPARE(roll->PassTimerIntervalMs(), pass);
    QVERIFY(!roll->CheckPass());
}

// A notice wider than the label's first width is not cut: the pass carries
// the label at its new width, and the pass's timing follows it.
void TestAlarmNoticeBar::aLongNoticeTravelsWhole()
{
    Bar b;
    CRollingSubtitles *roll = b.bar->Subtitles();
    b.bar->resize(631, 25);
    b.bar->show();
    b.bar->StartRolling();
    ALARM_INFO op;
    op.byType = 10;
    op.tReceived = At1405();
    const QString text = QStringLiteral("Device[%1] logged in.").arg(QString(150, QLatin1Char('W')));
    b.bar->slot_InsertOneOperatetoTalbe(long(b.inst.ctx->NewAlarmInfo(op)), text);
    QCOMPARE(b.PassAt(0), text);
    const int needed = roll->Label()->fontMetrics().horizontalAdvance(text);
    QVERIFY2(roll->StartRect().width() >= needed,
             qPrintable(QStringLiteral("%1 of %2 pixels travel").arg(roll->StartRect().width()).arg(needed)));
    QCOMPARE(roll->Distance(), roll->width() + roll->StartRect().width());
    QVERIFY(roll->IsRunning());
}

// With nothing to show the bar rests: no pass timer and no animation run,
// so an idle client is not woken by it. A notice starts it at once; the
// pass after the last notice expired stops it again.
void TestAlarmNoticeBar::rollsOnlyWhileItHasANoticeToShow()
{
    Bar b;
    CRollingSubtitles *roll = b.bar->Subtitles();
    b.bar->resize(631, 25);
    b.bar->show();
    auto scheduled = [&b] {
        for (const QTimer *t : b.bar->findChildren<QTimer *>())
            if (t->isActive())
                return true;
        for (const QAbstractAnimation *a : b.bar->findChildren<QAbstractAnimation *>())
            if (a->state() != QAbstractAnimation::Stopped)
                return true;
        return false;
    };

    b.bar->StartRolling();
    QVERIFY(!roll->IsRunning());
    QVERIFY(!scheduled());

    const QString motion = QStringLiteral("[Motion] 14:05:09 Gate_Channel3");
    b.Alarm();
    QVERIFY(roll->IsRunning());
    QVERIFY(scheduled());
    QCOMPARE(b.bar->ShownText(), motion);

    // More than 120 s old at this pass: shown this one last time.
    b.clock->SetMs((At1405() + 121) * 1000);
    QVERIFY(roll->CheckPass());
    QCOMPARE(b.bar->ShownText(), motion);
    QVERIFY(roll->IsRunning());
    // The next pass finds nothing valid: the bar rests, its label empty.
    b.clock->AdvanceMs(roll->TimerMs());
    QVERIFY(roll->CheckPass());
    QCOMPARE(b.bar->ShownText(), QString());
    QVERIFY(!roll->IsRunning());
    QVERIFY(!scheduled());

    // A resize of the resting bar lays it out without starting it.
    b.bar->resize(800, 25);
    QVERIFY(!scheduled());

    // An operation record rolls it again, shown at once.
    ALARM_INFO op;
    op.byType = 10;
    op.tReceived = At1405() + 121;
    b.bar->slot_InsertOneOperatetoTalbe(long(b.inst.ctx->NewAlarmInfo(op)), QStringLiteral("Tip.Add device"));
    QVERIFY(roll->IsRunning());
    QCOMPARE(b.bar->ShownText(), QStringLiteral("Tip.Add device"));
}

// The whole-client tests' step that rolls the bar to a notice by the bar's
// own passes (support/NoticeBarSteps.h) finds the notice on a bar that
// rolls, and fails on a bar that does not.
void TestAlarmNoticeBar::rollingToANoticeTakesTheBarsOwnPasses_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("trouble");
    QTest::newRow("it rolls to the notice") << "rolling" << true << QString();
    QTest::newRow("it never rolled") << "not started" << false << "stopped rolling after 0 passes";
    QTest::newRow("it stops rolling") << "stops" << false << "stopped rolling after 1 passes";
    QTest::newRow("its passes are not on the clock moved") << "other clock" << false << "did not end pass 1";
    QTest::newRow("the notice never comes") << "no notice" << false << "did not show it within 7 passes";
}

void TestAlarmNoticeBar::rollingToANoticeTakesTheBarsOwnPasses()
{
    QFETCH(QString, bar);
    QFETCH(bool, shown);
    QFETCH(QString, trouble);
    Installation inst;
    auto clock = std::make_shared<clientchild::CShiftedClock>();
    ALARM_NOTICE_BAR_SERVICES s;
    s.context = inst.ctx.get();
    s.clock = bar == "other clock" ? std::make_shared<CManualClock>(clock->NowMs()) : std::shared_ptr<CClock>(clock);
    CAlarmNoticeBar noticeBar(nullptr, s);
    noticeBar.resize(631, 25);
    if (bar != "not started")
        noticeBar.StartRolling();
    // An earlier notice is shown, and one that came after the one looked
    // for is shown before it: two passes.
    const qint64 now = clock->NowSecs();
    noticeBar.slot_InsertOneAlarmToTalbe(long(inst.Take(kYard, 0, 3, now)));
    if (bar != "no notice")
        noticeBar.slot_InsertOneAlarmToTalbe(long(inst.Take(kGate, 2, 1, now)));
    noticeBar.slot_InsertOneAlarmToTalbe(long(inst.Take(kYard, 1, 2, now)));
    CRollingSubtitles *roll = noticeBar.Subtitles();
    int passes = 0;
    connect(roll, &CRollingSubtitles::sig_nextItem, this, [&] {
        if (++passes == 1 && bar == "stops")
            QTimer::singleShot(0, roll, [roll] { roll->Stop(); });
    });

    const clientchild::BAR_ROLL result = clientchild::RollBarTo(
        &noticeBar, *clock, [](const QString &text) { return text.endsWith(QStringLiteral(" Gate_Channel3")); });
    QCOMPARE(result.shown, shown);
    QCOMPARE(result.text, noticeBar.ShownText());
    QVERIFY2(result.trouble.contains(trouble), qPrintable(result.Describe()));
    if (shown)
        QCOMPARE(passes, 2);
}

QTEST_MAIN(TestAlarmNoticeBar)
#include "tst_alarmnoticebar.moc"
