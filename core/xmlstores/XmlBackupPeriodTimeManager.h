#pragma once
// The weekly recording periods of the storage plan, kept in backupPeriod.xml
// and read by the backup process too, so element and attribute names, their
// order and number forms are fixed.
//
// Threads and locks: no lock. Loaded, edited and saved on the GUI thread.

#include "core/xmlstores/PlanXmlHelpers.h"
#include "core/xmlstores/XmlFile.h"

#include <cstddef>
#include <vector>

// One time period of a weekday.
class CXmlBackupPeriod
{
public:
    CXmlBackupPeriod(int index_, int status, int startTime, int endTime)
        : index(index_)
        , Status(status)
        , StartTime(startTime)
        , EndTime(endTime)
    {
    }
    virtual ~CXmlBackupPeriod() = default;

    int index;     // position within its weekday; not stored in the file
    int Status;
    int StartTime; // seconds after midnight
    int EndTime;   // seconds after midnight
};

// One weekday with its periods.
class CXmlBackupWeek
{
public:
    explicit CXmlBackupWeek(int weekNo)
        : WeekNo(weekNo)
    {
    }
    virtual ~CXmlBackupWeek() = default;
    CXmlBackupWeek(const CXmlBackupWeek &) = delete;
    CXmlBackupWeek &operator=(const CXmlBackupWeek &) = delete;

    CXmlBackupPeriod *AddPeriod(int index, int status, int startTime, int endTime);
    CXmlBackupPeriod *FindPeriod(int index) const;
    void ClearPeriods() { m_periods.Clear(); }
    CXmlBackupPeriod *FirstPeriod() { return m_periods.First(); }
    CXmlBackupPeriod *NextPeriod() { return m_periods.Next(); }
    // The periods in order, read without moving the cursor.
    const std::vector<CXmlBackupPeriod *> &Periods() const { return m_periods.Items(); }

    int WeekNo; // 0..6 in the order of the storage page's days

private:
    PlanXml::OwnedCursorList<CXmlBackupPeriod> m_periods;
};

class CXmlBackupPeriodTimeManager
{
public:
    static constexpr std::size_t kPathSize = 256;

    CXmlBackupPeriodTimeManager();
    virtual ~CXmlBackupPeriodTimeManager() = default;
    CXmlBackupPeriodTimeManager(const CXmlBackupPeriodTimeManager &) = delete;
    CXmlBackupPeriodTimeManager &operator=(const CXmlBackupPeriodTimeManager &) = delete;

    // Reads backupPeriod.xml and keeps its path. 0; -101 for a null path or
    // one that does not fit the path field (nothing changes); -102 when the
    // file is missing or not well-formed; -201 without the root element. A
    // file that is present but fails to load is not replaced by SaveToFile
    // until a later load succeeds.
    int LoadFromFile(const char *path);
    // 0; -101 without a path; -102 when the file cannot be written or failed
    // to load.
    int SaveToFile();

    CXmlBackupWeek *AddWeek(int weekNo);
    CXmlBackupWeek *FindWeek(int weekNo) const;
    void ClearWeeks() { m_weeks.Clear(); }
    // The weekdays in order.
    const std::vector<CXmlBackupWeek *> &Weeks() const { return m_weeks.Items(); }

private:
    void BuildXml(TiXmlDocument &doc) const;

    char m_path[kPathSize];
    PlanXml::OwnedCursorList<CXmlBackupWeek> m_weeks;
    DamagedFileGuard m_guard{DamagedFileGuard::LastLoadOnly};
};
