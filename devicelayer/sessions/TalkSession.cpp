/*
 * Runs one two-way audio talk with a device. Start copies the device, opens the pool's microphone
 * capture, then the device-audio port, then the SDK talk; CloseAll undoes whatever was opened, on
 * a failed step as well as in Stop and the destructor. Captured frames come back through
 * MicFrameCallback to SendMicFrame, which packs them with BuildTalkFrames in the kept send buffer
 * and hands each frame to the SDK. Device audio comes through TalkAudioCallback to
 * InputDeviceAudio and is fed to the pool's port. Both callback paths check the atomic talk
 * handle, so once CloseAll clears it nothing more is sent or played.
 */
#include "devicelayer/sessions/TalkSession.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/DataCenterTypes.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "devicelayer/media/G711.h"
#include "devicelayer/sdk/NetSDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcTalk, "ovx.talk", QtInfoMsg)

namespace {

// Writes the eight header bytes in front of the payload, with the length low byte first: a payload
// of 1000 (0x03E8) gives E8 then 03. Callers pass at most kTalkPayloadMax (4088), so the length
// always fits the two bytes.
void PutHeader(std::uint8_t *buffer, std::uint8_t format, int payload)
{
    buffer[0] = 0x00;
    buffer[1] = 0x00;
    buffer[2] = 0x01;
    buffer[3] = 0xF0;
    buffer[4] = format;
    buffer[5] = 2;
    buffer[6] = static_cast<std::uint8_t>(payload & 0xFF);
    buffer[7] = static_cast<std::uint8_t>((payload >> 8) & 0xFF);
}

// Keeps the last result, or the first failure.
void Fold(int *result, int r, bool *failed)
{
    // After a negative result, later ones are ignored, and the set flag also ends the callers'
    // loops. Sends returning 4096 and then 4096 leave 4096; 4096 and then -3 leave -3, and no
    // further frame is sent.
    if (*failed)
        return;
    *result = r;
    *failed = r < 0;
}

} // namespace

// The capture and the SDK talk both call back with this pointer, so they must be ended before the
// object goes away.
CTalkSession::~CTalkSession()
{
    Stop();
}

// Samples per microphone frame, handed to the capture in Start: 960 for A-law, 320 for no encoding
// and for mu-law, 1024 for any encoding not listed.
int CTalkSession::FrameSamples(int encoding)
{
    switch (encoding) {
    case TALK_ENCODE_G711A: return 960;
    case TALK_ENCODE_NONE:
    case TALK_ENCODE_G711U: return 320;
    default: return 1024;
    }
}

int CTalkSession::DecodePortOf(int encoding)
{
    return encoding == TALK_ENCODE_PCM ? TALK_PORT_PCM : TALK_PORT_OTHER;
}

bool CTalkSession::Start()
{
    // An existing talk handle or an open capture means the talk already runs, so Start refuses
    // instead of opening a second capture.
    if (m_nTalkHandle.load() != 0 || m_bMicOpen)
        return false;
    CDataCenter *dc = CDataCenter::GetInstance();
    if (!dc->CopyDevice(m_nDeviceId, &m_device))
        return false;
    m_pSdk = CSDKManager::Instance()->GetNetSDK(m_device.nDevFac);
    if (!m_pSdk || dc->GetDeviceState(m_nDeviceId) != DEVICE_STATE_LOGGED_IN || m_device.lLoginHandle == 0)
        return false;
    TALK_AUDIO_FORMAT format = {};
    // The talk format depends on the device and the chosen encoding; its rate and bit depth set up
    // both the capture and the PCM packing in BuildTalkFrames.
    if (dc->GetTalkAudioFormat(m_nDeviceId, m_nEncoding, &format) != 0)
        return false;
    m_nSampleRate = format.nSampleRate;
    m_nBitsPerSample = format.nBitsPerSample;
    m_nDecodePort = DecodePortOf(m_nEncoding);
    // The buffer is allocated once and kept across Stop, so a restart reuses it.
    if (!m_sendBuffer)
        m_sendBuffer.reset(new std::uint8_t[kTalkFrameBytes]);

    const int vendor = m_device.nDevFac;
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    // The vendor is stored before the first open because CloseAll closes the capture and the port
    // with it.
    m_nVendor = vendor;
    if (!pool->OpenMicRecord(&CTalkSession::MicFrameCallback, m_nBitsPerSample, m_nSampleRate,
                             FrameSamples(m_nEncoding), 0, this, vendor)) {
        qCInfo(lcTalk) << "no microphone for the talk with device" << m_nDeviceId;
        return false;
    }
    m_bMicOpen = true;
    // On this failure only the capture is open; the port and talk flags are still unset, so
    // CloseAll closes just the capture.
    if (!pool->OpenTalkAudio(m_nDecodePort, vendor)) {
        CloseAll();
        return false;
    }
    m_bPortOpen = true;
    // Until the handle is stored below, both callbacks see handle 0: microphone frames are not
    // sent and device audio is dropped.
    const int handle = m_pSdk->StartTalk(m_device.lLoginHandle, &format, &CTalkSession::TalkAudioCallback, this);
    if (handle == 0) {
        CloseAll();
        return false;
    }
    m_nTalkHandle = handle;
    return true;
}

bool CTalkSession::Stop()
{
    CloseAll();
    DeviceInfoClear(&m_device);
    return true;
}

void CTalkSession::CloseAll()
{
    CDecodeChannelPool *pool = CDecodeChannelPool::Instance();
    // The capture first, so no frame is sent any more; then the SDK talk, so
    // no device audio arrives; then the port that played it.
    if (m_bMicOpen) {
        pool->CloseMicRecord(m_nVendor);
        m_bMicOpen = false;
    }
    // exchange reads and clears the handle in one step, so the callbacks see 0 from here on and a
    // second CloseAll does not stop the talk twice.
    const int handle = m_nTalkHandle.exchange(0);
    if (handle && m_pSdk)
        m_pSdk->StopTalk(handle, 0);
    if (m_bPortOpen) {
        pool->CloseTalkAudio(m_nDecodePort, m_nVendor);
        m_bPortOpen = false;
    }
}

int CTalkSession::BuildTalkFrames(int encoding, int bitsPerSample, const std::uint8_t *samples, int length,
                                  std::uint8_t *buffer, const FrameSender &send)
{
    // Bad arguments give 0 without calling send; a null samples pointer is accepted only with
    // length 0.
    if (!buffer || !send || length < 0 || (length > 0 && !samples))
        return 0;
    int result = 0;
    bool failed = false;
    // Zeroing means the empty frame of an unknown encoding is all zeros.
    std::memset(buffer, 0, kTalkFrameBytes);
    if (encoding == TALK_ENCODE_PCM || encoding == TALK_ENCODE_PCM_ALT) {
        const bool pcm16 = bitsPerSample == 16;
        // The input is split into payloads of at most 4088 bytes, each with its own header: 10000
        // bytes go out as 4088, 4088 and 1824.
        for (int done = 0; done < length && !failed; done += kTalkPayloadMax) {
            const int n = std::min(kTalkPayloadMax, length - done);
            PutHeader(buffer, pcm16 ? TALK_FRAME_PCM16 : TALK_FRAME_PCM8, n);
            std::memcpy(buffer + kTalkHeaderBytes, samples + done, std::size_t(n));
            // The shift works on the copy in the buffer, so the caller's samples stay unchanged; 0
            // becomes 128, and 200 wraps to 72.
            if (!pcm16) {
                // 8-bit PCM goes out unsigned.
                for (int i = 0; i < n; ++i)
                    buffer[kTalkHeaderBytes + i] = static_cast<std::uint8_t>(buffer[kTalkHeaderBytes + i] + 128);
            }
            Fold(&result, send(buffer, n + kTalkHeaderBytes), &failed);
        }
        return result;
    }
    if (encoding == TALK_ENCODE_G711A || encoding == TALK_ENCODE_G711U) {
        const bool alaw = encoding == TALK_ENCODE_G711A;
        // G.711 reads two-byte samples, so an odd trailing byte is dropped: 4097 bytes use 4096.
        const int usable = length & ~1;
        // Each pass takes up to 8176 input bytes, twice the payload, because G.711 turns each
        // two-byte sample into one byte.
        for (int done = 0; done < usable && !failed; done += 2 * kTalkPayloadMax) {
            const int n = std::min(2 * kTalkPayloadMax, usable - done);
            int out = 0;
            const short *in = reinterpret_cast<const short *>(samples + done);
            const int r = alaw ? G711AlawEncode(in, n, buffer + kTalkHeaderBytes, &out)
                               : G711UlawEncode(in, n, buffer + kTalkHeaderBytes, &out);
            // An encoder result other than 1 is returned at once and that chunk is not sent;
            // chunks sent before it stay sent.
            if (r != 1)
                return r;
            PutHeader(buffer, alaw ? TALK_FRAME_ALAW : TALK_FRAME_ULAW, out);
            Fold(&result, send(buffer, out + kTalkHeaderBytes), &failed);
        }
        return result;
    }
    // No audio for this encoding: an empty frame.
    return send(buffer, 0);
}

int CTalkSession::SendMicFrame(const std::uint8_t *samples, int length)
{
    // The handle and SDK are read once and captured by the lambda, so every frame of this call
    // goes to the same talk even if CloseAll clears the member meanwhile.
    const int handle = m_nTalkHandle.load();
    CNetSDK *sdk = m_pSdk;
    if (!handle || !sdk || !m_sendBuffer)
        return 0;
    return BuildTalkFrames(m_nEncoding, m_nBitsPerSample, samples, length, m_sendBuffer.get(),
                           [sdk, handle](const std::uint8_t *frame, int n) {
                               return sdk->SendTalkData(handle, frame, n);
                           });
}

void CTalkSession::InputDeviceAudio(int talkHandle, const std::uint8_t *data, int length, int dataType)
{
    const int handle = m_nTalkHandle.load();
    // Compares against the handle that Start stores, so audio delivered before StartTalk returned
    // is dropped too.
    if (handle == 0 || talkHandle != handle)
        return;
    CDecodeChannelPool::Instance()->InputTalkAudio(m_nDecodePort, m_nVendor, data, length, dataType);
}

int32_t CTalkSession::MicFrameCallback(const std::uint8_t *samples, int32_t length, void *user)
{
    // user is the session pointer that Start passed to OpenMicRecord; the talk callback below gets
    // the one passed to StartTalk.
    auto *session = static_cast<CTalkSession *>(user);
    return session ? session->SendMicFrame(samples, length) : 0;
}

void CTalkSession::TalkAudioCallback(int32_t talkHandle, const std::uint8_t *data, int32_t length,
                                     std::uint8_t dataType, void *user)
{
    if (auto *session = static_cast<CTalkSession *>(user))
        session->InputDeviceAudio(talkHandle, data, length, dataType);
}
