#pragma once
// CConfigureHandle: the configuration command front. Its requests (channel
// names, the digital-channel tour and screen division of video decoders, the
// alarm link to a TV-wall decoder, alarm outputs, network settings and the
// raw configuration blocks of the remote-configuration host) go out as
// PROCESS_MSG requests through the main window; the dispatcher hands their
// replies to HandleResponse, which turns them into Qt signals.
//
// Buffers of a caller (the tour blocks of 267 and 268) are lent through the
// loan table under the request's sequence number, never by address; the
// front withdraws the loan when the reply comes (the module has written the
// block by then), and the caller may withdraw it itself when it stops
// waiting (CBlockLoanTable::Withdraw with the returned number).
//
// Created once on the GUI thread at start-up (Create) and registered with
// the main window's road; Instance() is null before and after.
//
// Threads: requests from the GUI thread, the message thread
// (OnDeviceLogined) and the remote-configuration host's callbacks;
// HandleResponse on the message thread. The signals reach their receivers on
// the GUI thread through queued connections. No lock of its own.

#include "core/appcontext/ProcessMsg.h"
#include "mainwindow/ports/ConfigureFrontPort.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QObject>

#include <cstddef>
#include <functional>

class CAppContext;
class CDataCenter;
class CMainWidget;
struct LOGININFO;

struct CONFIGURE_FRONT_SERVICES {
    CAppContext *context = nullptr;     // for lending blocks; required
    CMainWidget *mainWidget = nullptr;  // wrappers and posting
    CDataCenter *dataCenter = nullptr;  // null: the process-wide one
    // Sends one message; empty: mainWidget->PostMessage.
    std::function<int(PROCESS_MSG &)> poster;
};

class CConfigureHandle : public QObject, public IConfigureFront
{
    Q_OBJECT
public:
    static CConfigureHandle *Instance();
    static CConfigureHandle *Create(const CONFIGURE_FRONT_SERVICES &services);
    static void Release();

    explicit CConfigureHandle(const CONFIGURE_FRONT_SERVICES &services, QObject *parent = nullptr);
    ~CConfigureHandle() override;

    // The requests; each returns the request's sequence number (0 when it
    // could not be sent).
    // The host's configuration block is lent under the returned number; the
    // host withdraws it when its reply comes or its wait ends.
    unsigned GetRemoteConfig(long device, int configChannel, int configCommand, int extra, void *block,
                             std::size_t length);
    unsigned SetRemoteConfig(long device, int configChannel, int configCommand, int extra, void *block,
                             std::size_t length);
    unsigned GetChannelNames(long device);
    unsigned SetChannelNames(long device, const ZR_CHANNELNAME_CFG &names);
    // The tour block (`length` bytes at `block`) is lent under the returned
    // number until the reply (or the caller's own Withdraw).
    unsigned GetDigitalChannelTour(long device, int decoderChannel, void *block, std::size_t length);
    unsigned SetDigitalChannelTour(long device, int decoderChannel, void *block, std::size_t length);
    unsigned SetDecoderLink(long sourceDevice, int sourceChannel, long decoder, int decoderChannel);
    unsigned GetScreenDivision(long decoder);
    unsigned SetScreenDivision(long decoder, int single, int channel);
    unsigned SetAlarmOutput(long device, int output, int value, bool on);
    unsigned SetDeviceNetwork(const ZR_NET_CONFIGURE &settings, const LOGININFO &login);
    unsigned SetNetworkOverLan(const ZR_CONFIG_NET_COMMON &block, const LOGININFO &login);
    void LoginDevice(long device);
    // Asks the device's screen division, then emits sig_deviceLogined.
    void OnDeviceLogined(long device);

    void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;

signals:
    void sig_deviceLogined(long lDevID);
    void updateCfgInfo();
    // Replies to 267 and 268, with the answering decoder and its channel.
    void updateDigiChTourCfg(bool ok, long decoder, int channel);
    void digiChTourSeted(bool ok, long decoder, int channel);
    // Reply to 269: whether the decoder took the link.
    void linkWallResponse(bool ok);
    void refreshDecodeScreenDiv(ulong decoder);
    // Reply to 271: whether the decoder took the division (1 or 4 screens),
    // which is then stored as the decoder's division.
    void screenDivisionSet(bool ok, ulong decoder, int screens);
    void sig_RefreshChannelName(long lDevID);
    void sig_GetChannelNameResult(long lDevid, int nResult);
    void sig_SetChannelResult(long lDevID, int nResult);

private:
    unsigned Post(PROCESS_MSG &msg);
    unsigned PostLending(PROCESS_MSG &msg, void *block, std::size_t length);
    // A remote-configuration request (`command`: 262 or 263) lending `block`.
    unsigned PostRemoteConfig(int command, long device, int configChannel, int configCommand, int extra,
                              void *block, std::size_t length);
    // A digital-channel tour request (`command`: 267 or 268) lending `block`.
    unsigned PostDigitalChannelTour(int command, long device, int decoderChannel, void *block, std::size_t length);
    CDataCenter *DataCenter() const;

    const CONFIGURE_FRONT_SERVICES m_services;
};
