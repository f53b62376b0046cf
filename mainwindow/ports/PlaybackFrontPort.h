#pragma once
// What the playback command front tells the playback window: the state of a
// download task in the download queue, and a pane whose buttons go back to
// the idle look. The playback window implements it and registers itself
// with CPlaybackHandle::SetReceiver.
//
// Threads: called on the GUI thread (the front runs there); implementations
// only emit signals.

#include <QString>

class IPlaybackFrontReceiver
{
public:
    virtual ~IPlaybackFrontReceiver() = default;
    // state: 0 waiting, 1 running, 4 failed.
    virtual void EmitFlushDownLoadStatus(unsigned long taskId, int state, const QString &text) = 0;
    // window 0-8; other numbers are ignored.
    virtual void EmitResetWndBtnStatus(int window) = 0;
};
