#pragma once
// The talk module (MODULE_DEVTALK): starts and stops two-way audio with a
// device; at most one talk (CTalkSession) runs at a time.
//
// Commands: 352 CMD_START_TALK (request: 0 started, -1 no such device, -2 a
// talk runs already, -3 the talk could not start), 353 CMD_STOP_TALK
// (request: 0, or -1 while another device's talk runs, which goes on; a
// notification is carried out the same way and not answered), 354
// CMD_STOP_DEVICE_TALK (notification from the hub when a device goes off
// line: ends the talk with that device only, and tells the user interface
// with a 354 notification). Every other request is answered -1.
//
// Threads: the session is created, used and deleted on the module thread
// only; its SDK and capture callbacks run on other threads and end before
// CTalkSession::Stop returns.

#include "devicelayer/logic/ProcessBase.h"

#include <memory>

class CTalkSession;

// Answers of CMD_START_TALK.
enum START_TALK_RESULT : int {
    START_TALK_OK = 0,
    START_TALK_NO_DEVICE = -1,
    START_TALK_BUSY = -2,
    START_TALK_FAILED = -3,
};

class CDevTalkMdl : public CProcessBase
{
public:
    explicit CDevTalkMdl(CLogicMdl *hub);
    ~CDevTalkMdl() override;

    int DealWithOneRequest(PROCESS_PACKET *packet) override;
    int DealWithOneNotify(PROCESS_PACKET *packet) override;
    int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request) override;

private:
    int HandleStartTalk(PROCESS_PACKET *packet);
    int HandleStopTalk(PROCESS_PACKET *packet);
    void HandleStopDeviceTalk(const PROCESS_PACKET &packet);
    void EndSession();

    std::unique_ptr<CTalkSession> m_session;
};
