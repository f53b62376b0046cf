/*
 * Builds the live view's side panel: a scroll area whose content widget stacks collapsible
 * sections for the device tree, the PTZ control and the tools, each with a translated title and
 * sized to the skin's side width. Responses go to the PTZ widget. Colour values are queued to the
 * tools, log records are dropped, and every other notification goes to the device tree. The active
 * window goes to both PTZ and tools. The panel owns the tree's command object, and the tree holds
 * only a raw pointer to it.
 */
#include "liveview/RTMonitorOption.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "liveview/PTZContralWidget.h"
#include "liveview/devicetree/DeviceTreeCommands.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "uikit/ToolBox.h"

#include <QButtonGroup>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The PTZ right of a user.
constexpr int kPtzRight = 2;

// Without a language instance, the key itself is used as the text.
QString Text(const char *key)
{
    CInitLanguage *lang = CInitLanguage::Instance();
    const QString k = QString::fromLatin1(key);
    return lang ? lang->GetString(k) : k;
}

} // namespace

CRTMonitorOption::CRTMonitorOption(QWidget *parent, const RTMONITOR_SERVICES &services)
    : QScrollArea(parent), m_services(services)
{
    // 1. The content widget and its form; never a scroll bar.
    m_content = new QWidget;
    // Creates verticalLayout on m_content, which step 7 fills, so this must run before any section
    // is added.
    BuildForm();
    setWidget(m_content);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both bars off and wheelEvent empty, the panel never scrolls.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No frame: the sections take the panel's whole width.
    setFrameShape(QFrame::NoFrame);

    // 2-3. The skin's side width and background.
    CAppContext *app = CAppContext::Instance();
    // For example, a side width of 260 with margins of 9 and 9 gives 242 for the panel and each
    // section; a result of 0 or less leaves the widths unchanged.
    const int width = app->nMainSideWidth - app->mainSideMargins.left - app->mainSideMargins.right;
    if (width > 0)
        setFixedWidth(width);
    // The selector matches the object name BuildForm gives m_content.
    setStyleSheet(QStringLiteral("QWidget#CRTMonitorOption{%1 %2}")
                      .arg(app->GetBorderStyle(0),
                           app->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), QStringLiteral("OEMStyle.conf"))));

    // 4. The button group, the sections, the bodies and the titles.
    m_buttonGroup = new QButtonGroup(this);
    // Taken by reference so that each array slot receives its new section.
    for (CElasticWnd *&section : m_sections)
        section = new CElasticWnd(m_content);
    m_ptz = new PTZContralWidget(m_content, m_services.ptz);
    m_tools = new CToolsWidget(m_content, m_services.tools);
    m_deviceTree = new CDeviceTreeWidget(m_content);
    // The screen-division title is created hidden and is put in no section.
    m_titleScreenDiv = new CEladticTitle(Text("Right.ScreenDiv"), 0);
    m_titleScreenDiv->setParent(m_content);
    m_titleScreenDiv->hide();
    m_titlePtz = new CEladticTitle(Text("Right.PTZ Control"), 0);
    m_titleDevices = new CEladticTitle(Text("Right.Device List"), 0);
    m_titleTools = new CEladticTitle(Text("Right.Tools"), 0);

    // 5. Every section as wide as the panel.
    for (CElasticWnd *section : m_sections) {
        if (width > 0)
            section->setFixedWidth(width);
    }

    // 6. Titles, bodies and states.
    CElasticWnd *devices = m_sections[SECTION_DEVICES];
    devices->SetTitleWidget(m_titleDevices, true);
    devices->SetBodyWidget(m_deviceTree);
    // The device list cannot collapse; PTZ starts expanded and tools collapsed.
    devices->SetAlwaysExpanded(true);
    CElasticWnd *ptz = m_sections[SECTION_PTZ];
    ptz->SetTitleWidget(m_titlePtz, true);
    ptz->SetBodyWidget(m_ptz);
    ptz->SetExpanded(true);
    CElasticWnd *tools = m_sections[SECTION_TOOLS];
    tools->SetTitleWidget(m_titleTools, true);
    tools->SetBodyWidget(m_tools);
    tools->SetExpanded(false);

    // 7. Top-aligned, in this order.
    verticalLayout->setAlignment(Qt::AlignTop);
    for (CElasticWnd *section : m_sections) {
        verticalLayout->addWidget(section);
        section->show();
    }

    // 8. Connections of the panel's own signals.
    if (parent && parent->metaObject()->indexOfSlot("slot_changeWndNum(int)") >= 0) {
        connect(this, SIGNAL(sig_ChangeWndNum(int)), parent, SLOT(slot_changeWndNum(int)));
        connect(m_deviceTree, SIGNAL(sig_ChangeWndNum(int)), parent, SLOT(slot_changeWndNum(int)));
    }
    connect(m_tools, &CToolsWidget::sig_ShowAlarmvideoWnd, this, &CRTMonitorOption::slot_ShowAlarmVideoWnd);
    connect(m_buttonGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &CRTMonitorOption::slot_btnClicked);

    // 9. The PTZ section only for users with the PTZ right.
    CDataCenter *dc = m_services.dataCenter ? m_services.dataCenter : CDataCenter::GetInstance();
    // The whole section is hidden, title included, for users without this right.
    ptz->setVisible(dc->HasRight(kPtzRight));
}

CRTMonitorOption::~CRTMonitorOption()
{
    if (m_detach) {
        std::function<void()> detach;
        // Swapped out first, so the callback runs at most once and m_detach is already empty while
        // it runs.
        detach.swap(m_detach);
        detach();
    }
    // m_treeCommands is destroyed right after this body, before the child tree, so the tree must
    // stop pointing at it here.
    m_deviceTree->SetCommands(nullptr);
}

void CRTMonitorOption::SetTreeCommands(std::unique_ptr<IDeviceTreeCommands> commands)
{
    // The tree points at the new commands before the move frees the old ones.
    m_deviceTree->SetCommands(commands.get());
    m_treeCommands = std::move(commands);
}

void CRTMonitorOption::BuildForm()
{
    m_content->setObjectName(QStringLiteral("CRTMonitorOption"));
    m_content->resize(242, 104);
    // Minimum and maximum are equal, so the content stays 242 wide; SetMinAndMaxSize makes the
    // layout impose its own limits on it.
    m_content->setMinimumWidth(242);
    m_content->setMaximumWidth(242);
    m_content->setStyleSheet(QString());
    m_content->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(m_content);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

CElasticWnd *CRTMonitorOption::SectionWidget(int section) const
{
    // An out-of-range section gives null.
    return section >= 0 && section < SECTION_COUNT ? m_sections[section] : nullptr;
}

void CRTMonitorOption::OnNotify(const PROCESS_MSG &message)
{
    switch (message.nCommand) {
    case CMD_LOG_RECORD:
        return;
    case CMD_COLOR_VALUE: {
        // Queued on a copy, because the lambda runs later on the panel's thread, after the
        // caller's message may be gone.
        const PROCESS_MSG copy = message;
        QMetaObject::invokeMethod(
            this, [this, copy] { m_tools->OnColorValue(&copy); }, Qt::QueuedConnection);
        return;
    }
    default:
        // Device-state notifications are passed on without queuing.
        m_deviceTree->OnDeviceStateNotify(&message);
        return;
    }
}

void CRTMonitorOption::OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    m_ptz->OnResponse(request, response);
}

void CRTMonitorOption::SetActiveWnd(int window)
{
    m_ptz->SetActiveWnd(window);
    m_tools->SetActiveWnd(window);
}

void CRTMonitorOption::ChangeWndNum(int windows)
{
    emit sig_ChangeWndNum(windows);
}

void CRTMonitorOption::slot_ShowAlarmVideoWnd()
{
    emit sig_ShowAlarmVideoWnd();
}

void CRTMonitorOption::slot_btnClicked(QAbstractButton *)
{
}

// Wheel events are taken without scrolling.
void CRTMonitorOption::wheelEvent(QWheelEvent *)
{
}
