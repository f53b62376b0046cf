/*
 * Tests the application context's shared stores. Posted messages are kept as events, taken lowest
 * id first or by id. Pending requests are keyed by numbers from one counter that NextSequence also
 * draws from. Alarm-link events carry a cloned linkage rule, and alarm-info records live in a pool
 * that never hands out an id twice. The play windows are split into live, alarm and playback
 * ranges. Each test builds its own TempContext, so no state crosses tests, and Filled buffers show
 * that a failed take writes nothing.
 */
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/AlarmLinkConfig.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A context beside an empty folder: no resources, no ../User.
struct TempContext
{
    QTemporaryDir dir;
    // The context is built on a bin folder that does not exist, which is why it finds no
    // resources. The member order matters: dir is declared first, so its path exists when ctx is
    // built, and it is destroyed only after the context.
    std::unique_ptr<CAppContext> ctx{new CAppContext(dir.path() + QStringLiteral("/bin"))};
    CAppContext *operator->() const { return ctx.get(); }
};

// Fills every kind of field so that a byte comparison catches any field a store drops. nParam5 is
// given a value wider than 32 bits, so on a 64-bit build a copy that kept only the low half would
// fail SameBytes.
PROCESS_MSG Message(int command, int kind, const char *text)
{
    PROCESS_MSG m;
    m.nCommand = command;
    m.nKind = kind;
    m.nChannel = 3;
    m.nParam5 = static_cast<std::intptr_t>(0x1234567890LL);
    m.nDeviceId = 42;
    m.nContextId = 9;
    CopyFixedText(m.szText, text);
    CopyFixedText(m.szText2, "second");
    return m;
}

// Every field byte for byte (the trailing padding is not part of the value).
bool SameBytes(const PROCESS_MSG &a, const PROCESS_MSG &b)
{
    // The length runs from the start of the struct to the end of nContextId, the last field
    // compared. Padding after it, which a copy need not carry, is left out.
    return std::memcmp(&a, &b, offsetof(PROCESS_MSG, nContextId) + sizeof a.nContextId) == 0;
}

// Sets every byte, padding included, to one value. Comparing against a second Filled of the same
// byte then proves that a call wrote nothing at all.
PROCESS_MSG Filled(unsigned char byte)
{
    PROCESS_MSG m;
    std::memset(static_cast<void *>(&m), byte, sizeof m);
    return m;
}

} // namespace

class TestAppContext : public QObject
{
    Q_OBJECT
private slots:
    void freshContext();
    void eventStoreTakesLowestIdFirst();
    void takeById();
    void pendingRequestIsTakenOnce();
    void sequenceNumbersAreShared();
    void alarmLinkEvents();
    void alarmInfoReuse();
    void alarmInfoPoolUnderConcurrentUse();
    void windowRanges_data();
    void windowRanges();
    void windowTargets();
    void findWindows();
};

void TestAppContext::freshContext()
{
    TempContext c;
    QVERIFY(c->strResourcesDir.isEmpty());
    QCOMPARE(c->GetOemType(), 0);
    QCOMPARE(c->nPtzSpeed.load(), 8);
    QCOMPARE(c->nBackupState.load(), int(BACKUP_NONE));
    QCOMPARE(c->bTaskRunning.load(), 0);
    QVERIFY(c->strRunningTask.empty());
    QVERIFY(!c->GetLogicMdl());  // no factory installed
    QSet<CPlayWndInfo *> distinct;
    for (int i = 0; i < CAppContext::WINDOW_COUNT; ++i)
        distinct.insert(c->GetWindow(i));
    // All WINDOW_COUNT indices give distinct, non-null records: 64 live, 9 alarm and 9 playback,
    // as windowRanges_data lays them out, make 82.
    QCOMPARE(distinct.size(), 82);
    QVERIFY(!distinct.contains(nullptr));
}

void TestAppContext::eventStoreTakesLowestIdFirst()
{
    TempContext c;
    const PROCESS_MSG first = Message(CMD_VIDEO_OPEN_RESULT, MSG_RESPONSE, "first");
    const PROCESS_MSG second = Message(CMD_DEVICE_ALARM, MSG_NOTIFY, "second");
    // Ids start at 1 in a fresh context and rise by one per post. TakeFirstEvent returns 0 on
    // success and -1 when the store is empty.
    QCOMPARE(c->PostEvent(&first), 1u);
    QCOMPARE(c->PostEvent(&second), 2u);

    PROCESS_MSG out = Filled(0xAB);
    QCOMPARE(c->TakeFirstEvent(&out), 0);
    QVERIFY(SameBytes(out, first));
    QCOMPARE(c->TakeFirstEvent(&out), 0);
    QVERIFY(SameBytes(out, second));

    out = Filled(0xAB);
    QCOMPARE(c->TakeFirstEvent(&out), -1);
    QVERIFY(SameBytes(out, Filled(0xAB)));  // untouched on empty
}

void TestAppContext::takeById()
{
    TempContext c;
    PROCESS_MSG m = Message(CMD_ALARM_LINKAGE, MSG_NOTIFY, "x");
    QVector<unsigned> ids;
    for (int i = 0; i < 3; ++i) {
        m.nParam2 = i;
        ids << c->PostEvent(&m);
    }
    PROCESS_MSG out = Filled(0xCD);
    // Taking the middle id removes only that event. A second take of it, or of an id never posted,
    // returns -1 and leaves out as it was. The other two events still come out in id order:
    // nParam2 is 0, then 2.
    QCOMPARE(c->TakeEvent(ids[1], &out), 0);
    QCOMPARE(out.nParam2, 1);
    out = Filled(0xCD);
    QCOMPARE(c->TakeEvent(ids[1], &out), -1);
    QCOMPARE(c->TakeEvent(999, &out), -1);
    QVERIFY(SameBytes(out, Filled(0xCD)));
    QCOMPARE(c->TakeFirstEvent(&out), 0);
    QCOMPARE(out.nParam2, 0);
    QCOMPARE(c->TakeFirstEvent(&out), 0);
    QCOMPARE(out.nParam2, 2);
}

void TestAppContext::pendingRequestIsTakenOnce()
{
    TempContext c;
    PROCESS_MSG request = Message(CMD_LOGIN_DEVICE, MSG_REQUEST, "login");
    request.nSeq = 777;
    // The caller's nSeq of 777 is overwritten with the next counter value, 1 in a fresh context.
    // The stored copy carries the same number, so the take returns a byte-identical message.
    c->AddPendingRequest(&request);
    QCOMPARE(request.nSeq, 1u);  // the caller's message now carries the number

    PROCESS_MSG out = Filled(0xEE);
    QCOMPARE(c->TakePendingRequest(request.nSeq, &out), 0);
    QVERIFY(SameBytes(out, request));
    out = Filled(0xEE);
    QCOMPARE(c->TakePendingRequest(request.nSeq, &out), -1);
    QVERIFY(SameBytes(out, Filled(0xEE)));
}

void TestAppContext::sequenceNumbersAreShared()
{
    TempContext c;
    PROCESS_MSG a = Message(CMD_QUERY_RECORD, MSG_REQUEST, "a");
    PROCESS_MSG b = a;
    c->AddPendingRequest(&a);
    const unsigned taskId = c->NextSequence();
    c->AddPendingRequest(&b);
    // One counter serves both calls: a gets 1, NextSequence gives 2 and b gets 3, so the
    // difference is 2.
    QCOMPARE(b.nSeq - a.nSeq, 2u);
    QVERIFY(taskId != a.nSeq && taskId != b.nSeq);

    // Task ids drawn on other threads never meet a request's number.
    QSet<unsigned> drawn;
    // QSet is not safe for writes from several threads, so every insert is made under this mutex.
    QMutex drawnMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&c, &drawn, &drawnMutex, t] {
            for (int i = 0; i < 500; ++i) {
                unsigned n;
                if (t % 2) {
                    PROCESS_MSG m;
                    c->AddPendingRequest(&m);
                    n = m.nSeq;
                } else {
                    n = c->NextSequence();
                }
                QMutexLocker l(&drawnMutex);
                drawn.insert(n);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    // Four threads draw 500 numbers each, two through AddPendingRequest and two through
    // NextSequence. A set of 2000 means no number came up twice on either path.
    QCOMPARE(drawn.size(), 2000);
}

void TestAppContext::alarmLinkEvents()
{
    TempContext c;
    CAlarmTypeLinkage rule(1);
    rule.Sound = 1;

    ALARM_LINK_EVENT event;
    event.nDeviceId = 5;
    event.nChannel = 2;
    event.nAlarmType = 1;
    event.pLinkage = rule.Clone();
    // Ids start at 1, and Push writes the id back into the caller's record. The stored event holds
    // the cloned rule pointer itself, and the take hands that same pointer out.
    const int id = c->PushAlarmLinkEvent(&event);
    QCOMPARE(id, 1);
    QCOMPARE(event.nEventId, id);  // written into the caller's record too

    ALARM_LINK_EVENT out;
    QCOMPARE(c->TakeAlarmLinkEvent(unsigned(id), &out), 0);
    QCOMPARE(out.nEventId, id);
    QCOMPARE(out.nDeviceId, 5);
    QCOMPARE(out.nChannel, 2);
    QVERIFY(out.pLinkage == event.pLinkage);  // the same rule, shared
    QCOMPARE(out.pLinkage->Sound, short(1));
    QCOMPARE(c->TakeAlarmLinkEvent(unsigned(id), &out), -1);

    // Clear frees what is stored; events still stored when the context goes
    // are freed with it (the leak checker of the sanitizer build watches).
    ALARM_LINK_EVENT again;
    again.pLinkage = rule.Clone();
    const int id2 = c->PushAlarmLinkEvent(&again);
    QCOMPARE(id2, 2);
    // Clear drops the stored event, so taking id2 then fails.
    c->ClearAlarmLinkEvents();
    QCOMPARE(c->TakeAlarmLinkEvent(unsigned(id2), &out), -1);
    ALARM_LINK_EVENT left;
    left.pLinkage = rule.Clone();
    // This event is never taken, so its clone is left for the context's destructor to free.
    c->PushAlarmLinkEvent(&left);
}

void TestAppContext::alarmInfoReuse()
{
    TempContext c;
    ALARM_INFO fill;
    fill.nDeviceId = 77;
    fill.byType = 3;
    // The pool ignores the caller's nInfoId: the six takes get ids 1 to 6 and start unread.
    fill.nInfoId = 999;          // the pool gives its own id
    QVector<unsigned> ids;
    for (int i = 0; i < 6; ++i)
        ids << c->NewAlarmInfo(fill);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(ids[i], unsigned(i + 1));
        ALARM_INFO out;
        QVERIFY(c->FindAlarmInfo(ids[i], &out));
        QCOMPARE(out.nInfoId, ids[i]);
        QCOMPARE(out.nDeviceId, 77);
        QCOMPARE(int(out.byRead), 0);
    }

    // A look-up is a copy: changing it leaves the record; the read flag is
    // set through the pool.
    ALARM_INFO copy;
    QVERIFY(c->FindAlarmInfo(5, &copy));
    copy.byRead = 1;
    copy.nDeviceId = 1;
    QVERIFY(c->FindAlarmInfo(5, &copy));
    QCOMPARE(int(copy.byRead), 0);
    QCOMPARE(copy.nDeviceId, 77);
    QVERIFY(c->MarkAlarmInfoRead(5));
    QVERIFY(c->FindAlarmInfo(5, &copy));
    QCOMPARE(int(copy.byRead), 1);

    QVERIFY(c->ReleaseAlarmInfo(5));
    QVERIFY(!c->ReleaseAlarmInfo(5));   // released twice
    QVERIFY(!c->ReleaseAlarmInfo(42));  // never registered
    // A null output is used here as a bare presence check on released or unknown ids.
    QVERIFY(!c->FindAlarmInfo(5, nullptr));
    QVERIFY(!c->MarkAlarmInfoRead(5));
    QVERIFY(c->ReleaseAlarmInfo(2));

    // A take after releases gets a fresh id: an old id never answers again.
    const unsigned next = c->NewAlarmInfo(ALARM_INFO());
    // Ids 5 and 2 were released, yet the next take gets 7, one past the highest id ever given. The
    // count is 6 + 1 - 2 = 5.
    QCOMPARE(next, 7u);
    QVERIFY(!c->FindAlarmInfo(5, nullptr));
    QVERIFY(!c->FindAlarmInfo(2, nullptr));
    QCOMPARE(c->AlarmInfoCount(), 5);
}

void TestAppContext::alarmInfoPoolUnderConcurrentUse()
{
    // Records taken on one thread are looked up, marked and released on
    // others: every take gets an id no other live record holds, and a
    // look-up always sees the record of its own id.
    TempContext c;
    // 4 threads × 3000 rounds gives 12000 takes, each released in the same round. The pool
    // therefore ends empty, and the next id is 12001, so ids are not reused even after every
    // record is freed.
    constexpr int kThreads = 4, kRounds = 3000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&c, &wrong, t] {
            for (int i = 0; i < kRounds; ++i) {
                ALARM_INFO info;
                info.nDeviceId = t;
                // byChannel wraps every 256 rounds, so the check casts i the same way before
                // comparing.
                info.byChannel = static_cast<unsigned char>(i);
                const unsigned id = c->NewAlarmInfo(info);
                ALARM_INFO out;
                if (!c->FindAlarmInfo(id, &out) || out.nDeviceId != t || out.nInfoId != id
                    || out.byChannel != static_cast<unsigned char>(i))
                    ++wrong;
                if (!c->MarkAlarmInfoRead(id) || !c->ReleaseAlarmInfo(id))
                    ++wrong;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(c->AlarmInfoCount(), 0);
    QCOMPARE(c->NewAlarmInfo(ALARM_INFO()), unsigned(kThreads * kRounds + 1));
}

// Indices 0–63 are live windows whose number equals the index, 64–72 are alarm windows numbered
// from 0, and 73–81 are playback windows numbered from 0. For example, index 72 is alarm window 8
// and index 73 is playback window 0. Indices -1 and 82 give null.
void TestAppContext::windowRanges_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("group");  // live, alarm, playback, none
    QTest::addColumn<int>("wndNo");
    QTest::newRow("first live") << 0 << "live" << 0;
    QTest::newRow("last live") << 63 << "live" << 63;
    QTest::newRow("first alarm") << 64 << "alarm" << 0;
    QTest::newRow("last alarm") << 72 << "alarm" << 8;
    QTest::newRow("first playback") << 73 << "playback" << 0;
    QTest::newRow("last playback") << 81 << "playback" << 8;
    QTest::newRow("below") << -1 << "none" << 0;
    QTest::newRow("above") << 82 << "none" << 0;
}

void TestAppContext::windowRanges()
{
    QFETCH(int, index);
    QFETCH(QString, group);
    QFETCH(int, wndNo);
    TempContext c;
    CPlayWndInfo *wnd = c->GetWindow(index);
    if (group == QLatin1String("none")) {
        QVERIFY(!wnd);
        return;
    }
    QVERIFY(wnd);
    QCOMPARE(wnd->nwndNo, wndNo);
    // The group look-up by number returns this very record only for its own group. Index 5, for
    // example, is live, so GetAlarmWindow(5) gives a different record.
    QCOMPARE(c->GetAlarmWindow(wndNo) == wnd, group == QLatin1String("alarm"));
    QCOMPARE(c->GetPlaybackWindow(wndNo) == wnd, group == QLatin1String("playback"));
}

void TestAppContext::windowTargets()
{
    TempContext c;
    // Alarm and playback numbers run from 0 to 8, so -1 and 9 give null.
    QVERIFY(!c->GetAlarmWindow(-1));
    QVERIFY(!c->GetAlarmWindow(9));
    QVERIFY(!c->GetPlaybackWindow(9));

    QWidget *surface = reinterpret_cast<QWidget *>(quintptr(0x1000));  // stored, never used
    // Each setter takes a surface, a handle and a number inside its own group. Here they reach
    // live window 5, alarm window 8 and playback window 0.
    c->SetLiveWindowTarget(surface, 11, 5);
    c->SetAlarmWindowTarget(surface, 12, 8);
    c->SetPlaybackWindowTarget(surface, 13, 0);
    QCOMPARE(c->GetWindow(5)->hWnd, quintptr(11));
    QCOMPARE(c->GetWindow(5)->pSurface, surface);
    QCOMPARE(c->GetAlarmWindow(8)->hWnd, quintptr(12));
    QCOMPARE(c->GetPlaybackWindow(0)->hWnd, quintptr(13));

    // Indices outside each group change nothing.
    c->SetLiveWindowTarget(surface, 21, 64);
    c->SetLiveWindowTarget(surface, 21, -1);
    c->SetAlarmWindowTarget(surface, 22, 9);
    c->SetPlaybackWindowTarget(surface, 23, -1);
    // Every record must still hold 0 or one of the three handles set above, so none of the
    // out-of-range calls wrote 21, 22 or 23 anywhere.
    for (int i = 0; i < CAppContext::WINDOW_COUNT; ++i) {
        const quintptr h = c->GetWindow(i)->hWnd;
        QVERIFY2(h == 0 || h == 11 || h == 12 || h == 13, qPrintable(QString::number(i)));
    }
}

void TestAppContext::findWindows()
{
    TempContext c;
    auto show = [](CPlayWndInfo *w, int state, int dev, int ch) {
        w->nState = state;
        w->nDeviceId = dev;
        w->nChannel = ch;
    };
    show(c->GetAlarmWindow(0), 1, 7, 1);       // only an alarm-video window shows 7:1
    show(c->GetWindow(20), 1, 7, 2);
    show(c->GetWindow(9), 1, 7, 2);            // lower-numbered of two
    show(c->GetWindow(3), 0, 7, 3);            // empty record still naming 7:3
    show(c->GetPlaybackWindow(4), 2, 7, 2);
    show(c->GetPlaybackWindow(2), 1, 7, 2);    // live state: not a playback
    show(c->GetPlaybackWindow(6), 3, 8, 0);

    // FindLiveWindow looks only in the live range: alarm window 0 shows 7:1 with state 1 and is
    // not found. Among live windows it takes the lowest index, 9 before 20. The state-0 record at
    // 3 does not match.
    QVERIFY(!c->FindLiveWindow(7, 1));
    QCOMPARE(c->FindLiveWindow(7, 2), c->GetWindow(9));
    QVERIFY(!c->FindLiveWindow(7, 3));
    // Without a state, FindPlaybackWindow matches state 2 and state 3 alike but not state 1.
    // Playback 2 holds 7:2 in state 1 and is skipped in favour of playback 4.
    QCOMPARE(c->FindPlaybackWindow(7, 2), c->GetPlaybackWindow(4));
    QCOMPARE(c->FindPlaybackWindow(8, 0), c->GetPlaybackWindow(6));
    QVERIFY(!c->FindPlaybackWindow(7, 1));
    // By state: a file of 8:0 played from the PC in window 6 does not hide
    // a playback of 8:0 from the device in window 7.
    QVERIFY(!c->FindPlaybackWindow(8, 0, 2));
    show(c->GetPlaybackWindow(7), 2, 8, 0);
    QCOMPARE(c->FindPlaybackWindow(8, 0), c->GetPlaybackWindow(6));
    QCOMPARE(c->FindPlaybackWindow(8, 0, 2), c->GetPlaybackWindow(7));
    // With two playbacks of 8:0, no state gives the lower-numbered window 6 (state 3). State 2
    // picks window 7, and state 3 picks window 6.
    QCOMPARE(c->FindPlaybackWindow(8, 0, 3), c->GetPlaybackWindow(6));
}

QTEST_MAIN(TestAppContext)
#include "tst_appcontext.moc"
