#include "mainwindow/fronts/StorageIndexAdapter.h"

#include "core/storageindex/StorageIndexDB.h"

bool CStorageIndexAdapter::AddFile(const RECORD_FILE_INFO &file)
{
    return m_index && m_index->AddFile(file);
}

void CStorageIndexAdapter::StartRecordCleanup()
{
    if (m_index)
        m_index->StartCleanup(false, false);
}

bool CStorageIndexAdapter::IsCleanupRunning() const
{
    return m_index && m_index->IsCleanupRunning();
}
