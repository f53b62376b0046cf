#pragma once
// Shared set-up of the live-video tests: the SDK stand-ins of the SDK folder
// beside the executables (build/bin/SDK) loaded through the real catalogue by
// CSDKManager::Instance(), their test controls, the decode channel pool, the
// simulated devices of tests/data/devicelayer/live/SimDevices.ini in the data
// center, video panes, and reading the stand-ins' test picture back out of a
// pane.

#include "core/datacenter/DataCenter.h"
#include "core/util/FixedText.h"
#include "devicelayer/logic/ProcessBase.h"
#include "devicelayer/logic/UiLogTestUtil.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/media/NewPlayer.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"
#include "devicelayer/sessions/PlaybackStore.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "platform/standins/playsdk_sim/PlaySimControl.h"
#include "platform/standins/playsdk_sim/SimTestPicture.h"
#include "platform/standins/videopane/VideoPane.h"
#include "support/StandinLibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QThread>

#include <functional>

namespace livetest {

// The simulated devices of the fixture device file.
struct SimDeviceSpec {
    const char *key;       // section key, also the tag in its stream packets
    int vendor;
    const char *address;
    int port;
    const char *password;
    int channels;
};

inline const QList<SimDeviceSpec> &FixtureDevices()
{
    static const QList<SimDeviceSpec> devices = {
        {"CAMA", 0, "127.0.0.11", 37777, "cama1234", 16},
        {"CAMB", 0, "127.0.0.12", 37777, "camb1234", 16},
        {"NVRA", 3, "127.0.0.13", 8000, "nvra1234", 16},
        {"NVRB", 3, "127.0.0.14", 8000, "nvrb1234", 16},
    };
    return devices;
}

inline QString FixtureDeviceFile()
{
    return QStringLiteral(OVX_TEST_DATA_DIR "/devicelayer/live/SimDevices.ini");
}

// Test controls of one network SDK stand-in copy.
struct SimNet : StandinLibrary {
    PFN_SimNet_Reset reset = nullptr;
    PFN_SimNet_BreakStream breakStream = nullptr;
    PFN_SimNet_FailNextCall failNext = nullptr;
    PFN_SimNet_GetCounter counter = nullptr;
    PFN_SimNet_DropConnection drop = nullptr;
    PFN_SimNet_HoldStreamStart holdStart = nullptr;
    PFN_SimNet_HoldStreamStop holdStop = nullptr;
    PFN_SimNet_SetLatency setLatency = nullptr;
    PFN_SimNet_SetNextHandle setNextHandle = nullptr;
    PFN_SimNet_LastStreamHandle lastStreamHandle = nullptr;

    bool Load(const QString &path)
    {
        return Open(path) && Resolve(&reset, "SimNet_Reset") && Resolve(&breakStream, "SimNet_BreakStream")
               && Resolve(&failNext, "SimNet_FailNextCall") && Resolve(&counter, "SimNet_GetCounter")
               && Resolve(&drop, "SimNet_DropConnection") && Resolve(&holdStart, "SimNet_HoldStreamStart")
               && Resolve(&holdStop, "SimNet_HoldStreamStop") && Resolve(&setLatency, "SimNet_SetLatency")
               && Resolve(&setNextHandle, "SimNet_SetNextHandle")
               && Resolve(&lastStreamHandle, "SimNet_LastStreamHandle");
    }
};

// Test controls of one player SDK stand-in copy.
struct SimPlay : StandinLibrary {
    PFN_PlaySim_GetPortState portState = nullptr;
    PFN_PlaySim_RaiseDecodeError raiseError = nullptr;

    bool Load(const QString &path)
    {
        return Open(path) && Resolve(&portState, "PlaySim_GetPortState")
               && Resolve(&raiseError, "PlaySim_RaiseDecodeError");
    }

    PLAYSIM_PORT_STATE Port(int port) const
    {
        PLAYSIM_PORT_STATE state = {};
        portState(port, &state);
        return state;
    }
};

// Everything the tests reach of the stand-ins.
struct StandIns {
    SimNet net0;
    SimNet net3;
    SimPlay play0;
    SimPlay play3;

    // Loads every catalogued SDK, creates the 80 decode channels and the
    // renderer front (on the calling thread, the GUI thread), and points the
    // network stand-ins of vendors 0 and 3 at the fixture devices.
    bool SetUp()
    {
        CDataCenter::GetInstance();  // the SDK wrappers read the relay settings
        CSDKManager *manager = CSDKManager::Instance();
        manager->LoadAll();
        if (!manager->GetNetSDK(0) || !manager->GetNetSDK(3) || !manager->GetPlaySDK(0) || !manager->GetPlaySDK(3))
            return false;
        const QString dir = manager->SdkDir() + QLatin1Char('/');
        if (!net0.Load(dir + QString::fromUtf8(manager->NetCatalogue()[0].path))
            || !net3.Load(dir + QString::fromUtf8(manager->NetCatalogue()[3].path))
            || !play0.Load(dir + QString::fromUtf8(manager->PlayCatalogue()[0].path))
            || !play3.Load(dir + QString::fromUtf8(manager->PlayCatalogue()[3].path)))
            return false;
        NewPlayer::Instance();
        if (!CDecodeChannelPool::Instance()->CreateChannels(CDecodeChannelPool::MAX_CHANNEL_COUNT))
            return false;
        return ResetDevices();
    }

    bool ResetDevices()
    {
        const QByteArray file = FixtureDeviceFile().toUtf8();
        return net0.reset(file.constData()) == 0 && net3.reset(file.constData()) == 0;
    }

    SimNet &Net(int vendor) { return vendor == 3 ? net3 : net0; }
    SimPlay &Play(int vendor) { return vendor == 3 ? play3 : play0; }
};

// Stores a fixture device in the data center under `id`.
inline bool StoreDevice(int id, const SimDeviceSpec &spec, const char *name)
{
    DEVICE_INFO d;
    d.nID = id;
    CopyFixedText(d.szDevName, name);
    CopyFixedText(d.szAddress, spec.address);
    d.nPort = spec.port;
    CopyFixedText(d.szUserName, "admin");
    CopyFixedText(d.szPassword, spec.password);
    d.nDevFac = spec.vendor;
    d.nTotalChannel = spec.channels;
    return CDataCenter::GetInstance()->StoreDevice(d);
}

// Logs a stored device in straight through its SDK and marks it logged in,
// as the log-in module does.
inline bool LogInDirect(int id)
{
    const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(id);
    if (!d)
        return false;
    CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(d->nDevFac);
    DEVICE_LOGIN_PARAM param = {};
    const int handle = sdk ? sdk->LoginDevice(d->szAddress, d->nPort, d->szUserName, d->szPassword, &param, 0) : 0;
    CDataCenter::GetInstance()->SetDeviceLoginHandle(id, handle);
    if (handle == 0)
        return false;
    CDataCenter::GetInstance()->SetDeviceState(id, DEVICE_STATE_LOGGED_IN);
    return true;
}

inline void LogOutDirect(int id)
{
    const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(id);
    if (!d)
        return;
    if (CNetSDK *sdk = CSDKManager::Instance()->GetNetSDK(d->nDevFac))
        if (d->lLoginHandle)
            sdk->Logout(d->lLoginHandle);
    CDataCenter::GetInstance()->SetDeviceLoginHandle(id, 0);
    CDataCenter::GetInstance()->SetDeviceState(id, DEVICE_STATE_NOT_LOGGED_IN);
}

// The test picture shown in a pane (24-bit, read from its green bytes).
inline bool ReadPane(CVideoPane *pane, SIM_TEST_PICTURE_INFO *info)
{
    const QImage image = pane->FrameImage();
    if (image.isNull() || image.depth() != 24)
        return false;
    return simpic::SimTestPictureReadPlane(image.constBits() + 1, 3, image.bytesPerLine(), image.width(),
                                           image.height(), info);
}

// Waits (processing events) until the pane shows the test picture of the
// tag and channel with a frame number above `after`; the number seen is
// written to *frame.
inline bool WaitForPicture(CVideoPane *pane, const char *tag, int channel, unsigned after, unsigned *frame,
                           int timeoutMs = 20000)
{
    QDeadlineTimer bound(timeoutMs);
    while (!bound.hasExpired()) {
        SIM_TEST_PICTURE_INFO info = {};
        if (ReadPane(pane, &info) && simpic::SimTestPictureIs(info, tag, channel) && info.frameNumber > after) {
            if (frame)
                *frame = info.frameNumber;
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return false;
}

// Processes events until the condition holds or the time is up.
// A record search of one whole day of a device's channel, at most maxCount
// files a portion.
inline RECORD_QUERY DayQuery(unsigned queryId, int device, int channel, const QDateTime &day,
                             int maxCount = RECORD_QUERY_LIMIT)
{
    RECORD_QUERY q{};
    q.nQueryId = int(queryId);
    q.nDeviceId = device;
    q.nChannel = channel;
    q.tmStart = uint32_t(day.toSecsSinceEpoch());
    q.tmEnd = uint32_t(day.addDays(1).toSecsSinceEpoch());
    q.nMaxCount = maxCount;
    return q;
}

inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QDeadlineTimer bound(timeoutMs);
    while (!condition()) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}


// The stand-in's test picture in a pane of the real client (two rows of grey
// blocks: the frame number, then channel and tag), read at the middle of each
// block. The client's surface renderer scales the stream's picture of
// `source` pixels to the pane; ReadScaledImage reads one picture the pane
// showed.
inline bool ReadScaledImage(const QImage &shown, const QSize &source, SIM_TEST_PICTURE_INFO *info)
{
    const QImage image = shown.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || source.isEmpty())
        return false;
    const double fx = double(image.width()) / source.width();
    const double fy = double(image.height()) / source.height();
    quint32 words[2] = {0, 0};
    for (int row = 0; row < 2; ++row) {
        for (int bit = 0; bit < int(SIM_BLOCK_BITS); ++bit) {
            const int x = int((bit * int(SIM_BLOCK) + SIM_BLOCK / 2.0) * fx);
            const int y = int((row * int(SIM_BLOCK) + SIM_BLOCK / 2.0) * fy);
            if (x >= image.width() || y >= image.height())
                return false;
            const int grey = qGreen(image.pixel(x, y));
            if (grey >= 160)
                words[row] |= 1u << (31 - bit);
            else if (grey > 96)
                return false;
        }
    }
    info->frameNumber = words[0];
    info->channel = int(words[1] >> 24);
    info->tagHash24 = words[1] & 0xFFFFFFu;
    return true;
}

inline bool ReadScaledPane(CVideoPane *pane, const QSize &source, SIM_TEST_PICTURE_INFO *info)
{
    return ReadScaledImage(pane->FrameImage(), source, info);
}

// Waits for a picture of the device's channel with a frame number above
// `after` (and below `before`) in a pane of the real client. The recorders'
// streams are 704x576 (main) and 352x288 (sub).
inline bool WaitForScaledPicture(CVideoPane *pane, const char *tag, int channel, unsigned after, unsigned *frame,
                                 int timeoutMs = 20000, unsigned before = 0xFFFFFFFFu)
{
    return WaitUntil([&] {
        for (const QSize source : {QSize(704, 576), QSize(352, 288)}) {
            SIM_TEST_PICTURE_INFO info = {};
            if (ReadScaledPane(pane, source, &info) && simpic::SimTestPictureIs(info, tag, channel)
                && info.frameNumber > after && info.frameNumber < before) {
                *frame = info.frameNumber;
                return true;
            }
        }
        return false;
    }, timeoutMs);
}

// The same waits on a pane as the client's grid hands it out (CVideoWnd's
// GetHWND gives the surface as a plain widget).
inline bool WaitForPicture(QWidget *surface, const char *tag, int channel, unsigned after, unsigned *frame,
                           int timeoutMs = 20000)
{
    return WaitForPicture(qobject_cast<CVideoPane *>(surface), tag, channel, after, frame, timeoutMs);
}

inline bool WaitForScaledPicture(QWidget *surface, const char *tag, int channel, unsigned after, unsigned *frame,
                                 int timeoutMs = 20000, unsigned before = 0xFFFFFFFFu)
{
    return WaitForScaledPicture(qobject_cast<CVideoPane *>(surface), tag, channel, after, frame, timeoutMs, before);
}


} // namespace livetest
