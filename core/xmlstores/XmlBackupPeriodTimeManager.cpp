/*
 * Holds the weekly backup periods in memory and moves them to and from one XML file. LoadFromFile
 * clears the weeks, keeps the path, then builds one CXmlBackupWeek per Week element and one
 * CXmlBackupPeriod per Period element. SaveToFile turns the same lists back into elements through
 * BuildXml and writes them to the kept path. The DamagedFileGuard member, scoped to the last load
 * only, refuses a save over a file that exists but failed to load.
 */
#include "core/xmlstores/XmlBackupPeriodTimeManager.h"

#include "core/util/FixedText.h"
#include "core/xmlstores/XmlFile.h"

#include <cstring>

CXmlBackupPeriod *CXmlBackupWeek::AddPeriod(int index, int status, int startTime, int endTime)
{
    auto *period = new CXmlBackupPeriod(index, status, startTime, endTime);
    m_periods.Append(period);
    return period;
}

CXmlBackupPeriod *CXmlBackupWeek::FindPeriod(int index) const
{
    return m_periods.FindFirst([&](const CXmlBackupPeriod &p) { return p.index == index; });
}

CXmlBackupPeriodTimeManager::CXmlBackupPeriodTimeManager()
{
    // A zeroed path makes SaveToFile before any load answer NoPath instead of writing anywhere.
    std::memset(m_path, 0, sizeof m_path);
}

CXmlBackupWeek *CXmlBackupPeriodTimeManager::AddWeek(int weekNo)
{
    auto *week = new CXmlBackupWeek(weekNo);
    m_weeks.Append(week);
    return week;
}

CXmlBackupWeek *CXmlBackupPeriodTimeManager::FindWeek(int weekNo) const
{
    return m_weeks.FindFirst([&](const CXmlBackupWeek &w) { return w.WeekNo == weekNo; });
}

int CXmlBackupPeriodTimeManager::LoadFromFile(const char *path)
{
    // A path that does not fit the path field is refused rather than cut,
    // so a later save can never go to a different file.
    if (!path || !*path || std::strlen(path) >= sizeof m_path)
        return XmlResult::NoPath;
    // The weeks are cleared and the path kept before the file is read, so after a failed load the
    // store is empty yet still points at this path; the guard then refuses a save while the
    // damaged file exists, and a missing file may simply be created.
    ClearWeeks();
    CopyFixedText(m_path, path);

    const QString filePath = PlanXml::PathFromUtf8(path);
    TiXmlDocument doc;
    const TiXmlElement *root = nullptr;
    const int loaded = m_guard.LoadRoot(filePath, doc, "BackupManager", &root);
    if (loaded != XmlResult::Ok)
        return loaded;
    if (const TiXmlElement *weeks = root->FirstChildElement("Weeks")) {
        for (const TiXmlElement *we = weeks->FirstChildElement("Week"); we;
             we = we->NextSiblingElement("Week")) {
            CXmlBackupWeek *week = AddWeek(PlanXml::IntAttributeOr(we, "WeekNo", 0));
            // Indices restart at 0 in each week and follow element order, since the file holds
            // none; a missing or unreadable attribute becomes 0.
            int index = 0;
            for (const TiXmlElement *pe = we->FirstChildElement("Period"); pe;
                 pe = pe->NextSiblingElement("Period")) {
                week->AddPeriod(index++, PlanXml::IntAttributeOr(pe, "Status", 0),
                                PlanXml::IntAttributeOr(pe, "StartTime", 0),
                                PlanXml::IntAttributeOr(pe, "EndTime", 0));
            }
        }
    }
    m_guard.NoteLoad(filePath, true);
    return XmlResult::Ok;
}

void CXmlBackupPeriodTimeManager::BuildXml(TiXmlDocument &doc) const
{
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("BackupManager");
    doc.LinkEndChild(root);
    if (m_weeks.IsEmpty())
        return;
    auto *weeks = new TiXmlElement("Weeks");
    root->LinkEndChild(weeks);
    for (const CXmlBackupWeek *week : m_weeks.Items()) {
        auto *we = new TiXmlElement("Week");
        PlanXml::SetSignedAttribute(we, "WeekNo", week->WeekNo);
        weeks->LinkEndChild(we);
        for (const CXmlBackupPeriod *p : week->Periods()) {
            auto *pe = new TiXmlElement("Period");
            PlanXml::SetSignedAttribute(pe, "Status", p->Status);
            PlanXml::SetSignedAttribute(pe, "StartTime", p->StartTime);
            PlanXml::SetSignedAttribute(pe, "EndTime", p->EndTime);
            we->LinkEndChild(pe);
        }
    }
}

int CXmlBackupPeriodTimeManager::SaveToFile()
{
    return m_guard.BuildAndSave(m_path, [this](TiXmlDocument &doc) { BuildXml(doc); });
}
