/*
 * Forwards each CNetSDK method to the export of the same name in the loaded network library,
 * through CallExport with a failure value per method: 0 for calls that give a handle or status,
 * false for the bool ones. Int results of handle-giving and status calls pass through Traced,
 * which logs them and returns them unchanged. The constructor is the only code with an order: it
 * initialises the library for its vendor id before handing over the relay server settings.
 */
#include "devicelayer/sdk/NetSDK.h"

#include "core/datacenter/SystemConfig.h"

#include <QDebug>
#include <QLoggingCategory>

// The default threshold is QtInfoMsg, so the qCDebug lines in Traced print nothing unless debug
// output for ovx.sdk.net is switched on by a logging rule.
Q_LOGGING_CATEGORY(lcNetSdk, "ovx.sdk.net", QtInfoMsg)

namespace {

// Results of handle-returning and status calls are traced for field support.
int Traced(int result)
{
    // The value goes to the log and back to the caller untouched, so wrapping a call in Traced
    // never changes what it returns.
    qCDebug(lcNetSdk, "--------%d", result);
    return result;
}

} // namespace

// #name gives the symbol text that is looked up and PFN_##name picks the matching function type,
// so one token keeps the name and the signature in step.
#define NET_CALL(name, failure, ...) \
    CallExport<PFN_##name>(m_module, #name, failure, __VA_ARGS__)
// A separate form for exports without arguments, because an empty __VA_ARGS__ in NET_CALL would
// leave a trailing comma.
#define NET_CALL0(name, failure) \
    CallExport<PFN_##name>(m_module, #name, failure)
// For void exports: there is no failure value, and no result reaches the caller.
#define NET_VOID_CALL(name, ...) \
    CallVoidExport<PFN_##name>(m_module, #name, __VA_ARGS__)

CNetSDK::CNetSDK(int fac, LibraryHandle module, const RELAY_CONFIG &relay)
    : m_module(module), m_fac(fac)
{
    // The result of InitSDK is not checked: m_initialised becomes true even when initialisation
    // fails or the export is missing, so it records only that construction ran.
    InitSDK(fac);
    m_initialised = true;
    // The UTF-8 copies live until the constructor ends, so the constData pointers stay valid for
    // the whole InitP2PServerAddress call.
    const QByteArray server = relay.strServer.toUtf8();
    const QByteArray user = relay.strUser.toUtf8();
    const QByteArray password = relay.strPassword.toUtf8();
    InitP2PServerAddress(server.constData(), relay.nPort, user.constData(), password.constData(),
                         relay.nType);
}

bool CNetSDK::InitSDK(int vendor)
{
    return NET_CALL(Wbor_InitSDK, false, vendor);
}

int CNetSDK::UnInitSDK()
{
    // The failure value 0 cannot be told apart from a library result of 0.
    return NET_CALL0(Wbor_UnInitSDK, 0);
}

int CNetSDK::LoginDevice(const char *address, int port, const char *user, const char *password,
                         DEVICE_LOGIN_PARAM *param, int loginMode)
{
    // Returns the login handle, 0 when the call cannot be made; param and loginMode go to the
    // library as given.
    return Traced(NET_CALL(Wbor_LoginDevice, 0, address, port, user, password, param, loginMode));
}

void CNetSDK::Logout(int loginHandle)
{
    NET_VOID_CALL(Wbor_Logout, loginHandle);
}

int CNetSDK::StartRealPlay(int loginHandle, int channel, int streamType, int reserved,
                           PFN_REALPLAY_DATA callback, void *user, int *error)
{
    // error is filled by the library, not by this wrapper; the returned live handle is 0 when the
    // export is missing.
    return Traced(NET_CALL(Wbor_StartRealPlay, 0, loginHandle, channel, streamType, reserved,
                           callback, user, error));
}

int CNetSDK::StopRealPlay(int liveHandle, int loginHandle, int channel)
{
    return Traced(NET_CALL(Wbor_StopRealPlay, 0, liveHandle, loginHandle, channel));
}

int CNetSDK::StartTalk(int loginHandle, TALK_AUDIO_FORMAT *format, PFN_TALK_AUDIO callback, void *user)
{
    return Traced(NET_CALL(Wbor_StartTalk, 0, loginHandle, format, callback, user));
}

bool CNetSDK::StopTalk(int talkHandle, int reserved)
{
    return NET_CALL(Wbor_StopTalk, false, talkHandle, reserved);
}

int CNetSDK::SendTalkData(int talkHandle, const uint8_t *data, int length)
{
    return Traced(NET_CALL(Wbor_SendTalkData, 0, talkHandle, data, length));
}

bool CNetSDK::GetDevConfig(int loginHandle, int command, int channel, void *input, void *output,
                           int timeoutMs, int extra, bool reserved)
{
    return NET_CALL(Wbor_GetDevConfig, false, loginHandle, command, channel, input, output,
                    timeoutMs, extra, reserved);
}

bool CNetSDK::SetDevConfig(int loginHandle, int command, int channel, void *block, int extra,
                           bool reserved)
{
    return NET_CALL(Wbor_SetDevConfig, false, loginHandle, command, channel, block, extra, reserved);
}

bool CNetSDK::MakeKeyFrame(int loginHandle, int channel, int streamType)
{
    return NET_CALL(Wbor_MakeKeyFrame, false, loginHandle, channel, streamType);
}

bool CNetSDK::SendPtzCtrl(int loginHandle, int channel, int command, PTZ_CONTROL_PARAM *param,
                          void *answer, int flag, bool reserved)
{
    return NET_CALL(Wbor_SendPtzCtrl, false, loginHandle, channel, command, param, answer, flag,
                    reserved);
}

int CNetSDK::QueryRecordFile(RECORD_QUERY *query, PFN_RECORD_QUERY callback, void *context)
{
    // The symbol looked up is Wbor_QueryRecrodFile, spelled as it stands, so a search for the
    // method's own name will not find it.
    return Traced(NET_CALL(Wbor_QueryRecrodFile, 0, query, callback, context));
}

int CNetSDK::PlaybackByRecordFile(int loginHandle, int channel, RECORD_FILE_INFO *file,
                                  PFN_PLAYBACK_POS posCallback, PFN_PLAYBACK_DATA dataCallback,
                                  void *user)
{
    return Traced(NET_CALL(Wbor_PlaybackByRecordFile, 0, loginHandle, channel, file, posCallback,
                           dataCallback, user));
}

int CNetSDK::DownLoadByRecordFile(int loginHandle, int channel, RECORD_FILE_INFO *file,
                                  char *localPath, PFN_PLAYBACK_POS posCallback, void *user)
{
    return Traced(NET_CALL(Wbor_DownLoadByRecordFile, 0, loginHandle, channel, file, localPath,
                           posCallback, user));
}

int CNetSDK::PlaybackByTime(int loginHandle, int channel, int startTime, int endTime,
                            PFN_PLAYBACK_POS posCallback, PFN_PLAYBACK_DATA dataCallback,
                            void *user, int window)
{
    return Traced(NET_CALL(Wbor_PlaybackByTime, 0, loginHandle, channel, startTime, endTime,
                           posCallback, dataCallback, user, window));
}

bool CNetSDK::PlaybackControl(int playHandle, int command, int value, int reserved1, int reserved2)
{
    return NET_CALL(Wbor_PlaybackControl, false, playHandle, command, value, reserved1, reserved2);
}

bool CNetSDK::PausePlayback(int playHandle, int reserved1, int reserved2, bool pause)
{
    return NET_CALL(Wbor_PausePlayback, false, playHandle, reserved1, reserved2, pause);
}

bool CNetSDK::StopPlayback(int playHandle, int reserved1, int reserved2)
{
    return NET_CALL(Wbor_StopPlayback, false, playHandle, reserved1, reserved2);
}

bool CNetSDK::StopDownLoad(int downloadHandle, int reserved1, int reserved2)
{
    return NET_CALL(Wbor_StopDownLoad, false, downloadHandle, reserved1, reserved2);
}

bool CNetSDK::SeekPlayBack(int playHandle, int time, int offset, int reserved1, int reserved2)
{
    return NET_CALL(Wbor_SeekPlayBack, false, playHandle, time, offset, reserved1, reserved2);
}

bool CNetSDK::SearchDevice(SEARCH_DEVICE_INFO *results, int *count, int timeoutMs)
{
    return NET_CALL(Wbor_SearchDevice, false, results, count, timeoutMs);
}

void CNetSDK::SetMessageCallback(int type, PFN_NETSDK_MESSAGE callback, void *user)
{
    NET_VOID_CALL(Wbor_SetMessageCallback, type, callback, user);
}

void CNetSDK::SynDeviceTime(int loginHandle)
{
    NET_VOID_CALL(Wbor_SynDeviceTime, loginHandle);
}

bool CNetSDK::IoControl(int loginHandle, int ioType, void *block, int length)
{
    return NET_CALL(Wbor_IoControl, false, loginHandle, ioType, block, length);
}

bool CNetSDK::InitP2PServerAddress(const char *server, int port, const char *user,
                                   const char *password, int type)
{
    // This export and the three below use the WBOR_ prefix, not Wbor_; the symbol text must match
    // the library's letters exactly.
    return NET_CALL(WBOR_InitP2PServerAddress, false, server, port, user, password, type);
}

int CNetSDK::SetConfigOverNet(int kind, int channel, ZR_CONFIG_NET_COMMON *block, int length,
                              int timeoutMs)
{
    return Traced(NET_CALL(WBOR_SetConfigOverNet, 0, kind, channel, block, length, timeoutMs));
}

bool CNetSDK::AudioEnableSend(int liveHandle, bool enable)
{
    return NET_CALL(WBOR_AudioEnableSend, false, liveHandle, enable);
}

int CNetSDK::DownLoadByTime(int loginHandle, int channel, int startTime, int endTime, int reserved1,
                            char *localPath, uint8_t reserved2, PFN_PLAYBACK_POS posCallback,
                            void *user, int reserved3)
{
    // Returns the download handle, 0 when the export is missing; all ten arguments go through
    // unchanged in the order declared.
    return Traced(NET_CALL(WBOR_DownLoadByTime, 0, loginHandle, channel, startTime, endTime,
                           reserved1, localPath, reserved2, posCallback, user, reserved3));
}
