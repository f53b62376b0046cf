#pragma once
// The data center's word that a channel's manual-recording flag was set or
// cleared (CDataCenter::SetChannelRecording), for a wait on the GUI thread
// that must end as soon as the last recording is reported closed.
//
// Threads: emitted on the thread that set the flag, after the record-flag
// lock is released; receivers on another thread get it queued.

#include <QObject>

class CRecordingSignals : public QObject
{
    Q_OBJECT
signals:
    void sig_recordingChanged();
};
