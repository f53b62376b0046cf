/*
 * Keeps one program-wide set of alarm-link rules behind a single mutex. Loading the file and
 * looking a rule up both take that mutex, and CloneAlarmLinkage hands back a copy, so the caller
 * may keep using it after the lock is released.
 */
#include "mainwindow/AlarmLinkRules.h"

#include "core/xmlstores/AlarmLinkConfig.h"

#include <QMutexLocker>

#include <limits>

CAlarmLinkRules *CAlarmLinkRules::Instance()
{
    // A function-local static, made on the first call and shared by every caller.
    static CAlarmLinkRules rules;
    return &rules;
}

CAlarmLinkRules::CAlarmLinkRules() : m_config(new CAlarmLinkConfig) {}

CAlarmLinkRules::~CAlarmLinkRules()
{
    delete m_config;
}

int CAlarmLinkRules::LoadAlarmLinkFile(const QString &path)
{
    const QByteArray file = path.toUtf8();
    QMutexLocker lock(&m_mutex);
    return m_config->LoadFromFile(file.constData());
}

CAlarmTypeLinkage *CloneAlarmLinkage(CAlarmLinkRules *rules, int deviceId, int channel, int channelType,
                                     int alarmType)
{
    constexpr int kShortMax = std::numeric_limits<short>::max();
    constexpr int kShortMin = std::numeric_limits<short>::min();
    // A channel or alarm type outside the short range gives null instead of being truncated by the
    // casts below.
    if (!rules || channel < kShortMin || channel > kShortMax || alarmType < kShortMin || alarmType > kShortMax)
        return nullptr;
    CAlarmTypeLinkage *clone = nullptr;
    rules->LockAlarmLink();
    if (CAlarmLinkConfig *config = rules->GetAlarmLinkConfig()) {
        const CAlarmLinkSource *source =
            config->FindSource(deviceId, static_cast<short>(channel), static_cast<short>(channelType));
        const CAlarmTypeLinkage *linkage = source ? source->FindTypeLinkage(static_cast<short>(alarmType)) : nullptr;
        // A missing source, a missing type rule, or a rule without policies all give null.
        if (linkage && !linkage->IsEmpty())
            clone = linkage->Clone();
    }
    rules->UnlockAlarmLink();
    return clone;
}
