/*
 * Holds the play state of one video window: device, channel, stream, task, playback times and a
 * lazily allocated time-bar buffer. Reset returns the record to its idle values and frees the
 * buffer. The constructor also uses Reset. CopyPlayState moves only the play state between
 * records; the window's own surface, handle and number stay put. The device name is taken from a
 * copy made by the data center, not from shared data.
 */
#include "core/appcontext/PlayWndInfo.h"

#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstring>
#include <QLoggingCategory>

// The category's default level is info, so Reset's qCDebug lines stay silent unless logging rules
// enable debug output.
Q_LOGGING_CATEGORY(lcPlayWndInfo, "ovx.context.window", QtInfoMsg)

CPlayWndInfo::CPlayWndInfo(int wndNo)
    : nwndNo(wndNo)
{
    Reset();
}

CPlayWndInfo::~CPlayWndInfo()
{
    delete[] pTimeBar;
}

void CPlayWndInfo::SetOwner(QWidget *surface, quintptr handle)
{
    pSurface = surface;
    hWnd = handle;
}

bool CPlayWndInfo::GetDeviceName(QString &out) const
{
    // The texts are read from a copy taken under the data center's lock.
    DEVICE_INFO device;
    // When the data center has no device under nDeviceId, the method returns false and out keeps
    // its old value.
    if (!CDataCenter::GetInstance()->CopyDevice(nDeviceId, &device))
        return false;
    const QString name = FixedTextToString(device.szDevName);
    // A device with an empty name is shown by its address instead.
    if (name.isEmpty()) {
        out = FixedTextToString(device.szAddress);
    } else {
        const QByteArray utf8 = name.toUtf8();
        // The name goes through translate under the "CPlayWndInfo" context. A name with no
        // translation entry comes back unchanged.
        out = QCoreApplication::translate("CPlayWndInfo", utf8.constData());
    }
    return true;
}

void CPlayWndInfo::CopyPlayState(const CPlayWndInfo &other)
{
    // The surface, handle, window number, partner link, time bar, seek state and several transient
    // flags are not copied. The target keeps its own values for these.
    if (&other == this)
        return;
    nPlayStatus = other.nPlayStatus;
    nState = other.nState;
    nOpenPurpose = other.nOpenPurpose;
    nStreamType = other.nStreamType;
    bReconnect = other.bReconnect;
    nDeviceId = other.nDeviceId;
    nChannel = other.nChannel;
    nSpeed = other.nSpeed;
    nTaskId = other.nTaskId;
    bTimePlayback = other.bTimePlayback;
    bRecording = other.bRecording;
    bAnalog = other.bAnalog;
    bAudioOpened = other.bAudioOpened;
    tStart = other.tStart;
    nStayTime = other.nStayTime;
    strTitle = other.strTitle;
    taskType = other.taskType;
    fileIsLocal = other.fileIsLocal;
    fileSize = other.fileSize;
    position = other.position;
    beginTime = other.beginTime;
    endTime = other.endTime;
}

bool CPlayWndInfo::IsSameStream(const CPlayWndInfo &other) const
{
    return nStreamType == other.nStreamType && nDeviceId == other.nDeviceId && nChannel == other.nChannel;
}

bool CPlayWndInfo::IsShowing(int deviceId, int channel) const
{
    // Unlike IsSameStream, this ignores the stream type.
    return nDeviceId == deviceId && nChannel == channel;
}

void CPlayWndInfo::SaveFrame(const void *source)
{
    if (!source)
        return;
    // The buffer is allocated on the first save and reused until Reset or the destructor. The
    // source must hold TIME_BAR_BYTES bytes.
    if (!pTimeBar)
        pTimeBar = new std::uint32_t[TIME_BAR_PIXELS];
    std::memcpy(pTimeBar, source, TIME_BAR_BYTES);
}

void CPlayWndInfo::Reset()
{
    qCDebug(lcPlayWndInfo) << "Reset pwndInfo- nwndNo" << nwndNo << "Dev:" << nDeviceId << "nChannel" << nChannel;
    nPlayStatus = 0;
    nState = 0;
    nOpenPurpose = 0;
    nStreamType = 0;
    bReconnect = false;
    nDeviceId = 0;
    nChannel = 0;
    nSpeed = 1024;
    nTaskId = 0;
    tLastProgress = 0;
    bTimePlayback = false;
    bRecording = false;
    bSound = false;
    bAnalog = false;
    bAudioOpened = false;
    nFunction = -1;
    bWaitStart = false;
    tStart = 0;
    nStayTime = 0;
    pPartner = nullptr;
    bSecondary = false;
    nDecodeMode = 0;
    // The buffer is freed here, so the next SaveFrame allocates a fresh one.
    delete[] pTimeBar;
    pTimeBar = nullptr;
    strTitle.clear();
    taskType = 0;
    fileIsLocal = false;
    fileSize = 0;
    position = 0;
    beginTime = 0;
    endTime = 0;
    seekTime = 0;
    seeking = false;
    qCDebug(lcPlayWndInfo) << "Reset pwndInfo";
}
