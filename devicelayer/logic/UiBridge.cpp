/*
 * Installs a factory that builds the logic hub with the interface callback already set, and gives
 * callers that hub back as a CLogicMdl.
 */
#include "devicelayer/logic/UiBridge.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"

void InstallLogicBridge(CAppContext *ctx, UiMessageCallback callback, void *user,
                        const CLogicMdl::ModuleFactory &modules)
{
    // With no context, nothing is installed.
    if (!ctx)
        return;
    ctx->SetLogicMdlFactory([callback, user, modules]() -> ILogicHub * {
        // The callback is in place before the hub and its modules start.
        auto *hub = new CLogicMdl(modules, callback, user);
        hub->SetJoinTimeoutMs(CDataCenter::GetInstance()->GlobalWaitMs(
            QStringLiteral("Wait/ThreadJoinSeconds"), CProcessBase::kDefaultJoinMs / 1000, 600));
        return hub;
    });
}

CLogicMdl *GetLogicHub(CAppContext *ctx)
{
    // Null for a null context, or when the context's hub is not a CLogicMdl.
    return ctx ? dynamic_cast<CLogicMdl *>(ctx->GetLogicMdl()) : nullptr;
}
