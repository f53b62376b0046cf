/*
 * Builds a model's log-in defaults from file G's "DeviceModels" keys, falling back to built-in
 * values when a key is missing. Each key is read through ReadConfigValue, under the shared file
 * lock. A vendor's own key overrides the shared key. VendorPort's port takes the place of the
 * shared default port only as the fallback for a missing vendor port. The two wrappers without a
 * folder take it from the data center's instance.
 */
#include "core/datacenter/DeviceModelDefaults.h"

#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/records/DeviceInfo.h"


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

// Key(3, "Port") gives "DeviceModels/Vendor3Port".
QString Key(int vendor, const char *field)
{
    return QStringLiteral("DeviceModels/Vendor%1%2").arg(vendor).arg(QLatin1String(field));
}

// Every key is read through the settings functions (under the file lock).
int ReadPort(const QString &dir, const QString &key, int absent)
{
    bool ok = false;
    const int port = ReadConfigValue(dir, key).toString().trimmed().toInt(&ok);
    // A value outside 1..65535, such as "0" or "70000", or text that is not a number, takes
    // `absent`.
    return ok && port >= 1 && port <= 65535 ? port : absent;
}

int DefaultPort(const QString &dir, int oemType)
{
    return oemType == kOemTypeWithOwnPort ? ReadPort(dir, QStringLiteral("DeviceModels/OemDefaultPort"), kOemDefaultPort)
                                          : ReadPort(dir, QStringLiteral("DeviceModels/DefaultPort"), kDefaultPort);
}

} // namespace

int DefaultDevicePort(const QString &globalDir, int oemType)
{
    return DefaultPort(globalDir, oemType);
}

DEVICE_MODEL_DEFAULTS ReadDeviceModelDefaults(const QString &globalDir, int vendor, int oemType)
{
    const QString &s = globalDir;
    DEVICE_MODEL_DEFAULTS d;
    const QString user = ReadConfigValue(s, QStringLiteral("DeviceModels/User")).toString();
    // The shared User key wins over "admin", and a non-empty vendor user then wins over both.
    d.strUser = user.isEmpty() ? QString::fromLatin1(kDefaultUser) : user;
    const QString vendorUser = ReadConfigValue(s, Key(vendor, "User")).toString();
    if (!vendorUser.isEmpty())
        d.strUser = vendorUser;
    d.strPassword = DecodeStoredSecret(ReadConfigValue(s, Key(vendor, "Password")).toString());
    const int own = VendorPort(vendor);
    // With no keys set, vendor 3 gets 37777; vendor 2 gets 3333 with oemType 2 and 34567 with any
    // other oemType.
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
