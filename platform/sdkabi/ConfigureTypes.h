#pragma once
// The boundary of the remote-configuration library (libConfigure.so): its six
// exports, looked up by name after dlopen, and the two callbacks through
// which it reads and writes a device's configuration. Header only and free of
// Qt; the host and the stand-in library both include it.
//
// Threads: every export and every callback runs on the GUI thread. The
// library calls at most one callback at a time (never while another waits)
// and none after Configure_UnInit.

#include <cstddef>
#include <cstdint>

class QRect;
class QWidget;

// Configuration commands the library asks for.
enum CONFIGURE_COMMAND : int32_t {
    // The device's capability block, answered by the host itself: a
    // DEVICE_LOGIN_PARAM (36 bytes, NetSdkTypes.h) with offsets 20-31 and
    // 34-35 zero. Asked first on every refresh.
    CONFIGURE_CMD_DEVICE_CAPS = 0,
    // The channel names (ZR_CHANNELNAME_CFG, channel -1), read and written
    // through the device's network SDK (configuration command 1).
    CONFIGURE_CMD_CHANNEL_NAME = 1,
};
constexpr int32_t kConfigureCapsSize = 36;

// Reads configuration `command` of `channel` into `buffer` (`bufferSize`
// bytes, the last argument). `input` is the address of an input block for
// commands that take one (0 for the two above); it is pointer-wide. Answers 0
// on success, -1 on failure; 0 with a null context.
typedef int (*PFN_CONFIGURE_GET)(int command, int channel, intptr_t input, void *buffer, void *context,
                                 int bufferSize);
// Writes configuration `command` of `channel` from the block at `block`
// (pointer-wide) of `blockSize` bytes. Answers 0 on success, -1 on failure;
// 0 with a null context.
typedef int (*PFN_CONFIGURE_SET)(int command, int channel, intptr_t block, void *context, int blockSize);

// The exports (C linkage), each answering true on success.
// Configure_Language(path of the language file, UTF-8): texts of its pages.
typedef bool (*PFN_Configure_Language)(const char *languageFile);
// Configure_Init(parent): creates the library's page as a child of parent.
typedef bool (*PFN_Configure_Init)(QWidget *parent);
// Configure_SetCallbackFunc(get, set, context): the callbacks and the value
// handed back to them as their context.
typedef bool (*PFN_Configure_SetCallbackFunc)(PFN_CONFIGURE_GET get, PFN_CONFIGURE_SET set, uintptr_t context);
// Configure_MoveWindow(geometry in the parent, show): places the page.
typedef bool (*PFN_Configure_MoveWindow)(const QRect *geometry, bool show);
// Configure_Refresh(): reads the device's configuration again (command 0
// first).
typedef bool (*PFN_Configure_Refresh)();
// Configure_UnInit(): destroys the page and forgets the callbacks.
typedef bool (*PFN_Configure_UnInit)();
