/*
 * Tests CProcessBase's message loop through a subclass that records every handler call. Pushed
 * packets are taken one per ProcessOneMessage call and routed by nKind to the request, notify or
 * response handler. A response reaches its handler only when its sequence number matches a pending
 * request, and that match consumes the request. Further tests cover the fields MakeResponse
 * copies, how SendMessage stamps and records requests, parked requests, and how a push or a stop
 * wakes a started loop from its idle wait.
 */
#include "devicelayer/logic/ProcessBase.h"

#include <QtTest>

namespace {

// A module that is never started: the test turns its loop by hand.
class CRecordingModule : public CProcessBase
{
public:
    CRecordingModule() : CProcessBase(nullptr, false) {}
    int DealWithOneRequest(PROCESS_PACKET *p) override { requests << p->msg.nCommand; return 0; }
    int DealWithOneNotify(PROCESS_PACKET *p) override { notifies << p->msg.nCommand; return 0; }
    // Stores each response's sequence number with the command of the request it matched, so a test
    // can see which pending request a response consumed.
    int DealWithOneResponse(PROCESS_PACKET *r, PROCESS_PACKET *req) override
    {
        responses << qMakePair(r->msg.nSeq, req->msg.nCommand);
        return 0;
    }
    QList<int> requests, notifies;
    QList<QPair<unsigned, int>> responses;
};

// Sets only the three message fields the tests route and match on.
PROCESS_PACKET Packet(int command, int kind, unsigned seq = 0)
{
    PROCESS_PACKET p;
    p.msg.nCommand = command;
    p.msg.nKind = kind;
    p.msg.nSeq = seq;
    return p;
}

} // namespace

class TestProcessBase : public QObject
{
    Q_OBJECT
private slots:
    void dispatchesByKindOnePacketPerTurn();
    void responsesMatchOnlyPendingCopiesOnce();
    void makeResponseSwapsModulesAndKeepsIds();
    void sendingStampsEachRequestAndNeedsATarget();
    void parkedRequestsAreTakenOnce();
    void pushAndStopWakeTheIdleLoop();
};

void TestProcessBase::dispatchesByKindOnePacketPerTurn()
{
    CRecordingModule m;
    QCOMPARE(m.ProcessOneMessage(), 1);  // empty inbox
    // The loop copy is pushed each time. The three turns below show one packet handled per call,
    // in push order; kind 3 is neither a request nor a notify.
    for (auto p : {Packet(160, MSG_REQUEST), Packet(171, MSG_NOTIFY), Packet(99, 3)})
        m.PushMessage(&p);
    QCOMPARE(m.ProcessOneMessage(), 0);
    QCOMPARE(m.requests, QList<int>{160});
    QVERIFY(m.notifies.isEmpty());
    QCOMPARE(m.ProcessOneMessage(), 0);
    QCOMPARE(m.notifies, QList<int>{171});
    QCOMPARE(m.ProcessOneMessage(), 0);  // unknown kind: taken out, nothing called
    QCOMPARE(m.ProcessOneMessage(), 1);
    // Three packets went in but only two handler calls came out: the unknown kind was consumed
    // without reaching any handler.
    QCOMPARE(m.requests.size() + m.notifies.size() + m.responses.size(), 2);
}

void TestProcessBase::responsesMatchOnlyPendingCopiesOnce()
{
    CRecordingModule m;
    PROCESS_PACKET req = Packet(202, MSG_REQUEST, 41);
    m.AddPendingRequest(&req);
    // Seq 40 matches no pending request and is dropped. The first 41 consumes the pending entry,
    // so the second 41 finds nothing to match.
    for (auto p : {Packet(202, MSG_RESPONSE, 40), Packet(202, MSG_RESPONSE, 41), Packet(202, MSG_RESPONSE, 41)})
        m.PushMessage(&p);
    while (m.ProcessOneMessage() == 0) {}
    QCOMPARE(m.responses.size(), 1);
    QCOMPARE(m.responses.first(), qMakePair(41u, 202));
    PROCESS_PACKET out;
    // Returns -1 because the matched response already removed the pending request.
    QCOMPARE(m.TakePendingRequest(41, &out), -1);
}

void TestProcessBase::makeResponseSwapsModulesAndKeepsIds()
{
    PROCESS_PACKET req = Packet(252, MSG_REQUEST, 17);
    req.nSrcModule = 6;
    req.nDstModule = 4;
    req.msg.nContextId = 9;
    req.msg.nDeviceId = 3;
    qstrncpy(req.msg.szText, "text", sizeof req.msg.szText);
    PROCESS_PACKET resp;
    // The -1 lands in nResult. Modules swap, so source 6 and destination 4 become 4 and 6;
    // command, seq, context, device and text are kept.
    CProcessBase::MakeResponse(req, &resp, -1);
    QCOMPARE(resp.msg.nKind, int(MSG_RESPONSE));
    QCOMPARE(resp.msg.nResult, -1);
    QCOMPARE(resp.msg.nCommand, 252);
    QCOMPARE(resp.msg.nSeq, 17u);
    QCOMPARE(resp.msg.nContextId, 9);
    QCOMPARE(resp.msg.nDeviceId, 3);
    QCOMPARE(QByteArray(resp.msg.szText), QByteArray("text"));
    QCOMPARE(resp.nSrcModule, 4);
    QCOMPARE(resp.nDstModule, 6);
}

void TestProcessBase::sendingStampsEachRequestAndNeedsATarget()
{
    CRecordingModule sender, target;
    PROCESS_PACKET p = Packet(160, MSG_REQUEST);
    QCOMPARE(sender.SendMessage(&p), -1);  // no parent, no target
    // A refused send leaves the caller's packet unstamped.
    QCOMPARE(p.msg.nSeq, 0u);

    QCOMPARE(sender.SendMessage(&p, &target), 0);
    // SendMessage writes its stamp back into the caller's packet, so the next send overwrites it.
    const unsigned first = p.msg.nSeq;
    QCOMPARE(sender.SendMessage(&p, &target), 0);
    QVERIFY(p.msg.nSeq != first);
    PROCESS_PACKET out;
    // Each stamped send left its own pending entry, so both can be taken.
    QCOMPARE(sender.TakePendingRequest(first, &out), 0);
    QCOMPARE(sender.TakePendingRequest(p.msg.nSeq, &out), 0);

    // Notifications are neither stamped nor kept.
    PROCESS_PACKET n = Packet(171, MSG_NOTIFY);
    QCOMPARE(sender.SendMessage(&n, &target), 0);
    QCOMPARE(n.msg.nSeq, 0u);
    // Drains the target's inbox in push order: two requests, then the notify.
    while (target.ProcessOneMessage() == 0) {}
    QCOMPARE(target.requests, (QList<int>{160, 160}));
    QCOMPARE(target.notifies, QList<int>{171});
}

void TestProcessBase::parkedRequestsAreTakenOnce()
{
    CRecordingModule m;
    PROCESS_PACKET a = Packet(160, MSG_REQUEST, 5), b = Packet(162, MSG_REQUEST, 6);
    const int ida = m.ParkRequest(&a);
    const int idb = m.ParkRequest(&b);
    // Each park returns a new id. Taking one removes it, so a second take of idb fails while ida
    // stays.
    QVERIFY(ida != idb);
    PROCESS_PACKET out;
    QCOMPARE(m.TakeParkedRequest(idb, &out), 0);
    QCOMPARE(out.msg.nCommand, 162);
    QCOMPARE(m.TakeParkedRequest(idb, &out), -1);
    QCOMPARE(m.TakeParkedRequest(ida, &out), 0);
    QCOMPARE(out.msg.nSeq, 5u);
}

void TestProcessBase::pushAndStopWakeTheIdleLoop()
{
    // Idle waits of a minute: only a wake ends them within the test's waits.
    CRecordingModule m;
    m.SetIdleWaitMs(60000);
    m.Start();
    QTRY_COMPARE(m.IdleWaits(), 1);
    // A push: the notice is handled and the loop waits again.
    PROCESS_PACKET note = Packet(170, MSG_NOTIFY);
    QCOMPARE(m.PushMessage(&note), 0);
    // Within QTRY's timeout, a second wait can start only if the push ended the minute-long first
    // one.
    QTRY_COMPARE(m.IdleWaits(), 2);
    QCOMPARE(m.notifies, QList<int>{170});
    // The stop, well within its bound; a stopped module refuses packets.
    QVERIFY(m.Stop(30000));
    PROCESS_PACKET p = Packet(160, MSG_REQUEST);
    QCOMPARE(m.PushMessage(&p), -1);
    // Returns 1: the stopped loop left nothing in its inbox.
    QCOMPARE(m.ProcessOneMessage(), 1);
}

QTEST_GUILESS_MAIN(TestProcessBase)
#include "tst_processbase.moc"
