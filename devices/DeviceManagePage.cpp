#include "devices/DeviceManagePage.h"

#include "core/appcontext/AppContext.h"
#include "devices/DeviceAddPage.h"
#include "devices/GroupManagerWidget.h"
#include "uikit/NameFit.h"
#include "uikit/ToolBox.h"
#include "uikit/TreeWidth.h"

#include <QHBoxLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The most the left pane grows for long group names.
constexpr int kOptionMaxWidth = 320;

} // namespace

CDeviceManagePage::CDeviceManagePage(QWidget *parent, const DEVICE_PAGE_SERVICES &services)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CDeviceManagePage"));
    resize(766, 563);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    option = new QWidget(this);
    option->setObjectName(QStringLiteral("option"));
    option->setFixedWidth(210);
    optionLayout = new QVBoxLayout(option);
    optionLayout->setSpacing(0);
    optionLayout->setContentsMargins(0, 0, 1, 0);
    widget_2 = new QWidget(this);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    pageLayout = new QVBoxLayout(widget_2);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addWidget(option);
    horizontalLayout->addWidget(widget_2);

    if (CAppContext *ctx = devpage::Context(services))
        option->setStyleSheet(QStringLiteral("QWidget#option{%1}")
                                  .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"),
                                                          QStringLiteral("OEMStyle.conf"))));

    m_pToolBox = new CMyToolBox(this);
    m_pGroupPage = new CGroupManagerWidget(this, services);
    m_pToolBox->AddItem(devpage::Text("Dev.Device Group"), m_pGroupPage, 0);
    optionLayout->addWidget(m_pToolBox);
    OEMInterFaceTweaks(devpage::Context(services));
    // The pane as wide as the group tree's names need, from its own width
    // up to the cap: around the tree lie the pane's margins, the tool box
    // section's one-pixel sides and the group page's two frames of one
    // pixel a side. A longer name is cut with an ellipsis and shown whole
    // as a tool tip.
    const QMargins margins = optionLayout->contentsMargins();
    treewidth::FitPaneWidth(m_pGroupPage->Tree(), option, option->minimumWidth(), kOptionMaxWidth,
                            margins.left() + margins.right() + 2 + 4);
    namefit::ShowCutNameTips(m_pGroupPage->Tree());
    connect(m_pToolBox, QOverload<int>::of(&CMyToolBox::currentItemChanged), this, &CDeviceManagePage::switchPage);
    m_pDevicePage = new CDeviceAddPage(this, services);
    pageLayout->addWidget(m_pDevicePage);
    m_pToolBox->setCurrentItem(0);

    connect(this, &CDeviceManagePage::sig_searchResult, m_pDevicePage, &CDeviceAddPage::slot_searchResult);
    connect(m_pGroupPage, &CGroupManagerWidget::sig_selOrg, m_pDevicePage, &CDeviceAddPage::slot_selOrg);
}

CDeviceManagePage::~CDeviceManagePage()
{
    if (m_detach)
        m_detach();
}

void CDeviceManagePage::switchPage(int index)
{
    m_pDevicePage->OnPageSwitched(index);
}

void CDeviceManagePage::SearchResult(int result, int first, int second)
{
    emit sig_searchResult(result, first, second);
}

void CDeviceManagePage::OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response)
{
    if (m_pDevicePage)
        m_pDevicePage->OnSetNetworkResponse(request, response);
}

void CDeviceManagePage::OEMInterFaceTweaks(CAppContext *ctx)
{
    if (!ctx)
        return;
    const CAppContext::SideMargins &m = ctx->playbackSideMargins;
    // A skin without the side width keeps the form's.
    if (ctx->nPlaybackSideWidth > 0) {
        option->setFixedWidth(ctx->nPlaybackSideWidth);
        optionLayout->setContentsMargins(m.left, m.top, m.right, m.bottom);
        // At least the skin's width; wider with the pane.
        m_pGroupPage->setMinimumWidth(qMax(0, ctx->nPlaybackSideWidth - m.left - m.right));
    }
    if (ctx->nLeftRight != 0) {
        horizontalLayout->removeWidget(option);
        horizontalLayout->removeWidget(widget_2);
        horizontalLayout->addWidget(widget_2);
        horizontalLayout->addWidget(option);
    }
    int space = 0;
    ctx->GetMainSpacing(&space);
    horizontalLayout->setSpacing(space);
}
