#pragma once
// The device layer's half of the bridge to the user interface: the factory
// that the application context uses to create the logic hub on first use.
// The hub is created with the user interface's callback already registered
// (the user interface passes it in; see mainwindow/MessageRoad.h), so no
// packet addressed to the user interface is routed before it is set.
//
// Threads: InstallLogicBridge runs on the GUI thread at start-up, before the
// first message is posted; the factory then runs under the context's hub
// mutex on whichever thread first asks for the hub.

#include "devicelayer/logic/LogicMdl.h"

class CAppContext;

// Installs in `ctx` the factory of the hub. Every packet the hub addresses to
// the user interface goes to `callback` with `user` (called on the hub's
// thread, with no lock of the hub held). `modules` builds the hub's modules (the
// hub's defaults when empty). `user` must outlive the hub; the context's
// destructor releases the hub first.
void InstallLogicBridge(CAppContext *ctx, UiMessageCallback callback, void *user,
                        const CLogicMdl::ModuleFactory &modules = {});

// The hub held by `ctx`, created on first use; null when there is none (no
// bridge installed, or released).
CLogicMdl *GetLogicHub(CAppContext *ctx);
