#include "core/datacenter/DeviceModelDefaults.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/records/DeviceInfo.h"

#include <QDir>
#include <QSettings>

namespace {

constexpr int kDefaultPort = 34567;
constexpr int kOemDefaultPort = 3333;
constexpr int kOemTypeWithOwnPort = 2;
constexpr char kDefaultUser[] = "admin";

// Vendors whose devices listen on a port of their own.
int VendorPort(int vendor)
{
    switch (vendor) {
    case 3: return 37777;
    case 4: return 8000;
    case 5: return 34567;
    case 6: return 6666;
    case 7: return 554;
    case 9: return 80;
    default: return 0;
    }
}

QString Key(int vendor, const char *field)
{
    return QStringLiteral("DeviceModels/Vendor%1%2").arg(vendor).arg(QLatin1String(field));
}

int ReadPort(const QSettings &s, const QString &key, int absent)
{
    bool ok = false;
    const int port = s.value(key).toString().trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : absent;
}

QString ConfigPath(const QString &globalDir)
{
    return QDir(globalDir).filePath(QLatin1String(CONFIG_FILE_NAME));
}

int DefaultPort(const QSettings &s, int oemType)
{
    return oemType == kOemTypeWithOwnPort ? ReadPort(s, QStringLiteral("DeviceModels/OemDefaultPort"), kOemDefaultPort)
                                          : ReadPort(s, QStringLiteral("DeviceModels/DefaultPort"), kDefaultPort);
}

} // namespace

int DefaultDevicePort(const QString &globalDir, int oemType)
{
    QSettings s(ConfigPath(globalDir), QSettings::IniFormat);
    return DefaultPort(s, oemType);
}

DEVICE_MODEL_DEFAULTS ReadDeviceModelDefaults(const QString &globalDir, int vendor, int oemType)
{
    QSettings s(ConfigPath(globalDir), QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    DEVICE_MODEL_DEFAULTS d;
    const QString user = s.value(QStringLiteral("DeviceModels/User")).toString();
    d.strUser = user.isEmpty() ? QString::fromLatin1(kDefaultUser) : user;
    const QString vendorUser = s.value(Key(vendor, "User")).toString();
    if (!vendorUser.isEmpty())
        d.strUser = vendorUser;
    d.strPassword = DecodeStoredSecret(s.value(Key(vendor, "Password")).toString());
    const int own = VendorPort(vendor);
    d.nPort = ReadPort(s, Key(vendor, "Port"), own ? own : DefaultPort(s, oemType));
    if (vendor == 1 || vendor == 6)
        d.nDevType = DEVICE_TYPE_IPC;
    d.bTypeLocked = vendor == 1;
    return d;
}

int DefaultDevicePort(int oemType)
{
    return DefaultDevicePort(CDataCenter::GetInstance()->GetGlobalConfigDir(), oemType);
}

DEVICE_MODEL_DEFAULTS GetDeviceModelDefaults(int vendor, int oemType)
{
    return ReadDeviceModelDefaults(CDataCenter::GetInstance()->GetGlobalConfigDir(), vendor, oemType);
}
