// A callee slot hands its value out without holding a lock during the call,
// and a setter knows when the callee it replaced is no longer in use.

#include "core/util/CalleeSlot.h"

#include <QSemaphore>
#include <QtTest>

#include <thread>

namespace {

// Only a hang fails on this.
constexpr int kBoundMs = 20000;

struct Callee {
    int id = 0;
};

} // namespace

class TestCalleeSlot : public QObject
{
    Q_OBJECT
private slots:
    void leaseGivesTheValueOfItsTime();
    void setWaitsOnlyForOtherThreadsLeasesOfReplacedValues();
    void callRunsWithoutTheSlotLocked();
    void calleeMayClearItsOwnSlot();
};

void TestCalleeSlot::leaseGivesTheValueOfItsTime()
{
    Callee a{1}, b{2};
    CCalleeSlot<Callee *> slot;
    QVERIFY(!slot.Use());
    QVERIFY(slot.Set(&a, 0));
    auto first = slot.Use();
    QCOMPARE(first->id, 1);
    QVERIFY(slot.Set(&b, 0));  // the lease is this thread's own
    QCOMPARE(first->id, 1);    // a lease keeps the value it was taken with
    QCOMPARE(slot.Use()->id, 2);
    QCOMPARE(slot.Peek(), &b);
    auto moved = std::move(first);
    QVERIFY(!first);
    QCOMPARE(moved->id, 1);
    moved.Reset();
    QVERIFY(!moved);
}

void TestCalleeSlot::setWaitsOnlyForOtherThreadsLeasesOfReplacedValues()
{
    Callee a{1}, b{2};
    CCalleeSlot<Callee *> slot(&a);
    QSemaphore leased, step;
    std::thread user([&] {
        auto lease = slot.Use();
        leased.release();
        step.acquire();
        lease.Reset();
        step.acquire();
        // A lease of the value as it stands now.
        auto fresh = slot.Use();
        leased.release();
        step.acquire();
    });
    QVERIFY(leased.tryAcquire(1, kBoundMs));
    // The replaced callee is still in use on the other thread.
    QVERIFY(!slot.Set(&b, 0));
    QCOMPARE(slot.Peek(), &b);
    step.release();
    // Once that call ended, the old callee may go.
    QVERIFY(slot.Set(&b, kBoundMs));
    step.release();
    QVERIFY(leased.tryAcquire(1, kBoundMs));
    // The lease of b is an old one for the next value.
    QVERIFY(!slot.Set(&a, 0));
    step.release();
    user.join();
    QVERIFY(slot.Set(nullptr, 0));
}

void TestCalleeSlot::callRunsWithoutTheSlotLocked()
{
    // While a call runs, another thread takes the same callee: the call
    // waits for it, which with the slot locked through the call would hang.
    Callee a{1};
    CCalleeSlot<Callee *> slot(&a);
    QSemaphore seen;
    {
        const auto lease = slot.Use();
        std::thread helper([&] {
            if (slot.Use()->id == 1)
                seen.release();
        });
        QVERIFY(seen.tryAcquire(1, kBoundMs));
        helper.join();
    }
    QVERIFY(slot.Set(nullptr, 0));
}

void TestCalleeSlot::calleeMayClearItsOwnSlot()
{
    struct Pair {
        void (*call)(CCalleeSlot<Pair> *, bool *);
        int user = 0;
    };
    CCalleeSlot<Pair> slot(Pair{[](CCalleeSlot<Pair> *self, bool *cleared) { *cleared = self->Set(Pair(), 0); }, 7});
    bool cleared = false;
    {
        const auto lease = slot.Use();
        QCOMPARE(lease.Get().user, 7);
        lease.Get().call(&slot, &cleared);
    }
    QVERIFY(cleared);
    QVERIFY(!slot.Use().Get().call);
}

QTEST_GUILESS_MAIN(TestCalleeSlot)
#include "tst_calleeslot.moc"
