#pragma once
// The live-video front's storage-index port over the index of local
// recordings and pictures (core/storageindex). Made by the main window on the
// GUI thread when the device services run, handed to the front, withdrawn
// from it before the index is destroyed.
//
// Threads: the calls come from the message thread and the thread that starts
// recordings; the index serialises them itself.

#include "mainwindow/ports/LiveFrontPorts.h"

class CStorageIndexDB;

class CStorageIndexAdapter : public IStorageIndexPort
{
public:
    explicit CStorageIndexAdapter(CStorageIndexDB *index) : m_index(index) {}

    bool AddFile(const RECORD_FILE_INFO &file) override;
    // A low-space request to the clean-up worker; returns at once.
    quint64 StartRecordCleanup() override;
    QMetaObject::Connection ConnectCleanupEnded(QObject *context, std::function<void(quint64)> ended) override;

private:
    CStorageIndexDB *m_index;
};
