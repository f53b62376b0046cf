/*
 * Connects one player-library port to the video windows that show its pictures. CDecodeChannel
 * keeps the window map of reference-counted entries and hands each entry to NewPlayer to add,
 * start, pause, stop or remove its renderer. CDecodeSoftChannel looks up its player SDK from the
 * mapped vendor on every call. It opens a stream or a file on its fixed port with
 * DecodeFrameCallback and itself as user data, and passes the other operations straight to that
 * SDK. Decoded frames come back through OnDecodedFrame, which checks their size and then gives
 * them to every window under the channel mutex.
 */
#include "devicelayer/media/DecodeChannel.h"

#include "devicelayer/media/NewPlayer.h"
#include "devicelayer/sdk/PlaySDK.h"
#include "devicelayer/sdk/SDKManager.h"

#include <QDebug>
#include <QString>

#include <cstring>
#include <QLoggingCategory>

// Info and above are logged by default, so the qCDebug line in Pause prints only when this
// category's debug level is enabled.
Q_LOGGING_CATEGORY(lcDecodeChannel, "ovx.media.channel", QtInfoMsg)

namespace {

// Holds one reference on an entry for the duration of a hand-over.
class EntryRef
{
public:
    // The reference is taken in the constructor and dropped in the destructor, so the entry stays
    // valid for the enclosing scope even if another holder releases it meanwhile; copying is
    // deleted so one object never releases twice.
    explicit EntryRef(DECODE_WND_ENTRY *entry) : m_entry(entry) { m_entry->AddRef(); }
    ~EntryRef() { m_entry->Release(); }
    EntryRef(const EntryRef &) = delete;
    EntryRef &operator=(const EntryRef &) = delete;

private:
    DECODE_WND_ENTRY *m_entry;
};

// The player library's decode callback: user is the channel.
void DecodeFrameCallback(int32_t /*port*/, const uint8_t *frame, int32_t length, int32_t width, int32_t height,
                         int32_t /*frameType*/, int32_t /*frameNumber*/, void *user)
{
    // A null user is ignored; otherwise it is the CDecodeSoftChannel passed to OpenStreamEx or
    // OpenFileEx, so the channel must outlive its open port.
    if (user)
        static_cast<CDecodeSoftChannel *>(user)->OnDecodedFrame(frame, length, width, height);
}

// Index building of a local file has finished; nothing to do.
void FileRefCallback(int32_t /*port*/, void * /*user*/) {}

// The player vendor that decodes a vendor's streams: the decode table's
// entry, or the id itself when the table has none.
int MapPlayerVendor(int vendor)
{
    // GetDecodeFac returns -1 when the table has no entry. For example, if the table maps 7 to 3,
    // a vendor-7 stream uses player 3; an unmapped 7 uses player 7.
    const int mapped = CSDKManager::Instance()->GetDecodeFac(vendor);
    return mapped == -1 ? vendor : mapped;
}

} // namespace

// ---------------------------------------------------------------------------
// CDecodeChannel: windows
// ---------------------------------------------------------------------------

CDecodeChannel::CDecodeChannel(int port) : m_nPort(port) {}

CDecodeChannel::~CDecodeChannel()
{
    // Stops and removes every renderer, so NewPlayer keeps no entry of a destroyed channel.
    RemoveAllWindows();
}

void CDecodeChannel::AddWindow(QWidget *window, intptr_t /*nativeWindow*/)
{
    if (!window)
        return;
    QMutexLocker lock(&m_mutex);
    // A window already in the map is ignored, so repeated adds create one renderer.
    if (m_windows.count(window))
        return;
    auto *entry = new DECODE_WND_ENTRY(window);
    entry->AddRef();  // the map's reference
    m_windows[window] = entry;
    // Held until return, while NewPlayer adds and starts the entry. The channel mutex is held
    // throughout, so no frame reaches the entry before NewPlayer has it.
    EntryRef ref(entry);
    NewPlayer::Instance()->AddWindow(entry);
    NewPlayer::Instance()->PlayWindow(entry);
}

int CDecodeChannel::RemoveWindow(QWidget *window, int /*reserved*/)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_windows.find(window);
    if (it != m_windows.end()) {
        DECODE_WND_ENTRY *entry = it->second;
        // Erased before NewPlayer is told, so DeliverFrameLocked, which runs under the same mutex,
        // can no longer reach this window.
        m_windows.erase(it);
        {
            // The extra reference keeps the entry valid through StopWindow and RemoveWindow; the
            // map's reference is dropped only afterwards.
            EntryRef ref(entry);
            NewPlayer::Instance()->StopWindow(entry);
            NewPlayer::Instance()->RemoveWindow(entry);
        }
        entry->Release();  // the map's reference
    }
    // Also returns the count when the window was not in the map: with 2 windows and an unknown
    // widget the result is 2.
    return static_cast<int>(m_windows.size());
}

void CDecodeChannel::RemoveAllWindows()
{
    QMutexLocker lock(&m_mutex);
    // Each entry is stopped and removed in NewPlayer before the map's reference is dropped; the
    // map is cleared after the loop so the iteration stays valid.
    for (auto &pair : m_windows) {
        DECODE_WND_ENTRY *entry = pair.second;
        NewPlayer::Instance()->StopWindow(entry);
        NewPlayer::Instance()->RemoveWindow(entry);
        entry->Release();
    }
    m_windows.clear();
}

bool CDecodeChannel::HasWindow(QWidget *window)
{
    QMutexLocker lock(&m_mutex);
    return m_windows.count(window) != 0;
}

int CDecodeChannel::GetWindowCount()
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_windows.size());
}

void CDecodeChannel::SetWindowRect(QWidget *window, const QPoint &from, const QPoint &to)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_windows.find(window);
    if (it != m_windows.end())
        NewPlayer::Instance()->SetSelection(it->second, from, to);
}

void CDecodeChannel::SetWindowZoom(QWidget *window, const QPoint &from, const QPoint &to, bool on)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_windows.find(window);
    if (it != m_windows.end())
        NewPlayer::Instance()->SetZoomRect(it->second, from, to, on);
}

// The caller must hold m_mutex. Each window gets the frame size before the data, and the same
// buffer is passed to every window. Length is one picture's bytes as cut by OnDecodedFrame.
void CDecodeChannel::DeliverFrameLocked(const uint8_t *frame, int length, int width, int height)
{
    NewPlayer *player = NewPlayer::Instance();
    for (auto &pair : m_windows) {
        EntryRef ref(pair.second);
        player->SetFrameSize(pair.second, width, height);
        player->InputFrame(pair.second, frame, length);
    }
}

// Called by StartPlay once the library has started, so windows added before the start begin
// rendering.
void CDecodeChannel::PlayAllWindows()
{
    QMutexLocker lock(&m_mutex);
    for (auto &pair : m_windows) {
        EntryRef ref(pair.second);
        NewPlayer::Instance()->PlayWindow(pair.second);
    }
}

void CDecodeChannel::PauseAllWindows(bool flag)
{
    QMutexLocker lock(&m_mutex);
    for (auto &pair : m_windows)
        NewPlayer::Instance()->PauseWindow(pair.second, flag);
}

// ---------------------------------------------------------------------------
// CDecodeSoftChannel
// ---------------------------------------------------------------------------

CDecodeSoftChannel::CDecodeSoftChannel(int port) : CDecodeChannel(port) {}

CDecodeSoftChannel::~CDecodeSoftChannel() = default;

// Looked up on each call from the current vendor, so an OpenStream or OpenFile with another vendor
// changes which SDK every later operation goes to. The result is null when the manager has no SDK
// for it.
CPlaySDK *CDecodeSoftChannel::Player() const
{
    return CSDKManager::Instance()->GetPlaySDK(m_nVendor.load());
}

bool CDecodeSoftChannel::OpenStream(int /*port*/, int vendor, int streamMode)
{
    // Stored before the open check, so a second call on an open channel still replaces the vendor,
    // then returns true without reopening.
    m_nVendor.store(MapPlayerVendor(vendor));
    if (m_bOpen.load())
        return true;
    CPlaySDK *player = Player();
    if (!player)
        return false;
    // Live streams (mode 1) open in the player's real-time mode 0, device
    // playback in its file mode 1.
    const int playerMode = (streamMode & 0xFF) ? PLAY_STREAM_REALTIME : PLAY_STREAM_FILE;
    // Only the low byte of streamMode decides: 1 or 0x201 opens real-time mode, 0 or 0x100 opens
    // file mode. The open flag is set only when the library accepts.
    const bool ok = player->OpenStreamEx(m_nPort, kStreamBufferBytes, playerMode, DecodeFrameCallback, 1, this);
    if (ok)
        m_bOpen.store(true);
    return ok;
}

bool CDecodeSoftChannel::CloseStream(int /*port*/)
{
    // An already closed channel returns true without needing an SDK. If closing fails, the flag
    // stays set so a later call can retry.
    if (!m_bOpen.load())
        return true;
    CPlaySDK *player = Player();
    if (!player)
        return false;
    const bool ok = player->CloseStream(m_nPort);
    if (ok)
        m_bOpen.store(false);
    return ok;
}

int CDecodeSoftChannel::VendorFromFileName(const char *path)
{
    if (!path)
        return 0;
    const QString text = QString::fromUtf8(path);
    // lastIndexOf gives -1 when there is no slash, so mid(0) keeps the whole text.
    QString name = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    const int underscore = name.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        name = name.left(underscore);
    bool ok = false;
    // For example, "/rec/12_cam1.dav" yields "12" and vendor 12. "cam.dav" does not parse and
    // yields 0. A leading sign is accepted, so "-3_x" yields -3.
    const int vendor = name.toInt(&ok, 10);
    return ok ? vendor : 0;
}

bool CDecodeSoftChannel::OpenFile(int /*port*/, int /*reserved*/, const char *path)
{
    // A path that does not fit the player's path field is refused rather
    // than cut, which would name another file.
    const size_t length = path ? strnlen(path, kMaxFilePathBytes + 1) : 0;
    // strnlen reads at most 256 bytes. A 255-byte path measures 255 and is taken; a longer one
    // measures 256 and is refused, without scanning further.
    if (!path || length > size_t(kMaxFilePathBytes))
        return false;
    // Zero-filled so the copied path is always terminated.
    char buffer[kMaxFilePathBytes + 1] = {};
    std::memcpy(buffer, path, length);

    // The vendor comes from the file name, not from an argument; a name without a numeric prefix
    // gives 0, which is then mapped like any other id.
    m_nVendor.store(MapPlayerVendor(VendorFromFileName(buffer)));
    CPlaySDK *player = Player();
    if (!player)
        return false;
    const int vendor = m_nVendor.load();
    // Every player library gets the decode callback: the channel paints its
    // windows from the frames it hands over, and a library that was left
    // without one (player vendors 3 and 11) had nothing to show a file in.
    const bool withReference = vendor == 3 || vendor == 11;
    // Unlike OpenStream, this opens even when the channel is already open. The open flag follows
    // the result, so a failed open leaves the channel marked closed.
    const bool ok = player->OpenFileEx(m_nPort, buffer, withReference ? FileRefCallback : nullptr,
                                       DecodeFrameCallback, this);
    m_bOpen.store(ok);
    return ok;
}

bool CDecodeSoftChannel::CloseFile(int /*port*/)
{
    CPlaySDK *player = Player();
    if (!player)
        return false;
    // The open flag is cleared whatever the library returns, and there is no early return for a
    // channel that is already closed.
    const bool ok = player->CloseFile(m_nPort);
    m_bOpen.store(false);
    return ok;
}

bool CDecodeSoftChannel::StartPlay(intptr_t nativeWindow)
{
    CPlaySDK *player = Player();
    if (!player)
        return false;
    const int vendor = m_nVendor.load();
    // Only player vendors 4 and 9 receive the native window handle; every other vendor gets 0. The
    // windows are started only after the library has started.
    const bool ok = player->StartPlay(m_nPort, (vendor == 4 || vendor == 9) ? nativeWindow : 0);
    if (ok)
        PlayAllWindows();
    return ok;
}

bool CDecodeSoftChannel::StopPlay(int /*reserved1*/, int /*reserved2*/)
{
    CPlaySDK *player = Player();
    if (!player)
        return false;
    // Not under the channel mutex: the library waits for a callback in
    // progress, which may be waiting for it.
    const bool ok = player->StopPlay(m_nPort);
    // Windows are removed and the paused flag reset even when the library's stop fails.
    RemoveAllWindows();
    m_bPaused.store(false);
    return ok;
}

bool CDecodeSoftChannel::Pause(int /*port*/, bool pause)
{
    CPlaySDK *player = Player();
    if (!player)
        return false;
    if (!player->PlayPause(m_nPort, pause))
        return false;
    m_bPaused.store(pause);
    const int vendor = m_nVendor.load();
    // The window flag does not follow pause: vendors 4 and 9 pass false and all others true, on
    // both pause and resume. For example, vendor 4 with Pause(true) calls PauseAllWindows(false).
    PauseAllWindows(!(vendor == 4 || vendor == 9));
    qCDebug(lcDecodeChannel, "PlayApi_PlayPause---the param--%d", int(pause));
    return true;
}

bool CDecodeSoftChannel::ResetBuffer(int /*port*/)
{
    CPlaySDK *player = Player();
    if (!player)
        return false;
    // The render buffer is reset first. If that fails, the source buffer is not reset and false is
    // returned.
    return player->ResetBuffer(m_nPort, PLAY_BUF_VIDEO_RENDER) && player->ResetBuffer(m_nPort, PLAY_BUF_VIDEO_SOURCE);
}

bool CDecodeSoftChannel::SetColor(int /*port*/, int brightness, int contrast, int saturation, int hue)
{
    CPlaySDK *player = Player();
    return player && player->SetColor(m_nPort, 0, brightness, contrast, saturation, hue);
}

bool CDecodeSoftChannel::GetColor(int /*port*/, int *brightness, int *contrast, int *saturation, int *hue)
{
    CPlaySDK *player = Player();
    // Without an SDK the result is false and the outputs are not written.
    return player && player->GetColor(m_nPort, 0, brightness, contrast, saturation, hue);
}

// The remaining operations are one call of the player export of the same
// name on the channel's port.
#define OVX_PLAYER_CALL(fallback, call)                                                                                \
    do {                                                                                                               \
        CPlaySDK *player = Player();                                                                                   \
        if (!player)                                                                                                   \
            return fallback;                                                                                           \
        return player->call;                                                                                           \
    } while (0)

bool CDecodeSoftChannel::InputData(int, const uint8_t *data, int length, int dataType)
{
    OVX_PLAYER_CALL(false, InputData(m_nPort, data, length, dataType));
}
bool CDecodeSoftChannel::PlaySound(int) { OVX_PLAYER_CALL(false, PlaySound(m_nPort)); }
bool CDecodeSoftChannel::StopSoundShare(int) { OVX_PLAYER_CALL(false, StopSoundShare(m_nPort)); }
bool CDecodeSoftChannel::CatchPic(int, const char *path, int pictureType)
{
    OVX_PLAYER_CALL(false, CatchPic(m_nPort, path, pictureType));
}
bool CDecodeSoftChannel::PlayFast(int) { OVX_PLAYER_CALL(false, PlayFast(m_nPort)); }
bool CDecodeSoftChannel::PlaySlow(int) { OVX_PLAYER_CALL(false, PlaySlow(m_nPort)); }
bool CDecodeSoftChannel::SetPlayPos(int, float position) { OVX_PLAYER_CALL(false, SetPlayPos(m_nPort, position)); }
// Without an SDK, GetPlayPos returns 0.0 and the int getters return 0, which look the same as a
// real zero.
float CDecodeSoftChannel::GetPlayPos(int) { OVX_PLAYER_CALL(0.0f, GetPlayPos(m_nPort)); }
bool CDecodeSoftChannel::OneByOneForward(int) { OVX_PLAYER_CALL(false, PlayOneByOneForward(m_nPort)); }
bool CDecodeSoftChannel::OneByOneBack(int) { OVX_PLAYER_CALL(false, PlayOneByOneBack(m_nPort)); }
int CDecodeSoftChannel::GetBufferValue(int, int kind) { OVX_PLAYER_CALL(0, GetBufferValue(m_nPort, kind)); }
int CDecodeSoftChannel::GetSourceBufferRemain(int) { OVX_PLAYER_CALL(0, GetSourceBufferRemain(m_nPort)); }
bool CDecodeSoftChannel::ResetSourceBuffer(int) { OVX_PLAYER_CALL(false, ResetSourceBuffer(m_nPort)); }
bool CDecodeSoftChannel::RefreshPlay(int) { OVX_PLAYER_CALL(false, RefreshPlay(m_nPort)); }
bool CDecodeSoftChannel::QueryInfo(int, intptr_t kind, intptr_t buffer, intptr_t bufferSize, intptr_t returnedSize)
{
    OVX_PLAYER_CALL(false, QueryInfo(m_nPort, kind, buffer, bufferSize, returnedSize));
}
bool CDecodeSoftChannel::StartDataRecord(int, const char *path, int type)
{
    OVX_PLAYER_CALL(false, StartDataRecord(m_nPort, path, type));
}
bool CDecodeSoftChannel::StopDataRecord(int) { OVX_PLAYER_CALL(false, StopDataRecord(m_nPort)); }
bool CDecodeSoftChannel::SetVolume(int, int volume) { OVX_PLAYER_CALL(false, SetVolume(m_nPort, volume)); }
int CDecodeSoftChannel::GetVolume(int) { OVX_PLAYER_CALL(0, GetVolume(m_nPort)); }
bool CDecodeSoftChannel::SetParam(int, intptr_t kind, intptr_t value)
{
    OVX_PLAYER_CALL(false, SetParam(m_nPort, kind, value));
}
bool CDecodeSoftChannel::SetFileEndCallBack(int, PLAY_FILE_END_CB callback, void *user)
{
    OVX_PLAYER_CALL(false, SetFileEndCallBack(m_nPort, callback, user));
}
bool CDecodeSoftChannel::SetNeedDecodePasswordCallbackFun(int, PLAY_DECODE_ERROR_CB callback, void *user)
{
    OVX_PLAYER_CALL(false, SetNeedDecodePasswordCallbackFun(m_nPort, callback, user));
}

#undef OVX_PLAYER_CALL

void CDecodeSoftChannel::OnDecodedFrame(const uint8_t *frame, int length, int width, int height)
{
    if (!frame || width <= 0 || height <= 0 || length <= 0)
        return;
    // Computed in long long so large sizes cannot overflow int. At 1920x1080 a picture is 3110400
    // bytes: a 4000000-byte buffer is passed on as 3110400, and a 3000000-byte one is dropped. Odd
    // sizes round down, so 3x3 gives 13.
    const long long picture = static_cast<long long>(width) * height * 3 / 2;
    if (picture > length)
        return;  // not a whole picture: reading it would run past its end
    QMutexLocker lock(&m_mutex);
    // Runs on the library's decoding thread while holding the channel mutex, so a window cannot be
    // removed partway through a delivery.
    DeliverFrameLocked(frame, static_cast<int>(picture), width, height);
}
