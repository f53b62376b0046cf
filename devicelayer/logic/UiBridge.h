#pragma once
// The bridge between the user interface and the logic hub:
// - InstallLogicBridge gives the application context the factory that creates
//   the hub (a CLogicMdl, with its five modules started) on first use and
//   registers OnLogicMdlMessage on it before any message can reach it;
// - OnLogicMdlMessage is the UI callback: every packet the hub addresses to the
//   user interface is copied into the context's event store, where the main
//   window's message thread takes it;
// - PostUiMessage sends a message from the user interface: a request gets the
//   next UI sequence number and a pending copy, then the message goes to the
//   hub.
//
// Threads: PostUiMessage may be called from any thread (the GUI thread, the
// message thread). OnLogicMdlMessage runs on the hub's thread.
// Locks: the hub calls OnLogicMdlMessage with its UI callback mutex held; the
// callback takes only the context's event-store mutex (a leaf) and never calls
// back into the hub, and the thread that takes events holds no other lock, so
// neither side waits for the other. PostUiMessage takes the context's pending
// mutex, then (after releasing it) the hub holder's mutex and the hub's inbox
// mutex.

#include "devicelayer/logic/LogicMdl.h"

class CAppContext;

// Installs in `ctx` the factory of the hub. `modules` builds the hub's modules
// (the hub's defaults when empty). The hub posts into `ctx`, which must
// outlive it; the context's destructor releases the hub first.
void InstallLogicBridge(CAppContext *ctx, const CLogicMdl::ModuleFactory &modules = {});

// The hub held by `ctx`, created on first use; null when there is none (no
// bridge installed, or released).
CLogicMdl *GetLogicHub(CAppContext *ctx);

// UI callback: `user` is the CAppContext whose event store receives a copy of
// the packet's message (the module ids are not kept). Nothing is stored when
// `user` is null. Returns 0.
int OnLogicMdlMessage(PROCESS_PACKET *packet, void *user);

// Sends a message from the user interface. For a request (nKind 0) the
// context first stamps the next sequence number into msg.nSeq and keeps a
// pending copy; then the message is handed to the hub. When there is no hub
// (released at shut-down) the message is dropped and the pending copy of a
// request is taken back. Returns 0.
int PostUiMessage(CAppContext *ctx, PROCESS_MSG &msg);
