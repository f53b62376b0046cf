#pragma once
// What the main window asks of the alarm notice bar it places in its status
// bar: to roll once its pages are built (the bar rolls while it has a notice
// to show, and rests while it has none). The bar widget also has
// the slots slot_InsertOneAlarmToTalbe(long) and
// slot_InsertOneOperatetoTalbe(long,QString) and the signal sig_mousePress(),
// which the window connects by name.
//
// Threads: GUI thread.

class IAlarmNoticeBarPort
{
public:
    virtual ~IAlarmNoticeBarPort() = default;
    virtual void StartRolling() = 0;
};
