// The main window's host of the remote-configuration library.
#include "mainwindow/MainWidget.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "mainwindow/remotecfg/SubRemoteCfg.h"

#include <QDir>
#include <QSettings>

namespace {
constexpr int kDefaultRemoteConfigWaitSecs = 30;
constexpr char kRemoteConfigWaitKey[] = "Wait/RemoteConfigSeconds";
} // namespace

int CMainWidget::RemoteConfigWaitMs() const
{
    const QString file = QDir(CDataCenter::GetInstance()->GetGlobalConfigDir()).filePath(QLatin1String(CONFIG_FILE_NAME));
    QSettings settings(file, QSettings::IniFormat);
    bool ok = false;
    int secs = settings.value(QLatin1String(kRemoteConfigWaitKey), kDefaultRemoteConfigWaitSecs).toInt(&ok);
    if (!ok || secs <= 0)
        secs = kDefaultRemoteConfigWaitSecs;
    return secs * 1000;
}

CSubRemoteCfg *CMainWidget::intPageRemoteCfg(ulong device)
{
    if (!m_remoteCfg) {
        REMOTE_CFG_SERVICES services;
        services.clock = m_clock;
        services.timeoutMs = RemoteConfigWaitMs();
        m_remoteCfg = new CSubRemoteCfg(this, services);
        m_road.SetRemoteConfigHost(m_remoteCfg);
    }
    m_remoteCfg->SetDevice(static_cast<int>(device));
    m_remoteCfg->ShowConfigWindow(true);
    return m_remoteCfg;
}
