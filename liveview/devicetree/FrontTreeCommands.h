#pragma once
// CFrontTreeCommands: the live device tree's commands carried out by the
// command fronts (CRealPlayHandle, CConfigureHandle) and the main window.
// A front that is not registered makes its commands no-ops.
//
// Threads: GUI thread only, like the tree.

#include "liveview/devicetree/DeviceTreeCommands.h"

#include <functional>

class CFrontTreeCommands : public IDeviceTreeCommands
{
public:
    // Makes a pane the active live window (the main window's SetActiveWnd).
    std::function<void(int)> setActiveWnd;
    // Opens the remote configuration of a device; empty: nothing happens.
    std::function<void(const DEVICE_INFO &)> showRemoteConfigure;

    void OpenVideo(int device, int channel, int streamType, int window, int windowKind) override;
    void CloseChannelVideos(int device, int channel) override;
    void LoginDevice(int device) override;
    void StartTalk(int device, int mode) override;
    void StopTalk(int device) override;
    void StopAllPlayerSound() override;
    void GetChannelNames(int device) override;
    void SetAlarmOutput(int device, int output, int count, int on) override;
    void ShowRemoteConfigure(const DEVICE_INFO &device) override;
    void SetActiveWnd(int window) override;
    void PostMessage(const PROCESS_MSG &message) override;
};
