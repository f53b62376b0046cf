#pragma once
// Conversion between seconds since 1970 and local date and time fields.
// The overloads without a zone use the local time zone; those with one use
// the given zone. No state and no locks: every thread may call them.

#include <QtGlobal>

class QTimeZone;

// Always local time (or the given zone's time).
struct DATE_TIME_FIELDS {
    qint32 nYear;    // four digits
    qint32 nMonth;   // 1-12
    qint32 nDay;     // 1-31
    qint32 nHour;    // 0-23
    qint32 nMinute;
    qint32 nSecond;
};

// Fills the six fields from the date and time of that moment.
void TimeToDateFields(DATE_TIME_FIELDS *out, qint64 seconds);
void TimeToDateFields(DATE_TIME_FIELDS *out, qint64 seconds, const QTimeZone &zone);

// Seconds since 1970 of that date and time; -1 when the fields do not name a
// valid date and time.
qint64 DateFieldsToTime(const DATE_TIME_FIELDS &fields);
qint64 DateFieldsToTime(const DATE_TIME_FIELDS &fields, const QTimeZone &zone);

// The same time of day on the next calendar day, so a change to or from
// summer time between the two does not shift the hour. When that time does not
// exist on the next day (it falls into the hour skipped by the change), the
// moment the clock shows instead is given. Returns false, leaving `out`
// unchanged, when the fields are not a valid date and time.
bool NextDayFields(DATE_TIME_FIELDS fields, DATE_TIME_FIELDS *out);
bool NextDayFields(DATE_TIME_FIELDS fields, DATE_TIME_FIELDS *out, const QTimeZone &zone);
