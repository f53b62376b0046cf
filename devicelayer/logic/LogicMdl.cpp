#include "devicelayer/logic/LogicMdl.h"

#include "devicelayer/logic/ConfigureMdl.h"
#include "devicelayer/logic/DevTalkMdl.h"
#include "devicelayer/logic/LoginDeviceMdl.h"
#include "devicelayer/logic/PlayBackMdl.h"
#include "devicelayer/logic/RealPlayMdl.h"

#include <utility>

namespace {

// Stands in for a module whose commands this build does not carry out yet:
// every request is answered with -1, as modules answer codes they don't handle.
class CUnhandledModule : public CProcessBase
{
public:
    explicit CUnhandledModule(CLogicMdl *hub) : CProcessBase(hub, false) {}
    ~CUnhandledModule() override { Stop(); }
    int DealWithOneRequest(PROCESS_PACKET *) override { return -1; }
};

CProcessBase *DefaultModule(int moduleId, CLogicMdl *hub)
{
    if (moduleId == MODULE_LOGIN)
        return new CLoginDeviceMdl(hub);
    if (moduleId == MODULE_REALPLAY)
        return new CRealPlayMdl(hub);
    if (moduleId == MODULE_PLAYBACK)
        return new CPlayBackMdl(hub);
    if (moduleId == MODULE_CONFIGURE)
        return new CConfigureMdl(hub);
    if (moduleId == MODULE_DEVTALK)
        return new CDevTalkMdl(hub);
    return new CUnhandledModule(hub);
}

} // namespace

CLogicMdl::CLogicMdl() : CLogicMdl(ModuleFactory(DefaultModule)) {}

CLogicMdl::CLogicMdl(const ModuleFactory &factory, UiMessageCallback uiCallback, void *uiUser)
    : CProcessBase(this, true), m_ui(UiCallee{uiCallback, uiUser})
{
    setObjectName(QStringLiteral("LogicHub"));
    CreateModules(factory);
    // The threads' names, as the system shows them.
    setObjectName(QStringLiteral("LogicHub"));
    const std::pair<CProcessBase *, const char *> names[] = {{m_pRealPlay, "LiveModule"}, {m_pLogin, "LoginModule"},
        {m_pConfigure, "ConfigModule"}, {m_pTalk, "TalkModule"}, {m_pPlayback, "PlaybackModule"}};
    for (const auto &m : names)
        if (m.first->objectName().isEmpty())
            m.first->setObjectName(QString::fromLatin1(m.second));
    for (CProcessBase *m : {m_pRealPlay, m_pLogin, m_pConfigure, m_pTalk, m_pPlayback})
        m->Start(QThread::InheritPriority);
    Start(QThread::InheritPriority);
}

void CLogicMdl::CreateModules(const ModuleFactory &factory)
{
    // Each module's thread is named for it before it starts.
    auto make = [&](int id, const char *threadName) {
        CProcessBase *m = factory ? factory(id, this) : nullptr;
        if (!m)
            m = DefaultModule(id, this);
        m->setObjectName(QString::fromLatin1(threadName));
        return m;
    };
    m_pRealPlay = make(MODULE_REALPLAY, "ModRealPlay");
    m_pLogin = make(MODULE_LOGIN, "ModLogin");
    m_pConfigure = make(MODULE_CONFIGURE, "ModConfigure");
    m_pTalk = make(MODULE_DEVTALK, "ModDevTalk");
    m_pPlayback = make(MODULE_PLAYBACK, "ModPlayback");
}

CLogicMdl::~CLogicMdl()
{
    Shutdown();
    for (CProcessBase **m : {&m_pRealPlay, &m_pConfigure, &m_pTalk, &m_pPlayback, &m_pLogin}) {
        // A module whose thread or workers still run would be freed under
        // them: it is kept to the process's end.
        if (*m && ((*m)->isRunning() || m_left.count(*m) != 0))
            CCloseDown::KeepAlive(*m, "a logic module");
        else
            delete *m;
        *m = nullptr;
    }
}

bool CLogicMdl::Shutdown()
{
    // One deadline for every thread of the hub: its own, the modules' and
    // the modules' workers'; the close-down's while it runs.
    const CJoinDeadline deadline = CCloseDown::Deadline(m_joinMs);
    RequestStop();
    const bool hub = QThread::currentThread() != this && deadline.Join(this, "logic hub");
    return StopModules(deadline) && hub;
}

bool CLogicMdl::StopModules()
{
    return StopModules(CCloseDown::Deadline(m_joinMs));
}

bool CLogicMdl::StopModules(const CJoinDeadline &deadline)
{
    const std::pair<CProcessBase *, const char *> modules[] = {
        {m_pRealPlay, "live-video module"}, {m_pLogin, "log-in module"}, {m_pConfigure, "configuration module"},
        {m_pTalk, "talk module"}, {m_pPlayback, "playback module"}};
    for (const auto &m : modules)
        if (m.first)
            m.first->RequestStop();
    bool ok = true;
    for (const auto &m : modules) {
        if (!m.first)
            continue;
        if (!deadline.Join(m.first, m.second)) {
            ok = false;
            continue;
        }
        // The module's thread has ended: its workers go next, within the
        // same deadline. A module whose worker still runs is kept.
        if (m.first->StopWorkers(deadline)) {
            m_left.erase(m.first);
        } else {
            m_left.insert(m.first);
            ok = false;
        }
    }
    return ok;
}

int CLogicMdl::DestinationForCommand(int command)
{
    if (command >= CMD_RANGE_REALPLAY_FIRST && command <= CMD_RANGE_REALPLAY_LAST)
        return MODULE_REALPLAY;
    if (command >= CMD_RANGE_LOGIN_FIRST && command <= CMD_RANGE_LOGIN_LAST)
        return MODULE_LOGIN;
    if (command >= CMD_RANGE_CONFIGURE_FIRST && command <= CMD_RANGE_CONFIGURE_LAST)
        return MODULE_CONFIGURE;
    if (command >= CMD_RANGE_DEVTALK_FIRST && command <= CMD_RANGE_DEVTALK_LAST)
        return MODULE_DEVTALK;
    if (command >= CMD_RANGE_PLAYBACK_FIRST && command <= CMD_RANGE_PLAYBACK_LAST)
        return MODULE_PLAYBACK;
    return MODULE_LOGIC;
}

CProcessBase *CLogicMdl::Module(int moduleId) const
{
    switch (moduleId) {
    case MODULE_REALPLAY: return m_pRealPlay;
    case MODULE_DEVTALK: return m_pTalk;
    case MODULE_PLAYBACK: return m_pPlayback;
    case MODULE_CONFIGURE: return m_pConfigure;
    case MODULE_LOGIN: return m_pLogin;
    default: return nullptr;
    }
}

void CLogicMdl::SubmitFromUi(const PROCESS_MSG &msg)
{
    PROCESS_PACKET packet;
    packet.msg = msg;
    packet.nSrcModule = MODULE_UI;
    packet.nDstModule = DestinationForCommand(msg.nCommand);
    PushMessage(&packet);
}

void CLogicMdl::SetUiCallback(UiMessageCallback callback, void *user)
{
    if (!m_ui.Set(UiCallee{callback, user}, m_joinMs))
        qCritical("the user interface's callback it replaced was still running after the join bound");
}

int CLogicMdl::RouteMessage(PROCESS_PACKET *packet)
{
    if (CProcessBase *module = Module(packet->nDstModule)) {
        module->PushMessage(packet);
        return 0;
    }
    if (packet->nDstModule == MODULE_UI) {
        const auto ui = m_ui.Use();
        if (ui.Get().callback)
            ui.Get().callback(packet, ui.Get().user);
        return 0;
    }

    // Addressed to the hub itself (0, 5 or any other value); the hub is its
    // own parent, so an answer to such a request comes back through it.
    DispatchByKind(packet);
    return 0;
}

int CLogicMdl::DealWithOneRequest(PROCESS_PACKET *)
{
    return -1;
}

int CLogicMdl::DealWithOneNotify(PROCESS_PACKET *packet)
{
    if (packet->msg.nCommand != CMD_DEVICE_OFFLINE)
        return 0;
    PROCESS_PACKET p;
    p.nSrcModule = MODULE_LOGIC;
    p.nDstModule = MODULE_REALPLAY;
    p.msg.nKind = MSG_NOTIFY;
    p.msg.nCommand = CMD_CLOSE_DEVICE_VIDEO;
    p.msg.nDeviceId = packet->msg.nDeviceId;
    m_pRealPlay->PushMessage(&p);

    p.nDstModule = MODULE_DEVTALK;
    p.msg.nCommand = CMD_STOP_DEVICE_TALK;
    m_pTalk->PushMessage(&p);
    return 0;
}

int CLogicMdl::DealWithOneResponse(PROCESS_PACKET *, PROCESS_PACKET *)
{
    return 0;
}
