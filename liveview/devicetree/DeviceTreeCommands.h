#pragma once
// IDeviceTreeCommands: what the live device tree asks of the command fronts
// when the operator double-clicks a row or picks a menu entry. The wiring
// installs an implementation over the live-video front, the configuration
// front and the main window; the tree holds no front itself.
//
// Threads: every call runs on the GUI thread; implementations post their
// messages to the message thread and return at once.

struct DEVICE_INFO;
struct PROCESS_MSG;

class IDeviceTreeCommands
{
public:
    virtual ~IDeviceTreeCommands() = default;
    // Live-video front.
    virtual void OpenVideo(int device, int channel, int streamType, int window, int windowKind) = 0;
    virtual void CloseChannelVideos(int device, int channel) = 0;
    virtual void LoginDevice(int device) = 0;
    virtual void StartTalk(int device, int mode) = 0;
    virtual void StopTalk(int device) = 0;
    // Stops the sound of every player library.
    virtual void StopAllPlayerSound() = 0;
    // Configuration front.
    virtual void GetChannelNames(int device) = 0;
    virtual void SetAlarmOutput(int device, int output, int count, int on) = 0;
    // Main window.
    virtual void ShowRemoteConfigure(const DEVICE_INFO &device) = 0;
    virtual void SetActiveWnd(int window) = 0;
    virtual void PostMessage(const PROCESS_MSG &message) = 0;
};
