#pragma once
// The device management tests' world: a temporary ../User folder with the
// device file of tests/data/devices/data.xml (groups Root > Recorders,
// Cameras > Floor > Room and six devices, one of them in a group that does not
// exist) and the shipped Config.ini, loaded into the data center as the
// administrator's; a few SDK vendors; a main window without device services
// (its device and group operations are the real ones); a prompt recorder
// that answers the common prompt box; and the operation-log entries the
// window's message thread hands on (taken in on the GUI thread, queued: the
// test reads them there, and no other thread changes them).
//
// One world per test function: the main window releases the data center
// when it goes.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/AlarmInfo.h"
#include "core/util/Clock.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "devices/DevicePageServices.h"
#include "mainwindow/MainWidget.h"
#include "uikit/TipsDlg.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPair>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace devtest {

// A clock the test sets by hand.
class CFixedClock : public CClock
{
public:
    explicit CFixedClock(qint64 ms) : m_ms(ms) {}
    qint64 NowMs() const override { return m_ms; }

private:
    qint64 m_ms;
};

// Answers every prompt box with `answer` and keeps its text.
struct Prompts {
    QStringList texts;
    int answer = 1;
    Prompts()
    {
        TipsDlg::SetAnswerer([this](TipsDlg &box) {
            texts << box.TextLabel()->text();
            return answer;
        });
    }
    ~Prompts() { TipsDlg::SetAnswerer(TipsDlg::Answerer()); }
    Prompts(const Prompts &) = delete;
    Prompts &operator=(const Prompts &) = delete;
};

inline void AddVendor(int fac, const char *info)
{
    SDK_VENDOR_INFO v;
    v.nValid = 1;
    v.fac = fac;
    CopyFixedText(v.szInfo, info);
    CDataCenter::GetInstance()->AddSdkVendor(fac, v);
}

class World
{
public:
    static constexpr qint64 kNowMs = 1700000000000LL;

    bool SetUp(const MAIN_WIDGET_SERVICES &base = MAIN_WIDGET_SERVICES())
    {
        // The users folder's shape: the shared Config.ini beside the
        // administrator's folder.
        if (!QDir(m_dir.path()).mkpath(QStringLiteral("admin")))
            return false;
        const QString data = DataFile();
        const QString config = m_dir.filePath(QStringLiteral("Config.ini"));
        if (!QFile::copy(QStringLiteral(OVX_TEST_DATA_DIR "/devices/data.xml"), data)
            || !QFile::copy(QStringLiteral(OVX_SOURCE_DIR "/runtime/User/Config.ini"), config))
            return false;
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->SetUserName(QStringLiteral("admin"));
        dc->SetDataDirectory(m_dir.filePath(QStringLiteral("admin")));
        dc->SetGlobalConfigDir(m_dir.path());
        dc->LoadGroups();
        dc->LoadDevices();
        AddVendor(0, "Vendor NX");
        AddVendor(1, "Vendor One");
        AddVendor(3, "Vendor DH");
        AddVendor(4, "Vendor HIK");
        // Nothing left over from an earlier world reaches this one's log.
        PROCESS_MSG stale;
        while (CAppContext::Instance()->TakeFirstEvent(&stale) == 0) {
        }
        clock = std::make_shared<CFixedClock>(kNowMs);
        MAIN_WIDGET_SERVICES services = base;
        services.startDeviceServices = false;
        services.ask = [](const QString &, const QString &) { return 1; };
        services.exitLoop = [](int) {};
        if (!services.clock)
            services.clock = clock;
        window = std::make_unique<CMainWidget>(nullptr, services);
        logs.clear();
        logSink = std::make_unique<QObject>();
        QObject::connect(window.get(), &CMainWidget::sig_InsertOperateInfo, logSink.get(),
                         [this](long id, const QString &text) { logs.append(qMakePair(id, text)); },
                         Qt::QueuedConnection);
        return true;
    }

    ~World()
    {
        logSink.reset();
        window.reset();
    }

    QString DataFile() const { return m_dir.filePath(QStringLiteral("admin/data.xml")); }
    QString Dir() const { return m_dir.path(); }

    QByteArray DataXml() const
    {
        QFile f(DataFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the window's message thread past everything posted before now.
    // False when the marker posted behind it did not come back in time.
    bool DrainLogs()
    {
        PROCESS_MSG marker;
        marker.nKind = MSG_NOTIFY;
        marker.nCommand = CMD_LOG_RECORD;
        marker.nParam2 = 10;
        CopyFixedText(marker.szText, "marker");
        window->Context()->PostEvent(&marker);
        const QDeadlineTimer bound(10000);
        while (logs.isEmpty() || logs.last().second != QLatin1String("marker")) {
            if (bound.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        logs.removeLast();
        return true;
    }

    // The operation-log entries posted so far, in order; an entry not
    // stamped with the world's clock is marked; a last entry says when the
    // message thread did not come past them in time.
    QStringList Logs()
    {
        const bool drained = DrainLogs();
        QStringList out;
        for (const QPair<long, QString> &entry : logs) {
            QString text = entry.second;
            ALARM_INFO info;
            if (!window->Context()->FindAlarmInfo(unsigned(entry.first), &info)
                || info.tReceived != kNowMs / 1000)
                text += QStringLiteral(" (unstamped)");
            out << text;
        }
        if (!drained)
            out << QStringLiteral("(the message thread did not hand on a marker within its bound)");
        return out;
    }

    // The device file as the data center writes it now.
    QByteArray SavedXml()
    {
        CDataCenter::GetInstance()->SaveDeviceFile();
        return DataXml();
    }

    // The pages' services over this world's window and clock.
    DEVICE_PAGE_SERVICES PageServices(std::function<int(QDialog &)> runDialog = {})
    {
        DEVICE_PAGE_SERVICES s;
        s.window = window.get();
        s.clock = clock;
        s.runDialog = std::move(runDialog);
        return s;
    }

    DEVICE_INFO Device(int id)
    {
        DEVICE_INFO d;
        CDataCenter::GetInstance()->CopyDevice(id, &d);
        return d;
    }

    std::shared_ptr<CFixedClock> clock;
    std::unique_ptr<CMainWidget> window;
    // The entries (id, text), on the GUI thread.
    QList<QPair<long, QString>> logs;
    std::unique_ptr<QObject> logSink;

private:
    QTemporaryDir m_dir;
};

} // namespace devtest
