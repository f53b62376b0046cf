/*
 * Builds the file names of live recordings and snapshots from a vendor number, a device name or
 * address, a channel and a whole-second time, and keeps a replaceable process-wide clock for that
 * time. Every device-supplied part goes through the per-character sanitizer before it is joined
 * into a name. The clock pointer is only read or replaced under its mutex, and the system clock
 * stands in while none is set.
 */
#include "devicelayer/sessions/LiveFileNames.h"

#include "core/language/InitLanguage.h"
#include "core/util/ResultCodes.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

QMutex g_clockMutex;
std::shared_ptr<CClock> g_clock;  // guarded by g_clockMutex; null: the system clock

// Besides the listed separator and wildcard characters, anything below 0x20, DEL (0x7F) and any
// character Qt classes as a control character counts as forbidden.
bool IsForbiddenInFileName(QChar c)
{
    switch (c.unicode()) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
    }
}

} // namespace

void SetLiveClock(std::shared_ptr<CClock> clock)
{
    QMutexLocker lock(&g_clockMutex);
    g_clock = std::move(clock);
}

std::shared_ptr<CClock> LiveClock()
{
    QMutexLocker lock(&g_clockMutex);
    // The clock is returned by shared pointer, so a caller keeps the clock it got alive even if
    // SetLiveClock replaces it meanwhile.
    return g_clock ? g_clock : CClock::System();
}

QDateTime LiveNow()
{
    // Whole seconds, as the file names and record times give them.
    return QDateTime::fromSecsSinceEpoch(LiveClock()->NowSecs());
}

QString SanitizeFileNamePart(const QString &text)
{
    QString out = text;
    bool leading = true;
    // Only dots in the leading run become "_". For example, "..a.b" becomes "__a.b": once a
    // character other than a dot is seen, later dots stay as they are.
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (leading && c == QLatin1Char('.')) {
            out[i] = QLatin1Char('_');
            continue;
        }
        leading = false;
        if (IsForbiddenInFileName(c))
            out[i] = QLatin1Char('_');
    }
    return out;
}

QString MakeRecordFileName(int vendor, const QString &deviceName, int channel, int recordFileType,
                           const QDateTime &when)
{
    const bool avi = recordFileType == 1 && vendor != 4 && vendor != 9;
    // The channel is zero-based here and one-based in the name. Vendor 3, device "Cam/1", channel
    // 0 and record type 0 give "03_Cam_1_1_<yyyyMMdd_hhmmss>.h264".
    return QString::asprintf("%02d_", vendor) + SanitizeFileNamePart(deviceName) + QLatin1Char('_')
           + QString::number(channel + 1) + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_hhmmss"))
           + (avi ? QStringLiteral(".avi") : QStringLiteral(".h264"));
}

QString MakeCaptureFileName(const QString &deviceName, const QString &address, int channel, int captureSource,
                            int captureFormat, const QDateTime &when)
{
    QString prefix;
    if (captureSource == CAPTURE_SOURCE_USER) {
        prefix = QStringLiteral("[RealCapture]");
    } else {
        int type = 0;
        // type starts at 0, so if the conversion does not write it, the first alarm key is used.
        DeviceCodeToAlarmType(captureSource, &type);
        static const char *const kAlarmKeys[] = {"Alarm.AlarmSensor", "Alarm.Motion", "Alarm.Shelter",
                                                 "Alarm.Lost"};
        // Any type outside 0..3 also falls back to the first key.
        const char *key = (type >= 0 && type < 4) ? kAlarmKeys[type] : kAlarmKeys[0];
        const QString text = CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
        prefix = QStringLiteral("[%1]").arg(SanitizeFileNamePart(text));
    }
    const QString name = deviceName.isEmpty() ? address : deviceName;
    // The name is looked up as a translation under the "CRealPlayMdl" context first, and the
    // sanitizer runs afterwards, so a translated text is cleaned as well.
    const QString namePart =
        SanitizeFileNamePart(QCoreApplication::translate("CRealPlayMdl", name.toUtf8().constData()));
    const QString extension = captureFormat != 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    // One pass over the pattern, so "%" in a name is taken as it is.
    return QStringLiteral("%1[%2_%3]%4")
               .arg(prefix, namePart, QString::number(channel + 1),
                    when.toString(QStringLiteral("yyyyMMdd_hhmmss")))
           + extension;
}
