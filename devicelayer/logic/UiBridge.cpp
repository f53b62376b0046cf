#include "devicelayer/logic/UiBridge.h"

#include "core/appcontext/AppContext.h"

void InstallLogicBridge(CAppContext *ctx, const CLogicMdl::ModuleFactory &modules)
{
    if (!ctx)
        return;
    ctx->SetLogicMdlFactory([ctx, modules]() -> ILogicHub * {
        auto *hub = new CLogicMdl(modules);
        // Registered before the context hands the hub to anyone, so no
        // answer to a UI request is routed while no callback is set.
        hub->SetUiCallback(OnLogicMdlMessage, ctx);
        return hub;
    });
}

CLogicMdl *GetLogicHub(CAppContext *ctx)
{
    return ctx ? dynamic_cast<CLogicMdl *>(ctx->GetLogicMdl()) : nullptr;
}

int OnLogicMdlMessage(PROCESS_PACKET *packet, void *user)
{
    if (packet && user)
        static_cast<CAppContext *>(user)->PostEvent(&packet->msg);
    return 0;
}

int PostUiMessage(CAppContext *ctx, PROCESS_MSG &msg)
{
    if (!ctx)
        return 0;
    const bool request = msg.nKind == MSG_REQUEST;
    if (request)
        ctx->AddPendingRequest(&msg);
    if (ctx->SubmitToLogicMdl(msg) != 0 && request) {
        PROCESS_MSG dropped;
        ctx->TakePendingRequest(msg.nSeq, &dropped);
    }
    return 0;
}
