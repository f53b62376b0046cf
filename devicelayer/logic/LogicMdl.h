#pragma once
// The hub of the logic modules. It creates and starts the five working
// modules, receives every packet a module sends and every message the user
// interface submits, and delivers each by its destination module id: into a
// module's inbox, or to the user interface through one registered callback.
//
// Threads: the hub runs on its own thread (a router CProcessBase); each module
// on its own. SubmitFromUi may be called from any thread.
// Locks: the UI callback and its user sit in a slot (CCalleeSlot) whose
// mutex is held only to take them out: the callback runs with no lock of the
// hub held. SetUiCallback waits until no call of the callback it replaced
// runs on the hub's thread (at most the join bound), so once it returns the
// old user may go.

#include "core/appcontext/LogicHub.h"
#include "core/util/CalleeSlot.h"
#include "devicelayer/logic/ProcessBase.h"

#include <functional>
#include <set>

enum MODULE_ID : int {
    MODULE_LOGIC = 0,
    MODULE_REALPLAY = 1,
    MODULE_DEVTALK = 2,
    MODULE_PLAYBACK = 3,
    MODULE_CONFIGURE = 4,
    MODULE_UI = 6,
    MODULE_LOGIN = 7,
};

// Called on the hub's thread for every packet addressed to the user interface;
// the packet is valid only during the call. The result is ignored.
using UiMessageCallback = int (*)(PROCESS_PACKET *packet, void *user);

// Also the ILogicHub that the application context holds (created through the
// factory that devicelayer/logic/UiBridge.h installs).
class CLogicMdl : public CProcessBase, public ILogicHub
{
public:
    // Builds the module with the given id for this hub; the hub owns it.
    using ModuleFactory = std::function<CProcessBase *(int moduleId, CLogicMdl *hub)>;

    // Creates the five modules (live, login, configure, talk, playback), starts
    // them in that order, then starts the hub itself.
    // The UI callback given here is registered before any module or the hub
    // starts, so nothing addressed to the user interface is routed without it.
    CLogicMdl();
    explicit CLogicMdl(const ModuleFactory &factory, UiMessageCallback uiCallback = nullptr,
                       void *uiUser = nullptr);
    // Shuts down (when not done yet), then deletes the modules whose thread
    // and workers ended, with the login module last; any other module is
    // kept to the process's end. Owners call Shutdown first and delete the
    // hub only when it returned true.
    ~CLogicMdl() override;

    // Stops the hub, then the modules (live, login, configure, talk,
    // playback), then each module's workers: every stop flag is set first,
    // then each thread is joined before one deadline for them all, the
    // close-down's while it runs, else the join bound from now. A thread
    // that misses it is reported. True when every thread ended.
    bool Shutdown() override;
    // The join bound in ms (ProcessBase's default unless set); values below
    // 1 keep the default.
    void SetJoinTimeoutMs(int ms) { m_joinMs = ms > 0 ? ms : kDefaultJoinMs; }

    int RouteMessage(PROCESS_PACKET *packet) override;
    // A request addressed to the hub itself (a code outside every module's
    // range) is answered with -1, so every request gets its one response.
    int DealWithOneRequest(PROCESS_PACKET *packet) override;
    int DealWithOneNotify(PROCESS_PACKET *packet) override;
    int DealWithOneResponse(PROCESS_PACKET *response, PROCESS_PACKET *request) override;

    // The user interface's entry: wraps the message into a packet from
    // MODULE_UI, addressed by its command code, and queues it in the hub.
    void SubmitFromUi(const PROCESS_MSG &msg) override;
    void SetUiCallback(UiMessageCallback callback, void *user);
    // Stops the modules and their workers within one deadline; true when all
    // ended.
    bool StopModules();
    bool StopModules(const CJoinDeadline &deadline);

    // The module that owns a command code (MODULE_LOGIC outside every range).
    static int DestinationForCommand(int command);
    // The module with that id, null for the hub, the UI and unknown ids.
    CProcessBase *Module(int moduleId) const;

private:
    void CreateModules(const ModuleFactory &factory);

    int m_joinMs = kDefaultJoinMs;
    CProcessBase *m_pRealPlay = nullptr;
    CProcessBase *m_pLogin = nullptr;
    CProcessBase *m_pConfigure = nullptr;
    CProcessBase *m_pTalk = nullptr;
    CProcessBase *m_pPlayback = nullptr;
    // Modules whose workers did not end (the owner's thread only).
    std::set<CProcessBase *> m_left;

    struct UiCallee {
        UiMessageCallback callback = nullptr;
        void *user = nullptr;
    };
    CCalleeSlot<UiCallee> m_ui;
};

// A module that keeps every default handler of the base: it has no parent and
// is no router, so it answers nothing and takes no part in routing. Nothing
// creates one.
class CAlarmMdl : public CProcessBase
{
public:
    CAlarmMdl() : CProcessBase(nullptr, false) {}
};
