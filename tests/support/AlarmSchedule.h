// The default device file of the network SDK stand-in with the recorder's
// (DVR1) alarm schedule set by a test: each key of `values` (for instance
// "AlarmScheduleFirst") replaces that key's number in the recorder's section.
// False when the section lacks one of the keys.
#pragma once

#include <QRegularExpression>
#include <QString>

#include <initializer_list>
#include <utility>

namespace alarmschedule {

inline bool SetRecorderSchedule(QString *devices, std::initializer_list<std::pair<const char *, const char *>> values)
{
    for (const auto &key : values) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\[Device\\.DVR1\\][^\\[]*%1=(\\d+)").arg(QLatin1String(key.first)))
                .match(*devices);
        if (!m.hasMatch())
            return false;
        devices->replace(m.capturedStart(1), m.capturedLength(1), QLatin1String(key.second));
    }
    return true;
}

// A second after the log-in and then every five seconds, each alarm held two.
inline bool SetQuickRecorderSchedule(QString *devices)
{
    return SetRecorderSchedule(devices, {{"AlarmScheduleFirst", "1"}, {"AlarmScheduleEvery", "5"},
                                         {"AlarmScheduleHold", "2"}});
}

} // namespace alarmschedule
