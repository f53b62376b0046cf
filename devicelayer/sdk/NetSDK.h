#pragma once
// One loaded network SDK library: one object per vendor id, made by the SDK
// manager, one method per export. Each method looks its export up by name on
// every call and answers 0 / false when the library or the export is missing;
// arguments and results pass through unchanged.
//
// Threads: no lock and no mutable state after construction; any thread may
// call any method. Callbacks arrive on the library's own threads.

#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/os/DynamicLibrary.h"

struct RELAY_CONFIG;

class CNetSDK
{
public:
    // Initialises the library (Wbor_InitSDK) and hands it the relay server
    // settings (WBOR_InitP2PServerAddress); both results are ignored.
    CNetSDK(int fac, LibraryHandle module, const RELAY_CONFIG &relay);

    int Fac() const { return m_fac; }
    LibraryHandle Module() const { return m_module; }
    bool IsInitialised() const { return m_initialised; }

    bool InitSDK(int vendor);
    int UnInitSDK();
    int LoginDevice(const char *address, int port, const char *user, const char *password,
                    DEVICE_LOGIN_PARAM *param, int loginMode);
    void Logout(int loginHandle);
    int StartRealPlay(int loginHandle, int channel, int streamType, int reserved,
                      PFN_REALPLAY_DATA callback, void *user, int *error);
    int StopRealPlay(int liveHandle, int loginHandle, int channel);
    int StartTalk(int loginHandle, TALK_AUDIO_FORMAT *format, PFN_TALK_AUDIO callback, void *user);
    bool StopTalk(int talkHandle, int reserved);
    int SendTalkData(int talkHandle, const uint8_t *data, int length);
    bool GetDevConfig(int loginHandle, int command, int channel, void *input, void *output,
                      int timeoutMs, int extra, bool reserved);
    bool SetDevConfig(int loginHandle, int command, int channel, void *block, int extra, bool reserved);
    bool MakeKeyFrame(int loginHandle, int channel, int streamType);
    bool SendPtzCtrl(int loginHandle, int channel, int command, PTZ_CONTROL_PARAM *param,
                     void *answer, int flag, bool reserved);
    int QueryRecordFile(RECORD_QUERY *query, PFN_RECORD_QUERY callback, void *context);
    int PlaybackByRecordFile(int loginHandle, int channel, RECORD_FILE_INFO *file,
                             PFN_PLAYBACK_POS posCallback, PFN_PLAYBACK_DATA dataCallback, void *user);
    int DownLoadByRecordFile(int loginHandle, int channel, RECORD_FILE_INFO *file, char *localPath,
                             PFN_PLAYBACK_POS posCallback, void *user);
    int PlaybackByTime(int loginHandle, int channel, int startTime, int endTime,
                       PFN_PLAYBACK_POS posCallback, PFN_PLAYBACK_DATA dataCallback, void *user,
                       int window);
    bool PlaybackControl(int playHandle, int command, int value, int reserved1, int reserved2);
    bool PausePlayback(int playHandle, int reserved1, int reserved2, bool pause);
    bool StopPlayback(int playHandle, int reserved1, int reserved2);
    bool StopDownLoad(int downloadHandle, int reserved1, int reserved2);
    bool SeekPlayBack(int playHandle, int time, int offset, int reserved1, int reserved2);
    bool SearchDevice(SEARCH_DEVICE_INFO *results, int *count, int timeoutMs);
    void SetMessageCallback(int type, PFN_NETSDK_MESSAGE callback, void *user);
    void SynDeviceTime(int loginHandle);
    bool IoControl(int loginHandle, int ioType, void *block, int length);
    bool InitP2PServerAddress(const char *server, int port, const char *user, const char *password,
                              int type);
    int SetConfigOverNet(int kind, int channel, ZR_CONFIG_NET_COMMON *block, int length, int timeoutMs);
    bool AudioEnableSend(int liveHandle, bool enable);
    int DownLoadByTime(int loginHandle, int channel, int startTime, int endTime, int reserved1,
                       char *localPath, uint8_t reserved2, PFN_PLAYBACK_POS posCallback, void *user,
                       int reserved3);

private:
    LibraryHandle m_module;
    int m_fac;
    bool m_initialised = false;
};
