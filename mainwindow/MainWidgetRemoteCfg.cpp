// The main window's host of the remote-configuration library.
#include "mainwindow/MainWidget.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/records/DeviceInfo.h"
#include "mainwindow/remotecfg/SubRemoteCfg.h"

#include <QDir>
#include <QPointer>
#include <QVBoxLayout>
#include <QSettings>

namespace {
constexpr int kDefaultRemoteConfigWaitSecs = 30;
constexpr int kMaxRemoteConfigWaitSecs = 3600;
constexpr char kRemoteConfigWaitKey[] = "Wait/RemoteConfigSeconds";
} // namespace

int CMainWidget::RemoteConfigWaitMs() const
{
    const QString file = QDir(CDataCenter::GetInstance()->GetGlobalConfigDir()).filePath(QLatin1String(CONFIG_FILE_NAME));
    QSettings settings(file, QSettings::IniFormat);
    bool ok = false;
    int secs = settings.value(QLatin1String(kRemoteConfigWaitKey), kDefaultRemoteConfigWaitSecs).toInt(&ok);
    // Beyond an hour the value is a typing error (and its milliseconds would
    // not fit an int): the default holds.
    if (!ok || secs <= 0 || secs > kMaxRemoteConfigWaitSecs)
        secs = kDefaultRemoteConfigWaitSecs;
    return secs * 1000;
}

// The host is the centre page of the remote configuration: it takes the
// centre area, and choosing a tab puts that tab's page in its place.
CSubRemoteCfg *CMainWidget::intPageRemoteCfg(ulong device)
{
    QPointer<QWidget> &page = m_pages[PAGE_REMOTE_CONFIG];
    if (!m_remoteCfg) {
        REMOTE_CFG_SERVICES services;
        services.clock = m_clock;
        services.timeoutMs = RemoteConfigWaitMs();
        m_remoteCfg = new CSubRemoteCfg(this, services);
        m_remoteCfg->hide();
        m_road.SetRemoteConfigHost(m_remoteCfg);
        if (page && page != m_remoteCfg) {
            if (m_curCenter == page) {
                m_centerLayout->removeWidget(page);
                m_curCenter = nullptr;
            }
            delete page.data();
        }
        page = m_remoteCfg;
    }
    m_optionWidget->hide();
    ShowCenterPage(PAGE_REMOTE_CONFIG);
    m_centerLayout->activate();  // the library's page is placed over the host's final area
    m_remoteCfg->SetDevice(static_cast<int>(device));
    m_remoteCfg->ShowConfigWindow(true);
    return m_remoteCfg;
}

void CMainWidget::slot_ShowRemoteConfigure(const DEVICE_INFO *device)
{
    if (device)
        intPageRemoteCfg(static_cast<ulong>(device->nID));
}
