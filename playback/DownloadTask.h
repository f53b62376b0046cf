#pragma once
// DOWNLOAD_TASK_INFO: one task of the download queue, made by the search
// result list and owned by the queue once handed over.

#include "platform/sdkabi/NetSdkTypes.h"

#include <cstdint>
#include <vector>

enum DOWNLOAD_STATE : int {
    DOWNLOAD_WAITING = 0,
    DOWNLOAD_RUNNING = 1,
    DOWNLOAD_STOPPED = 2,
    DOWNLOAD_DONE = 3,
    DOWNLOAD_FAILED = 4,
};

struct DOWNLOAD_TASK_INFO {
    uint8_t byFile = 0;                   // 1: a task of one file
    int nDeviceId = 0;
    int nChannel = 0;                     // 0-based
    int nTaskType = 0;                    // 2: download by file
    int nTransferId = 0;                  // the playback front's id of the running transfer, 0 none
    std::vector<RECORD_FILE_INFO> files;  // the file to download (the queue uses the first)
    int nState = DOWNLOAD_WAITING;
};
