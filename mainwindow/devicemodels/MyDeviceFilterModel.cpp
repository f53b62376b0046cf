/*
 * A single proxy over the shared device list model that filters column 0 by the kind letter in
 * DEVICE_FILTER_ROLE. SetFilterFlags turns the flag bits into a character-class expression matched
 * against that letter.
 */
#include "mainwindow/devicemodels/MyDeviceFilterModel.h"

#include "mainwindow/devicemodels/MyDeviceListModel.h"

#include <QRegularExpression>

CMyDeviceFilterModel *CMyDeviceFilterModel::s_instance = nullptr;

CMyDeviceFilterModel *CMyDeviceFilterModel::Instance()
{
    // Made on the first call; after Release, a later call makes a fresh proxy.
    if (!s_instance)
        s_instance = new CMyDeviceFilterModel();
    return s_instance;
}

void CMyDeviceFilterModel::Release()
{
    delete s_instance;
    s_instance = nullptr;
}

CMyDeviceFilterModel::CMyDeviceFilterModel()
{
    setSourceModel(CMyDeviceListModel::Instance());
    setFilterRole(DEVICE_FILTER_ROLE);
    setFilterKeyColumn(0);
}

CMyDeviceFilterModel::~CMyDeviceFilterModel()
{
    // Clears the shared pointer when this proxy is deleted by a path other than Release.
    if (s_instance == this)
        s_instance = nullptr;
}

void CMyDeviceFilterModel::SetFilterFlags(int flags)
{
    // Example: flags 1|8 (9) give "RC" and the pattern "[RC]", which keeps group and channel rows.
    QString letters;
    if (flags & FILTER_GROUP)
        letters += QLatin1Char('R');
    if (flags & FILTER_ENCODER)
        letters += QLatin1Char('E');
    if (flags & FILTER_DECODER)
        letters += QLatin1Char('D');
    if (flags & FILTER_CHANNEL)
        letters += QLatin1Char('C');
    // No letter: "[]" would be an invalid expression (a warning per row); a
    // valid expression that never matches shows the same empty view.
    const QString pattern = letters.isEmpty() ? QStringLiteral("(?!)") : QLatin1Char('[') + letters + QLatin1Char(']');
    setFilterRegularExpression(QRegularExpression(pattern));
}
