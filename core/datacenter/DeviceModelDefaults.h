#pragma once
// What the device record dialog fills in when the operator picks a model (a
// network-SDK vendor): the log-in user, password and port that devices of that
// vendor usually ship with, and the device type some vendors imply.
//
// The values are a table in the shared Config.ini (file G, section
// "DeviceModels"), so an installation can change them without a new build:
//   DefaultPort=34567        the port of a vendor without one of its own
//   OemDefaultPort=3333      the same for OEM style type 2
//   User=admin               the user of every vendor unless VendorNUser is set
//   VendorNUser, VendorNPassword, VendorNPort   one vendor's own values
// A missing or unreadable value takes the built-in default: user "admin",
// the ports of the vendors that have their own (3: 37777, 4: 8000, 5: 34567,
// 6: 6666, 7: 554, 9: 80), the default port otherwise, and an empty password
// (the factory passwords are shipped in the default Config.ini, never built
// in). A password may be stored enciphered ("ENC(...)", SystemConfig.h).
//
// Threads: any; reads only the file.

#include <QString>

struct DEVICE_MODEL_DEFAULTS {
    QString strUser;
    QString strPassword;
    int nPort = 0;
    // DEVICE_TYPE the model implies, or -1 when it leaves the type alone.
    int nDevType = -1;
    // True when the implied type may not be changed by the operator.
    bool bTypeLocked = false;
};

// The port for devices without a vendor of their own, in the file of
// `globalDir` (the folder of file G).
int DefaultDevicePort(const QString &globalDir, int oemType);
DEVICE_MODEL_DEFAULTS ReadDeviceModelDefaults(const QString &globalDir, int vendor, int oemType);

// The same, read from the data center's file G.
int DefaultDevicePort(int oemType);
DEVICE_MODEL_DEFAULTS GetDeviceModelDefaults(int vendor, int oemType);
