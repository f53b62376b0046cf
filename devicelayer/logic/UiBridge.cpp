#include "devicelayer/logic/UiBridge.h"

#include "core/appcontext/AppContext.h"

void InstallLogicBridge(CAppContext *ctx, UiMessageCallback callback, void *user,
                        const CLogicMdl::ModuleFactory &modules)
{
    if (!ctx)
        return;
    ctx->SetLogicMdlFactory([callback, user, modules]() -> ILogicHub * {
        // The callback is in place before the hub and its modules start.
        return new CLogicMdl(modules, callback, user);
    });
}

CLogicMdl *GetLogicHub(CAppContext *ctx)
{
    return ctx ? dynamic_cast<CLogicMdl *>(ctx->GetLogicMdl()) : nullptr;
}
