/*
 * Carries out the talk module's commands on the module thread. A start request builds one
 * CTalkSession and keeps it only if it started. Stop requests and notifications end the session
 * through EndSession. A device's off-line notification ends only that device's talk and then tells
 * the user interface.
 */
#include "devicelayer/logic/DevTalkMdl.h"

#include "core/datacenter/DataCenter.h"
#include "devicelayer/logic/LogicMdl.h"
#include "devicelayer/protocol/TalkMessages.h"
#include "devicelayer/sessions/TalkSession.h"

CDevTalkMdl::CDevTalkMdl(CLogicMdl *hub) : CProcessBase(hub, false) {}

CDevTalkMdl::~CDevTalkMdl()
{
    // The module thread is stopped first, so no handler touches m_session while the session is
    // ended here.
    Stop();
    EndSession();
}

void CDevTalkMdl::EndSession()
{
    if (m_session) {
        // Stop runs before the reset, so the session ends its own work before it is deleted; with
        // no session this does nothing.
        m_session->Stop();
        m_session.reset();
    }
}

int CDevTalkMdl::DealWithOneRequest(PROCESS_PACKET *packet)
{
    switch (packet->msg.nCommand) {
    case CMD_START_TALK: return HandleStartTalk(packet);
    case CMD_STOP_TALK: return HandleStopTalk(packet);
    default: return -1;
    }
}

int CDevTalkMdl::DealWithOneNotify(PROCESS_PACKET *packet)
{
    if (packet->msg.nCommand == CMD_STOP_TALK)
        return HandleStopTalk(packet);
    if (packet->msg.nCommand == CMD_STOP_DEVICE_TALK)
        HandleStopDeviceTalk(*packet);
    return 0;
}

int CDevTalkMdl::DealWithOneResponse(PROCESS_PACKET *, PROCESS_PACKET *)
{
    return 0;
}

int CDevTalkMdl::HandleStartTalk(PROCESS_PACKET *packet)
{
    // A second start while a talk runs is refused and leaves the running talk untouched.
    if (m_session)
        return START_TALK_BUSY;
    const StartTalkMsg m = StartTalkMsg::From(packet->msg);
    DeviceInfoRef device(CDataCenter::GetInstance()->GetDevice(m.deviceId));
    if (!device)
        return START_TALK_NO_DEVICE;
    std::unique_ptr<CTalkSession> session(new CTalkSession());
    session->SetDeviceId(m.deviceId);
    session->SetEncoding(m.encoding);
    if (!session->Start())
        return START_TALK_FAILED;   // the session undid its steps; deleted here
    m_session = std::move(session);
    PROCESS_PACKET response;
    // Only success is answered here; each failure code is returned to the caller instead.
    MakeResponse(*packet, &response, START_TALK_OK);
    SendMessage(&response);
    return 0;
}

int CDevTalkMdl::HandleStopTalk(PROCESS_PACKET *packet)
{
    const StopTalkMsg m = StopTalkMsg::From(packet->msg);
    // This handler serves both requests and notifications: only a request gets a response, and
    // with no session a stop still succeeds with 0.
    const bool request = packet->msg.nKind == MSG_REQUEST;
    if (m_session && m_session->DeviceId() != m.deviceId)
        return request ? -1 : 0;   // another device's talk goes on
    EndSession();
    if (request) {
        PROCESS_PACKET response;
        MakeResponse(*packet, &response, 0);
        SendMessage(&response);
    }
    return 0;
}

void CDevTalkMdl::HandleStopDeviceTalk(const PROCESS_PACKET &packet)
{
    const StopTalkMsg m = StopTalkMsg::From(packet.msg);
    // Only the talk with the device that went off line ends.
    if (!m_session || m_session->DeviceId() != m.deviceId)
        return;
    EndSession();
    PROCESS_PACKET ended;
    ended.msg.nKind = MSG_NOTIFY;
    StopTalkMsg{m.deviceId}.To(ended.msg, CMD_STOP_DEVICE_TALK);
    ended.nSrcModule = MODULE_DEVTALK;
    ended.nDstModule = MODULE_UI;
    SendMessage(&ended);
}
