/*
 * Builds the business page from an option pane holding a toolbox of permitted sections and a
 * right-hand area that shows one page at a time. InitSections creates a section for each granted
 * spec and records its toolbox index in m_sections. switchPage maps the index back to a kind and
 * calls the matching Show method. Each Show method hides the current page, creates its own page on
 * first use, wires it to its left-hand widget, and adds it to the right-hand layout. Pages are
 * kept after hiding and reused.
 */
#include "plans/BusManagePage.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmSourceList.h"
#include "emap/EMapEditPage.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "plans/PlanLog.h"
#include "plans/StorePlanPage.h"
#include "tvwall/TVWallOption.h"
#include "tvwall/TVWallPage.h"
#include "uikit/ToolBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>


namespace {

// One section: its kind, its catalogue title key, and the right number passed to HasRight.
struct SECTION_SPEC {
    int kind;
    const char *title;
    int right;
};

// Array order is toolbox order among granted sections; example: without rights 3 and 5, the tour
// section is index 0, e-map 1 and alarm link 2.
const SECTION_SPEC kSections[] = {
    {CBusManagePage::KIND_STORAGE, "busm.storagemanage", 3},
    {CBusManagePage::KIND_TOURPLAN, "busm.tourplan", 0},
    {CBusManagePage::KIND_TVWALL, "busm.TVWall", 5},
    {CBusManagePage::KIND_EMAP, "busm.EMap", 7},
    {CBusManagePage::KIND_ALARMLINK, "busm.AlarmLink", 6},
};

} // namespace

CBusManagePage::CBusManagePage(QWidget *parent) : QWidget(parent)
{
    resize(804, 448);
    m_pageLayout = new QHBoxLayout(this);
    m_pageLayout->setSpacing(0);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_options = planpages::Region(this, "Options");
    m_options->setMinimumWidth(180);
    m_options->setMaximumWidth(210);
    m_optionLayout = new QVBoxLayout(m_options);
    m_optionLayout->setContentsMargins(0, 0, 1, 0);
    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("widget"));
    m_right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_rightLayout = new QVBoxLayout(m_right);
    m_rightLayout->setSpacing(0);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);

    InitSections();
    m_options->setStyleSheet(QStringLiteral("QWidget#Options{border-right:1px solid gray;%1}")
                                 .arg(planpages::OemValue("/MultiView/MAIN_BKGround")));
}

CBusManagePage::~CBusManagePage() = default;

void CBusManagePage::InitSections()
{
    m_toolBox = new CMyToolBox(this);
    CDataCenter *dc = CDataCenter::GetInstance();
    int index = 0;
    // index advances only for sections that are made, so indices stay contiguous.
    for (const SECTION_SPEC &spec : kSections) {
        if (!dc->HasRight(spec.right))
            continue;
        QWidget *left = nullptr;
        switch (spec.kind) {
        case KIND_TOURPLAN:
            left = m_taskList = new CMonitorTaskList(this);
            break;
        case KIND_TVWALL:
            left = m_tvWallOption = new CTVWallOption(this);
            break;
        case KIND_EMAP:
            left = m_emapWidget = new QWidget(this);
            break;
        case KIND_ALARMLINK:
            left = m_alarmSourceList = new CAlarmSourceList(this);
            break;
        // The storage section gets an empty placeholder as its left-hand widget.
        default:
            left = new QWidget(this);
            break;
        }
        m_toolBox->AddItem(CatalogueText(spec.title), left, 0);
        m_sections[index++] = spec.kind;
    }
    m_optionLayout->addWidget(m_toolBox);
    m_optionLayout->addStretch(1);
    m_pageLayout->setAlignment(Qt::AlignLeft);
    ApplySideLayout();
    // switchPage receives the new toolbox index and resolves it through m_sections.
    connect(m_toolBox, qOverload<int>(&CMyToolBox::currentItemChanged), this, &CBusManagePage::switchPage);
    connect(m_toolBox, qOverload<QWidget *>(&CMyToolBox::currentItemChanging), this, &CBusManagePage::onSwitchPre);
}

void CBusManagePage::ApplySideLayout()
{
    CAppContext *ctx = CAppContext::Instance();
    // Both widgets are removed before being re-added, so calling this again reorders them instead
    // of duplicating them.
    m_pageLayout->removeWidget(m_options);
    m_pageLayout->removeWidget(m_right);
    // A non-zero nLeftRight puts the option pane on the right.
    if (ctx->nLeftRight != 0) {
        m_pageLayout->addWidget(m_right, 1);
        m_pageLayout->addWidget(m_options);
    } else {
        m_pageLayout->addWidget(m_options);
        m_pageLayout->addWidget(m_right, 1);
    }
    // A fixed width applies only when positive; otherwise the 180–210 range set in the constructor
    // stays.
    if (ctx->nPlaybackSideWidth > 0)
        m_options->setFixedWidth(ctx->nPlaybackSideWidth);
    const CAppContext::SideMargins &m = ctx->playbackSideMargins;
    m_optionLayout->setContentsMargins(m.left, m.top, m.right, m.bottom);
}

int CBusManagePage::SectionKind(int index) const
{
    const auto it = m_sections.find(index);
    // Unknown indices, including -1, give -1, and switchPage then does nothing.
    return it == m_sections.end() ? -1 : it->second;
}

int CBusManagePage::SectionIndex(int kind) const
{
    // Linear search; each kind appears at most once, so the first match is the only one.
    for (const auto &entry : m_sections) {
        if (entry.second == kind)
            return entry.first;
    }
    return -1;
}

void CBusManagePage::HideShownPage()
{
    if (!m_shownPage)
        return;
    // Only one page sits in the right-hand layout at a time; the hidden page is kept, not deleted.
    m_shownPage->hide();
    m_rightLayout->removeWidget(m_shownPage);
    m_shownPage = nullptr;
}

void CBusManagePage::ShowRightPage(QWidget *page)
{
    m_rightLayout->addWidget(page);
    page->show();
    m_shownPage = page;
}

void CBusManagePage::switchPage(int index)
{
    switch (SectionKind(index)) {
    case KIND_STORAGE: ShowStoragePage(); break;
    case KIND_TOURPLAN: ShowTourPlanPage(); break;
    case KIND_TVWALL: ShowTVWallPage(); break;
    case KIND_EMAP: ShowEMapPage(); break;
    case KIND_ALARMLINK: ShowAlarmLinkPage(); break;
    default: break;
    }
}

void CBusManagePage::ShowStoragePage()
{
    HideShownPage();
    if (!m_storePage)
        m_storePage = new CStorePlanPage(this);
    ShowRightPage(m_storePage);
}

void CBusManagePage::ShowTourPlanPage()
{
    HideShownPage();
    // Connections are made only once, when the editor is created; the tour kind exists only if its
    // section made m_taskList.
    if (!m_planWidget) {
        m_planWidget = new CMonitorPlanWidget(this);
        connect(m_taskList, &CListManageBase::itemCreated, m_planWidget, &CMonitorPlanWidget::newTaskCreated);
        connect(m_taskList, qOverload<CMyListItem *>(&CMyCtrlList::currentItemChanged), m_planWidget,
                &CMonitorPlanWidget::changeCurrentTask);
        connect(m_planWidget, &CMonitorPlanWidget::taskNameChanged, m_taskList,
                &CMonitorTaskList::setCurrentItemText);
        connect(m_planWidget, &CMonitorPlanWidget::saveAll, m_taskList, &CMonitorTaskList::onSaveTasks);
    }
    ShowRightPage(m_planWidget);
    // Each opening selects the first task again.
    m_taskList->SetCurrentIndex(0);
}

void CBusManagePage::MakeTVWallPage()
{
    m_tvWallPage = new CTVWallPage(this);
    // Kept hidden and out of the layout until its own section shows it.
    m_tvWallPage->hide();
    // Without the TV-wall section there is no option pane: nothing to follow.
    if (m_tvWallOption)
        connect(m_tvWallOption, &CTVWallOption::editModeChanged, m_tvWallPage, &CTVWallPage::changeEditMode);
}

void CBusManagePage::ShowTVWallPage()
{
    HideShownPage();
    if (!m_tvWallPage)
        MakeTVWallPage();
    ShowRightPage(m_tvWallPage);
}

void CBusManagePage::ShowEMapPage()
{
    HideShownPage();
    if (!m_emapPage)
        m_emapPage = new CEMapEditPage(this);
    ShowRightPage(m_emapPage);
}

void CBusManagePage::ShowAlarmLinkPage()
{
    // Made first because ConnectAlarmLinkPage connects from the TV-wall page.
    if (!m_tvWallPage)
        MakeTVWallPage();
    // Choosing the section while its page shows toggles it off; if clearing the selection reaches
    // switchPage, index -1 maps to no kind.
    if (m_shownPage) {
        const bool wasAlarmPage = m_shownPage == m_alarmLinkPage;
        HideShownPage();
        if (wasAlarmPage) {
            m_toolBox->setCurrentItem(-1);
            return;
        }
    }
    if (!m_alarmLinkPage) {
        m_alarmLinkPage = new CAlarmLinkagePage(this);
        m_alarmLinkPage->hide();
        ConnectAlarmLinkPage();
    }
    // The refresh is requested before the page enters the layout; the page itself stays hidden
    // here.
    emit sig_RefreshAlarmSourceList();
    // Shown by the source list once a source is current.
    m_rightLayout->addWidget(m_alarmLinkPage);
    m_shownPage = m_alarmLinkPage;
}

void CBusManagePage::ConnectAlarmLinkPage()
{
    // The source list exists only when its section was made, so the link signals are wired only
    // then.
    if (m_alarmSourceList) {
        connect(m_alarmSourceList, &CAlarmSourceList::sig_ShowCurrentAlarmLinkInfo, m_alarmLinkPage,
                &CAlarmLinkagePage::slot_ShowCurrentAlarmLinkInfo);
        connect(m_alarmSourceList, &CAlarmSourceList::sig_ShowAlarmPage, m_alarmLinkPage,
                &CAlarmLinkagePage::slot_ShowAlarmPage);
        connect(m_alarmLinkPage, &CAlarmLinkagePage::sig_saveAlarmSource, m_alarmSourceList,
                &CAlarmSourceList::slot_saveAlarmSource);
        connect(this, &CBusManagePage::sig_RefreshAlarmSourceList, m_alarmSourceList,
                &CAlarmSourceList::slot_refreshAllAlarmList);
    }
    // Decoder changes on the TV-wall page are passed on to the alarm-linkage page.
    connect(m_tvWallPage, &CTVWallPage::updateDecorderSetting, m_alarmLinkPage, &CAlarmLinkagePage::slot_updateDecoder);
}

void CBusManagePage::onSwitchPre(QWidget *left)
{
    // Acts only for the e-map section's left-hand widget, and only after the e-map page has been
    // created.
    if (left && left == m_emapWidget && m_emapPage)
        m_emapPage->onShowWaringMesaage();
}

void CBusManagePage::slot_showBusImage()
{
    show();
    // Index 0 is the first granted section, whichever kind that is.
    m_toolBox->setCurrentItem(0);
    m_toolBox->show();
}
