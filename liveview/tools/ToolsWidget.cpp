/*
 * Builds the tools panel as a grid with a bar of three checkable page buttons in row 0 and one
 * page in row 1. The buttons share a QButtonGroup, which is exclusive by default. slot_tabChange
 * makes each page on its first selection, keeps it, and swaps it into row 1, so only one page sits
 * in the layout at a time. SetActiveWnd reaches only pages that already exist, so a page made
 * later reads the active window when it is created. OnColorValue filters colour messages down to
 * the active window's channel before it emits them.
 */
#include "liveview/tools/ToolsWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/language/InitLanguage.h"
#include "devicelayer/protocol/LiveMessages.h"
#include "liveview/ColorControlWidget.h"
#include "liveview/tools/ToolsMoreWidget.h"
#include "liveview/tools/TourPlanList.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>

// Resolved once; the pages get this resolved copy, so none of them sees an empty member.
CToolsWidget::CToolsWidget(QWidget *parent, const TOOLS_SERVICES &services)
    : QFrame(parent), m_services(ResolveToolsServices(services))
{
    CAppContext *ctx = m_services.context;

    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_group = new QButtonGroup(this);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolsButtonBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    // Each button takes its text from the language catalogue key and stretches, so the three share
    // the bar's width equally.
    auto pageButton = [&](const char *key) {
        auto *b = new QToolButton(bar);
        b->setText(CatalogueText(key));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(b);
        barLayout->addWidget(b);
        return b;
    };
    m_btnPlanTask = pageButton("Tools.PlanTask");
    m_btnColor = pageButton("Tools.ColorContral");
    m_btnMore = pageButton("Tools.More");
    bar->setStyleSheet(ctx->GetStyleValue(QStringLiteral("/MultiView/RtMonitor_ToolsBtnGroup"),
                                          QStringLiteral("OEMStyle.conf")));
    m_layout->addWidget(bar, 0, 0, 1, 4);
    m_layout->setAlignment(Qt::AlignTop);

    setFixedSize(241, 150);
    setMaximumHeight(150);
    setObjectName(QStringLiteral("ToolsWidget"));
    if (ctx->GetOemType() == 2) {
        setStyleSheet(QStringLiteral("background:rgb(0,0,0);"));
    } else {
        setStyleSheet(QStringLiteral("QFrame#ToolsWidget{%1}")
                          .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"),
                                                  QStringLiteral("OEMStyle.conf"))));
    }
    // Overrides the fixed width of 241 whenever the side panel leaves room. For example,
    // nMainSideWidth 260 with margins 5 and 6 gives a width of 249; a result of 0 or less keeps
    // 241.
    const int sideWidth = ctx->nMainSideWidth - ctx->mainSideMargins.left - ctx->mainSideMargins.right;
    if (sideWidth > 0)
        setFixedWidth(sideWidth);

    m_btnColor->setChecked(true);
    // setChecked does not emit buttonClicked, so the first page is built by calling the slot
    // directly; the slot is connected only after this.
    slot_tabChange(m_btnColor);
    connect(m_group, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this, &CToolsWidget::slot_tabChange);
}

CToolsWidget::~CToolsWidget() = default;

void CToolsWidget::slot_tabChange(QAbstractButton *button)
{
    QWidget *page = nullptr;
    if (button == m_btnPlanTask) {
        if (!m_planTask)
            m_planTask = new CPlanTaskContralWidget(m_services, this);
        page = m_planTask;
    } else if (button == m_btnColor) {
        if (!m_color)
            m_color = new CColorControlWidget(this, m_services.color);
        page = m_color;
    } else if (button == m_btnMore) {
        if (!m_more) {
            m_more = new CToolsMoreWidget(m_services, this);
            // A page made after the active window changed missed those SetActiveWnd calls, so it
            // starts from the context's current value.
            m_more->SetActiveWnd(m_services.context->nActiveLiveWnd.load());
            connect(m_more, &CToolsMoreWidget::sig_showAlarmVideoWnd, this, &CToolsWidget::slot_showAlarmvideoWnd);
        }
        page = m_more;
    }
    // A click on the button of the page already shown, or on a button that is not one of the
    // three, changes nothing.
    if (!page || page == m_curPage)
        return;

    if (m_curPage) {
        m_curPage->hide();
        // The old page leaves the layout but stays a child of the panel, so it is reused with its
        // state when its button is chosen again.
        m_layout->removeWidget(m_curPage);
    }
    m_curPage = page;
    m_layout->addWidget(m_curPage, 1, 0, 1, 4);
    m_curPage->show();
}

void CToolsWidget::SetActiveWnd(int window)
{
    if (m_color)
        m_color->SetActiveWnd(window);
    if (m_more)
        m_more->SetActiveWnd(window);
}

int CToolsWidget::OnColorValue(const PROCESS_MSG *message)
{
    // Returns 0 in every case. The message is dropped for any other command, for an active index
    // outside 0..LIVE_WINDOWS-1, or for a device and channel that differ from the active window's.
    // For example, if the active window 3 shows device 7, channel 2, a value for device 7, channel
    // 1 is ignored.
    if (!message || message->nCommand != CMD_COLOR_VALUE)
        return 0;
    const int active = m_services.context->nActiveLiveWnd.load();
    if (active < 0 || active >= CAppContext::LIVE_WINDOWS)
        return 0;
    const CPlayWndInfo *wnd = m_services.context->GetWindow(active);
    const ColorValueMsg value = ColorValueMsg::From(*message);
    if (!wnd || wnd->nDeviceId != value.deviceId || wnd->nChannel != value.channel)
        return 0;
    emit sig_setColor(value.brightness, value.contrast, value.saturation, value.hue);
    return 0;
}

void CToolsWidget::slot_showAlarmvideoWnd()
{
    emit sig_ShowAlarmvideoWnd();
}
