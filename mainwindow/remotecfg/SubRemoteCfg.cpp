/*
 * Hosts a dynamically loaded configuration library inside a widget and answers its read and write
 * callbacks, either from device data or by posting a request and blocking until the matching
 * reply. The constructor replaces any unset service with a default, loads the library and hands it
 * the language text, this widget as parent, and the two static callbacks with `this` as their
 * context. RequestAndWait arms the shared wait state under m_mutex, posts, then runs a local event
 * loop. OnReply, called on another thread, keeps the result (or parks it in m_early while the
 * number is unknown) and emits sig_exit to quit that loop. Each wait ends by withdrawing the
 * request's loan and resetting the state so the next request can arm.
 */
#include "mainwindow/remotecfg/SubRemoteCfg.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/util/ClockAlarm.h"
#include "devicelayer/logic/BlockLoans.h"
#include "mainwindow/fronts/ConfigureHandle.h"
#include "platform/sdkabi/ConfigureTypes.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QRect>

#include <cstring>

Q_LOGGING_CATEGORY(lcRemoteCfg, "ovx.mainwindow.remotecfg", QtWarningMsg)

namespace {

// The event types swallowed during a wait; anything not listed here, such as paint or timer
// events, passes through.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

} // namespace

CSubRemoteCfg::CSubRemoteCfg(QWidget *parent, const REMOTE_CFG_SERVICES &services)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("CSubRemoteCfg"));
    setWindowTitle(QStringLiteral("CSubRemoteCfg"));
    resize(400, 300);
    setMinimumHeight(300);
    setMinimumWidth(300);

    // Only a service left null, empty or non-positive is replaced; a supplied one is kept as
    // given.
    if (!m_services.clock)
        m_services.clock = CClock::System();
    if (m_services.timeoutMs <= 0)
        m_services.timeoutMs = 30000;
    if (!m_services.getConfig)
        m_services.getConfig = [](long device, int channel, int command, int extra, void *block, std::size_t length) {
            CConfigureHandle *front = CConfigureHandle::Instance();
            return front ? front->GetRemoteConfig(device, channel, command, extra, block, length) : 0u;
        };
    if (!m_services.setConfig)
        m_services.setConfig = [](long device, int channel, int command, int extra, void *block, std::size_t length) {
            CConfigureHandle *front = CConfigureHandle::Instance();
            return front ? front->SetRemoteConfig(device, channel, command, extra, block, length) : 0u;
        };
    if (!m_services.withdraw)
        m_services.withdraw = [](unsigned seq) { CBlockLoanTable::Instance()->Withdraw(seq); };

    QString path = m_services.libraryPath;
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/libConfigure.so");
    // On failure m_library stays null and the constructor stops, so no callbacks are registered
    // and every later method skips the library.
    m_library = LoadLibraryInFolder(path, QString(), &m_libraryError);
    if (!m_library) {
        qCWarning(lcRemoteCfg) << "remote-configuration library not loaded:" << m_libraryError;
        return;
    }

    QString language = m_services.languageFile;
    if (language.isEmpty())
        language = CInitLanguage::Instance()->GetLanguageFileText();
    const QByteArray languageText = language.toUtf8();
    // The library's results are not looked at; a missing export is skipped.
    CallExport<PFN_Configure_Language>(m_library, "Configure_Language", false, languageText.constData());
    CallExport<PFN_Configure_Init>(m_library, "Configure_Init", false, static_cast<QWidget *>(this));
    // `this` travels as an integer context; GetConfigCallback and SetConfigCallback cast it back
    // to the host.
    CallExport<PFN_Configure_SetCallbackFunc>(m_library, "Configure_SetCallbackFunc", false,
                                              &CSubRemoteCfg::GetConfigCallback,
                                              &CSubRemoteCfg::SetConfigCallback,
                                              reinterpret_cast<uintptr_t>(this));
}

CSubRemoteCfg::~CSubRemoteCfg()
{
    if (m_library)
        CallExport<PFN_Configure_UnInit>(m_library, "Configure_UnInit", false);
}

void CSubRemoteCfg::SetDevice(int device)
{
    m_device = device;
    if (m_library)
        CallExport<PFN_Configure_Refresh>(m_library, "Configure_Refresh", false);
}

void CSubRemoteCfg::ShowConfigWindow(bool show)
{
    // The host is made visible whatever `show` is; the flag only reaches the library, with the
    // host's parent-relative geometry.
    setVisible(true);
    if (!m_library)
        return;
    const QRect area = geometry();
    CallExport<PFN_Configure_MoveWindow>(m_library, "Configure_MoveWindow", false, &area, show);
}

void CSubRemoteCfg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only while visible, so a hidden host does not move the library's page.
    if (m_library && isVisible()) {
        const QRect area = geometry();
        CallExport<PFN_Configure_MoveWindow>(m_library, "Configure_MoveWindow", false, &area, true);
    }
}

int CSubRemoteCfg::GetConfigCallback(int command, int channel, intptr_t input, void *buffer, void *context,
                                     int bufferSize)
{
    if (!context)
        return 0;
    return static_cast<CSubRemoteCfg *>(context)->GetConfig(command, channel, input, buffer, bufferSize);
}

int CSubRemoteCfg::SetConfigCallback(int command, int channel, intptr_t block, void *context, int blockSize)
{
    if (!context)
        return 0;
    return static_cast<CSubRemoteCfg *>(context)->SetConfig(command, channel, block, blockSize);
}

int CSubRemoteCfg::GetConfig(int command, int channel, intptr_t input, void *buffer, int bufferSize)
{
    // The capability command is answered locally from the data center, with no request and no
    // wait.
    if (command == CONFIGURE_CMD_DEVICE_CAPS) {
        CDataCenter *dc = m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
        DEVICE_INFO device;
        if (!dc->CopyDevice(m_device, &device))
            return kFailure;
        DEVICE_LOGIN_PARAM caps;
        // Zeroing first leaves every field not copied from the device at 0.
        std::memset(&caps, 0, sizeof(caps));
        caps.nTotalChannel = device.nTotalChannel;
        caps.nAlarmInChannel = device.nAlarmInChannel;
        caps.nAlarmOutChannel = device.nAlarmOutChannel;
        caps.nAnalogChannel = device.nAnalogChannel;
        caps.nDigitChannel = device.nDigitChannel;
        caps.byConfigLogin = device.byConfigLogin;
        caps.byCapFlag = device.byCapFlag;
        // The library's buffer is written only within the length it gave.
        if (!buffer || bufferSize < kConfigureCapsSize)
            return kFailure;
        std::memcpy(buffer, &caps, sizeof(caps));
        return 0;
    }
    // The input block (commands that take one) is not lent: the module's
    // configuration read takes none, and its address stays here.
    Q_UNUSED(input);
    if (!buffer || bufferSize <= 0)
        return kFailure;
    // The device is read once, so the posted request uses the value current when the callback
    // began.
    const int device = m_device;
    return RequestAndWait([&] {
        return m_services.getConfig(device, channel, command, 0, buffer, static_cast<std::size_t>(bufferSize));
    });
}

int CSubRemoteCfg::SetConfig(int command, int channel, intptr_t block, int blockSize)
{
    if (!block || blockSize <= 0)
        return kFailure;
    const int device = m_device;
    return RequestAndWait([&] {
        return m_services.setConfig(device, channel, command, 0, reinterpret_cast<void *>(block),
                                    static_cast<std::size_t>(blockSize));
    });
}

bool CSubRemoteCfg::IsWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_armed;
}

int CSubRemoteCfg::RequestAndWait(const std::function<unsigned()> &post)
{
    {
        QMutexLocker lock(&m_mutex);
        // The nested loop still runs queued work, so a second callback arriving during a wait is
        // refused rather than nested.
        if (m_armed)
            return kFailure;  // one request at a time
        m_armed = true;
        // A zero m_pending tells OnReply that the post has not returned yet, so replies go to
        // m_early instead of being matched.
        m_pending = 0;
        m_done = false;
        m_early.clear();
    }

    // The loop exists before the post, so a reply that comes at once still
    // reaches its quit through the queued connection.
    QEventLoop loop;
    // Queued, so an emit from the message thread is delivered on this thread to the stack-local
    // loop.
    connect(this, &CSubRemoteCfg::sig_exit, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    // Example: post returns 7 after the reply for 7 was already parked in m_early; the lookup
    // below sets m_done and no loop runs.
    const unsigned seq = post();
    bool done = false;
    {
        QMutexLocker lock(&m_mutex);
        m_pending = seq;
        if (seq != 0) {
            auto it = m_early.find(seq);
            if (it != m_early.end()) {
                m_result = it->second;
                m_done = true;
            }
        }
        // Parked replies for any other number are dropped here, once the real number is known.
        m_early.clear();
        done = m_done;
    }
    // Nothing was lent for a zero number, so the state is disarmed without a withdraw.
    if (seq == 0) {
        QMutexLocker lock(&m_mutex);
        m_armed = false;
        return kFailure;
    }

    if (!done) {
        // The loop sleeps until the reply (sig_exit) or the bound.
        CClockAlarm bound(m_services.clock);
        connect(&bound, &CClockAlarm::sig_due, &loop, &QEventLoop::quit);
        bound.StartIn(m_services.timeoutMs);
        ShowWaiting(true);
        // Input reaching widgets synchronously is held back too.
        qApp->installEventFilter(this);
        // exec can return for any quit, so both conditions are checked again; only a kept reply or
        // an expired bound ends the wait.
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                if (m_done)
                    break;
            }
            if (!bound.IsActive())
                break;
            // User input queued for the loop is deferred by this flag; the application-wide filter
            // drops input that would be delivered directly.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        qApp->removeEventFilter(this);
        ShowWaiting(false);
    }

    // The module writes nothing into the buffer after this.
    Withdraw(seq);

    QMutexLocker lock(&m_mutex);
    // Example: bound reached with no reply, m_done is false, so the callback answers -1 and a
    // warning is logged.
    const int result = m_done ? m_result : kFailure;
    if (!m_done)
        qCWarning(lcRemoteCfg) << "no reply to configuration request" << seq << "within" << m_services.timeoutMs
                               << "ms";
    // From here a late reply finds m_armed false and OnReply drops it.
    m_armed = false;
    m_pending = 0;
    m_done = false;
    return result;
}

void CSubRemoteCfg::ShowWaiting(bool on)
{
    if (!on) {
        if (m_waitingLabel)
            m_waitingLabel->hide();
        return;
    }
    // The label is made once and reused; its text, size and position are refreshed on each show.
    if (!m_waitingLabel) {
        m_waitingLabel = new QLabel(this);
        m_waitingLabel->setObjectName(QStringLiteral("RemoteCfgWaiting"));
        m_waitingLabel->setAlignment(Qt::AlignCenter);
        m_waitingLabel->setAutoFillBackground(true);
    }
    m_waitingLabel->setText(CatalogueText("Tip.Waiting for the device to answer..."));
    m_waitingLabel->adjustSize();
    // Example: host 400x300 and label 200x20 place the label at (100, 140), centred.
    m_waitingLabel->move((width() - m_waitingLabel->width()) / 2, (height() - m_waitingLabel->height()) / 2);
    m_waitingLabel->show();
    m_waitingLabel->raise();
}

void CSubRemoteCfg::Withdraw(unsigned sequence)
{
    if (m_services.withdraw)
        m_services.withdraw(sequence);
}

// The command number is not used; a reply is matched by its sequence number alone.
void CSubRemoteCfg::OnGetConfigReply(unsigned sequence, int, int result)
{
    OnReply(sequence, result);
}

void CSubRemoteCfg::OnSetConfigReply(unsigned sequence, int, int result)
{
    OnReply(sequence, result);
}

void CSubRemoteCfg::OnReply(unsigned sequence, int result)
{
    {
        QMutexLocker lock(&m_mutex);
        // No armed wait, or a reply already kept for it: the reply is dropped.
        if (!m_armed || m_done)
            return;
        if (m_pending == 0) {
            // The post has not returned its number yet: keep the reply; the
            // waiting side looks it up once it knows the number.
            m_early[sequence] = result;
            return;
        }
        if (sequence != m_pending)
            return;  // a late reply of an earlier request
        // Kept before the signal, so the wait never returns an older result.
        m_result = result;
        m_done = true;
    }
    // Emitted outside the lock; the queued connection quits the waiting loop.
    emit sig_exit();
}

// Only widget targets and the listed input types are considered, and only while a wait is armed.
bool CSubRemoteCfg::eventFilter(QObject *watched, QEvent *event)
{
    // While a callback waits, clicks and keys have no effect anywhere.
    if (watched->isWidgetType() && IsUserInput(event->type())) {
        QMutexLocker lock(&m_mutex);
        if (m_armed)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
