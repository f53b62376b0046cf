/*
 * Maps seconds since 1970 to and from six date and time fields, in local time or in a given
 * QTimeZone. Each public overload passes a zone pointer, null meaning local time, to one shared
 * helper. The helpers build a QDate and a QTime from the fields first, so a field out of range is
 * caught before any zone arithmetic.
 */
#include "core/util/DateFields.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// `zone` null means local time.
QDateTime MakeDateTime(const QDate &date, const QTime &time, const QTimeZone *zone)
{
    return zone ? QDateTime(date, time, *zone) : QDateTime(date, time, Qt::LocalTime);
}

QDateTime InZone(const QDateTime &dt, const QTimeZone *zone)
{
    return zone ? dt.toTimeZone(*zone) : dt.toLocalTime();
}

bool FieldsToDateTime(const DATE_TIME_FIELDS &f, QDate *date, QTime *time)
{
    *date = QDate(f.nYear, f.nMonth, f.nDay);
    *time = QTime(f.nHour, f.nMinute, f.nSecond);
    // QDate and QTime are invalid for fields out of range, such as month 13 or hour 24, so either
    // check refuses the fields.
    return date->isValid() && time->isValid();
}

void Fill(DATE_TIME_FIELDS *out, const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    out->nYear = d.year();
    out->nMonth = d.month();
    out->nDay = d.day();
    out->nHour = t.hour();
    out->nMinute = t.minute();
    out->nSecond = t.second();
}

void ToFields(DATE_TIME_FIELDS *out, qint64 seconds, const QTimeZone *zone)
{
    if (!out)
        return;
    const QDateTime dt = zone ? QDateTime::fromSecsSinceEpoch(seconds, *zone)
                              : QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    // A moment that Qt cannot represent leaves `out` as it was.
    if (dt.isValid())
        Fill(out, dt);
}

qint64 ToTime(const DATE_TIME_FIELDS &fields, const QTimeZone *zone)
{
    QDate date;
    QTime time;
    if (!FieldsToDateTime(fields, &date, &time))
        return -1;
    const QDateTime dt = MakeDateTime(date, time, zone);
    // A wall time that gives an invalid QDateTime in the zone also returns -1.
    return dt.isValid() ? dt.toSecsSinceEpoch() : -1;
}

bool NextDay(const DATE_TIME_FIELDS &fields, DATE_TIME_FIELDS *out, const QTimeZone *zone)
{
    QDate date;
    QTime time;
    if (!out || !FieldsToDateTime(fields, &date, &time))
        return false;
    const QDate nextDate = date.addDays(1);
    QDateTime next = MakeDateTime(nextDate, time, zone);
    if (!next.isValid()) {
        // The time falls into the hour skipped by a change to summer time:
        // read it with the offset in force before the change.
        const QDateTime asUtc(nextDate, time, Qt::UTC);
        // The wall time is read as UTC and moved back by the offset in force a day earlier. For
        // example, with a change from +1 to +2 at 02:00, 02:30 becomes 01:30 UTC, which the zone
        // shows as 03:30.
        const QDateTime dayBefore = InZone(asUtc.addDays(-1), zone);
        next = InZone(asUtc.addSecs(-dayBefore.offsetFromUtc()), zone);
        if (!next.isValid())
            return false;
    }
    // This is the only write to `out`, so every false return leaves it unchanged.
    Fill(out, next);
    return true;
}

} // namespace

void TimeToDateFields(DATE_TIME_FIELDS *out, qint64 seconds)
{
    ToFields(out, seconds, nullptr);
}

void TimeToDateFields(DATE_TIME_FIELDS *out, qint64 seconds, const QTimeZone &zone)
{
    ToFields(out, seconds, &zone);
}

qint64 DateFieldsToTime(const DATE_TIME_FIELDS &fields)
{
    return ToTime(fields, nullptr);
}

qint64 DateFieldsToTime(const DATE_TIME_FIELDS &fields, const QTimeZone &zone)
{
    return ToTime(fields, &zone);
}

// The fields are taken by value, so `out` may point at the very struct that was passed in.
bool NextDayFields(DATE_TIME_FIELDS fields, DATE_TIME_FIELDS *out)
{
    return NextDay(fields, out, nullptr);
}

bool NextDayFields(DATE_TIME_FIELDS fields, DATE_TIME_FIELDS *out, const QTimeZone &zone)
{
    return NextDay(fields, out, &zone);
}
