/*
 * Forwards each storage-index call to the index it was built with; with no index, adding a file
 * fails, clean-up returns 0 and no connection is made.
 */
#include "mainwindow/fronts/StorageIndexAdapter.h"

#include "core/storageindex/StorageIndexDB.h"

bool CStorageIndexAdapter::AddFile(const RECORD_FILE_INFO &file)
{
    return m_index && m_index->AddFile(file);
}

quint64 CStorageIndexAdapter::StartRecordCleanup()
{
    return m_index ? m_index->StartCleanup(false, false) : 0;
}

QMetaObject::Connection CStorageIndexAdapter::ConnectCleanupEnded(QObject *context,
                                                                  std::function<void(quint64)> ended)
{
    if (!m_index || !context)
        return QMetaObject::Connection();
    // Queued, so ended runs on context's thread, and Qt drops the link when context is destroyed.
    return QObject::connect(m_index->CleanupSignals(), &CCleanupSignals::sig_cleanupEnded, context, std::move(ended),
                            Qt::QueuedConnection);
}
