#pragma once
// The main window tests' device file (tests/data/mainwindow/data.xml) as the
// user's device store: copied into a test's temporary folder and read whole
// into the data center. Header only; GUI thread.

#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/XMLDeviceInfo.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Copies the file into `dir` as "data.xml" (writable by its owner) and loads
// it into the user's device store; the copy's path, empty on failure.
inline QString LoadUserDeviceFile(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("data.xml"));
    if (!QFile::copy(QStringLiteral(OVX_TEST_DATA_DIR "/mainwindow/data.xml"), file))
        return QString();
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    XMLDeviceInfo *store = CDataCenter::GetInstance()->GetUserDeviceStore();
    store->SetFullRecord(true);
    return store->LoadFile(file.toUtf8().constData()) == 0 ? file : QString();
}

} // namespace testsupport
