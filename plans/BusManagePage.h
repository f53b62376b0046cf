#pragma once
// CBusManagePage: the page of the main window's Business tab. An option pane
// holds an accordion (CMyToolBox) with one section per business area the
// logged-in user may use; making a section current shows that area's page in
// the rest of the page. Pages are made the first time their section opens,
// kept, and destroyed with the business page.
//
//   kind  section              right  left-hand widget   right-hand page
//   0     "busm.storagemanage"  3     (empty)            storage plan page
//   1     "busm.tourplan"       0     CMonitorTaskList   CMonitorPlanWidget
//   2     "busm.TVWall"         5     TV-wall options    TV-wall page
//   3     "busm.EMap"           7     (empty)            CEMapEditPage
//   4     "busm.AlarmLink"      6     alarm sources      alarm-linkage page
//
// A section is made only when the user has its right; the sections close
// up, so a section's toolbox index is its position among those made
// (SectionKind maps it back).
//
// The alarm-linkage page lists the decoders placed on the TV wall, so the
// TV-wall page is made (hidden) for it when it first opens, also for a user
// without the TV-wall section. Choosing the alarm-linkage section while its
// page shows closes the page and leaves no section current.
//
// Every opening of the tab (slot_showBusImage) returns to the first section;
// in the tour section the task list's first task is selected again. Leaving
// the e-map section with unsaved map changes asks the e-map page's question.
//
// GUI thread only; no locks.

#include <QWidget>

#include <map>

class CAlarmLinkagePage;
class CAlarmSourceList;
class CEMapEditPage;
class CMonitorPlanWidget;
class CMonitorTaskList;
class CMyToolBox;
class CStorePlanPage;
class CTVWallOption;
class CTVWallPage;
class QHBoxLayout;
class QVBoxLayout;

class CBusManagePage : public QWidget
{
    Q_OBJECT
public:
    enum SECTION_KIND : int {
        KIND_STORAGE = 0,
        KIND_TOURPLAN = 1,
        KIND_TVWALL = 2,
        KIND_EMAP = 3,
        KIND_ALARMLINK = 4,
    };

    explicit CBusManagePage(QWidget *parent = nullptr);
    ~CBusManagePage() override;

    // The kind of a toolbox index, -1 when the index names no section.
    int SectionKind(int index) const;
    // The toolbox index of a kind, -1 when the page has no such section.
    int SectionIndex(int kind) const;
    CMyToolBox *ToolBox() const { return m_toolBox; }
    QWidget *ShownPage() const { return m_shownPage; }
    QWidget *OptionPane() const { return m_options; }
    CMonitorTaskList *TaskList() const { return m_taskList; }
    CMonitorPlanWidget *PlanEditor() const { return m_planWidget; }
    CEMapEditPage *EMapPage() const { return m_emapPage; }
    CStorePlanPage *StoragePage() const { return m_storePage; }
    CTVWallOption *TVWallOption() const { return m_tvWallOption; }
    CTVWallPage *TVWallPage() const { return m_tvWallPage; }
    CAlarmSourceList *AlarmSourceList() const { return m_alarmSourceList; }
    CAlarmLinkagePage *AlarmLinkPage() const { return m_alarmLinkPage; }

signals:
    void sig_RefreshAlarmSourceList();

public slots:
    void switchPage(int index);
    void onSwitchPre(QWidget *left);
    void slot_showBusImage();

private:
    void InitSections();
    void ApplySideLayout();
    // Hides the shown page and takes it out of the right-hand layout.
    void HideShownPage();
    void ShowRightPage(QWidget *page);
    void ShowStoragePage();
    void ShowTourPlanPage();
    void ShowTVWallPage();
    void ShowEMapPage();
    void ShowAlarmLinkPage();
    void MakeTVWallPage();
    void ConnectAlarmLinkPage();

    QHBoxLayout *m_pageLayout = nullptr;
    QWidget *m_options = nullptr;
    QVBoxLayout *m_optionLayout = nullptr;
    QWidget *m_right = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    CMyToolBox *m_toolBox = nullptr;
    CMonitorTaskList *m_taskList = nullptr;
    CMonitorPlanWidget *m_planWidget = nullptr;
    CEMapEditPage *m_emapPage = nullptr;
    QWidget *m_emapWidget = nullptr;
    CStorePlanPage *m_storePage = nullptr;
    CTVWallOption *m_tvWallOption = nullptr;
    CTVWallPage *m_tvWallPage = nullptr;
    CAlarmSourceList *m_alarmSourceList = nullptr;
    CAlarmLinkagePage *m_alarmLinkPage = nullptr;
    QWidget *m_shownPage = nullptr;
    std::map<int, int> m_sections;  // toolbox index -> kind
};
