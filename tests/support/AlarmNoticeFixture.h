#pragma once
// A context, a log database and devices for the alarm notice tests: a
// temporary installation (bin/ and User/), the data center's logged-in user,
// the log of that user opened in User/, and prompts recorded instead of
// shown. Header only; GUI thread.

#include "core/appcontext/AppContext.h"
#include "core/database/LogDatabase.h"
#include "core/datacenter/DataCenter.h"
#include "support/DeviceTreeFixture.h"
#include "uikit/TipsDlg.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace alarmtest {

// Gate: 4 channels, 2 alarm inputs; Yard: no name (shown by its address),
// 8 channels, no alarm inputs.
constexpr int kGate = 1;
constexpr int kYard = 2;

inline void StoreDevices()
{
    treetest::DeviceSpec gate;
    gate.id = kGate;
    gate.name = "Gate";
    gate.channels = 4;
    gate.alarmIn = 2;
    treetest::AddDevice(gate);
    treetest::DeviceSpec yard;
    yard.id = kYard;
    yard.channels = 8;
    yard.address = "10.0.0.9";
    treetest::AddDevice(yard);
}

struct Installation
{
    explicit Installation(const QString &user = QStringLiteral("admin"))
    {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("User"));
        ctx = std::make_unique<CAppContext>(Bin());
        CDataCenter::GetInstance()->SetUserName(user);
        log.SetUserName(user);
        log.Open(dir.path() + QStringLiteral("/User"));
        log.CreateTables();
        TipsDlg::SetAnswerer([this](TipsDlg &box) {
            prompts << box.objectName();
            return 1;
        });
    }
    ~Installation() { TipsDlg::SetAnswerer(nullptr); }

    QString Bin() const { return dir.path() + QStringLiteral("/bin"); }

    // A record taken into the pool as the main window takes one.
    unsigned Take(int device, int channel, int type, qint64 when)
    {
        ALARM_INFO info;
        info.nDeviceId = device;
        info.byChannel = static_cast<unsigned char>(channel);
        info.byType = static_cast<unsigned char>(type);
        info.byKind = type == 10 ? 0 : 1;
        info.tReceived = when;
        return ctx->NewAlarmInfo(info);
    }

    QTemporaryDir dir;
    std::unique_ptr<CAppContext> ctx;
    // On a clock that stands still: the tests' rows are dated in the past,
    // and the purge worker must not take them for rows past their retention.
    CLogDatabase log{std::make_shared<CManualClock>(QDateTime::currentMSecsSinceEpoch())};
    QStringList prompts;
};

} // namespace alarmtest
