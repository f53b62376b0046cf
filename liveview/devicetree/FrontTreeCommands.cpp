/*
 * Forwards each tree command to the live-video front, the configuration front, the main window or
 * the player library. Each front is looked up through Instance() at call time, so a command issued
 * while its front is absent does nothing. The two main-window actions go through std::function
 * members that the wiring fills in, and an empty one is also a no-op.
 */
#include "liveview/devicetree/FrontTreeCommands.h"

#include "core/appcontext/ProcessMsg.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "mainwindow/fronts/RealPlayHandle.h"

void CFrontTreeCommands::OpenVideo(int device, int channel, int streamType, int window, int windowKind)
{
    if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        front->OpenVideo(device, channel, streamType, window, windowKind);
}

void CFrontTreeCommands::CloseChannelVideos(int device, int channel)
{
    if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        front->CloseChannelVideos(device, channel);
}

void CFrontTreeCommands::LoginDevice(int device)
{
    if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        front->LoginDevice(device);
}

void CFrontTreeCommands::StartTalk(int device, int mode)
{
    if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        front->StartTalk(device, mode);
}

void CFrontTreeCommands::StopTalk(int device)
{
    if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        front->StopTalk(device);
}

// The :: qualifier makes the body call the free player-library function of the same name instead
// of recursing into this override.
void CFrontTreeCommands::StopAllPlayerSound()
{
    ::StopAllPlayerSound();
}

void CFrontTreeCommands::GetChannelNames(int device)
{
    if (CConfigureHandle *front = CConfigureHandle::Instance())
        front->GetChannelNames(device);
}

void CFrontTreeCommands::SetAlarmOutput(int device, int output, int count, int on)
{
    // The int flag becomes a bool, so any non-zero value switches the output on.
    if (CConfigureHandle *front = CConfigureHandle::Instance())
        front->SetAlarmOutput(device, output, count, on != 0);
}

void CFrontTreeCommands::ShowRemoteConfigure(const DEVICE_INFO &device)
{
    if (showRemoteConfigure)
        showRemoteConfigure(device);
}

void CFrontTreeCommands::SetActiveWnd(int window)
{
    if (setActiveWnd)
        setActiveWnd(window);
}

void CFrontTreeCommands::PostMessage(const PROCESS_MSG &message)
{
    PROCESS_MSG copy = message;
    if (CMainWidget *main = CMainWidget::Instance())
        main->PostMessage(copy);
}
