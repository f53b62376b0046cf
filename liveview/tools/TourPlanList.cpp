/*
 * Builds the tour page, where each row is a list button holding an on/off switch whose click
 * reports the row index kept under kRowRole. CTourPlanList rebuilds its rows from the data
 * center's monitor scheme and shows the switch on for the task whose name equals the context's
 * strRunningTask. It turns switch clicks into stopTour and startTour calls and keeps bTaskRunning
 * and strRunningTask in step with them. The page rebuilds the list each time it is shown.
 */
#include "liveview/tools/TourPlanList.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/UserInfoStore.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "uikit/AppPictures.h"

#include <QLoggingCategory>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTourList, "ovx.liveview.tours", QtWarningMsg)

namespace {

// Right index passed to HasRight; without this right the list is not rebuilt at all.
constexpr int kRightMonitorPlan = 0;

} // namespace

// ---------------------------------------------------------------------------
// CTourPlanListItem

CTourPlanListItem::CTourPlanListItem(const QString &text, const QString &appDir, QWidget *parent)
    : CMyListItem(parent)
{
    SetText(text);
    setCheckable(false);
    setObjectName(QStringLiteral("CTourPlanListItem"));
    resize(257, 21);
    setFixedHeight(19);
    setStyleSheet(QStringLiteral(
        "QToolButton#CTourPlanListItem{border:0px;background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
        "stop:0 rgba(250, 250, 250, 255), stop:1 rgba(197, 197, 197, 255));}"
        "QToolButton#CTourPlanListItem:hover{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
        "stop:0 rgba(40, 120, 170, 255), stop:1 rgba(52, 105, 178, 255));}"
        "QToolButton#CTourPlanListItem:checked{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
        "stop:0 rgba(38, 112, 160, 255), stop:1 rgba(40, 90, 150, 255));}"));
    // Hovered or checked, the name is white on the blue gradients (whose
    // light ends are dark enough for it: 4.8:1 and better).
    SetSelectedTextColor(qRgb(255, 255, 255));

    m_BtnExecute = new QToolButton(this);
    m_BtnExecute->setObjectName(QStringLiteral("m_BtnExecute"));
    // Starting place only: resizeEvent moves the switch to the right edge once the row has its
    // real width.
    m_BtnExecute->setGeometry(180, 0, 31, 17);
    m_BtnExecute->setFixedSize(31, 17);
    m_BtnExecute->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_BtnExecute->setCheckable(true);
    m_BtnExecute->setChecked(false);
    m_BtnExecute->setStyleSheet(
        QStringLiteral("QToolButton{\nborder:0px;border-radius:5px;\nbackground-image:%1;\n}\n"
                       "QToolButton:checked {\nbackground-image:%2;\n}")
            .arg(AppPictures::StyleUrl(QStringLiteral("../Resources/icons/off.png"), appDir),
                 AppPictures::StyleUrl(QStringLiteral("../Resources/icons/on.png"), appDir)));
    connect(m_BtnExecute, &QToolButton::clicked, this, &CTourPlanListItem::slot_executeTourChanged);
}

void CTourPlanListItem::slot_executeTourChanged(bool on)
{
    // Row index comes from the item's data; `on` is the switch's checked state after the click.
    emit sig_TourChanged(Data(kRowRole).toInt(), on);
}

void CTourPlanListItem::paintEvent(QPaintEvent *e)
{
    CMyToolButton::paintEvent(e);
}

QRect CTourPlanListItem::TextRect() const
{
    // The name starts 10 px in and ends 4 px before the switch. For example, a 257 px row puts the
    // switch at x 221, so the text is 207 px wide. The 0 floor keeps a very narrow row from
    // getting a negative width.
    return QRect(10, 0, std::max(0, m_BtnExecute->x() - 4 - 10), height());
}

void CTourPlanListItem::resizeEvent(QResizeEvent *e)
{
    QToolButton::resizeEvent(e);
    // Keeps the switch 5 px from the right edge and centred vertically: in a 19 px row, the 17 px
    // switch sits at y 1.
    m_BtnExecute->move(width() - m_BtnExecute->width() - 5, (height() - m_BtnExecute->height()) / 2);
}

void CTourPlanListItem::mousePressEvent(QMouseEvent *e)
{
    QToolButton::mousePressEvent(e);
}

void CTourPlanListItem::mouseMoveEvent(QMouseEvent *e)
{
    QToolButton::mouseMoveEvent(e);
}

void CTourPlanListItem::mouseReleaseEvent(QMouseEvent *e)
{
    QToolButton::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------------------
// CTourPlanList

CTourPlanList::CTourPlanList(const TOOLS_SERVICES &services, QWidget *parent)
    : CMyCtrlList(parent), m_services(services)
{
}

CTourPlanListItem *CTourPlanList::TourItem(int row) const
{
    // Null when the item at `row` is not a CTourPlanListItem; callers skip such rows.
    return qobject_cast<CTourPlanListItem *>(ItemAt(row));
}

void CTourPlanList::slot_itemUpdate()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // Without the right, the rows from the last rebuild stay as they were.
    if (!dc->HasRight(kRightMonitorPlan))
        return;
    RemoveAllItems();
    const QString running = QString::fromStdString(m_services.context->strRunningTask);
    XMLMonitorScheme *scheme = dc->GetMonitorScheme();
    int row = 0;
    // Rows count the tasks from 0 in scheme order. slot_changeTourPlan walks the scheme again to
    // find the same position, so a changed scheme can shift what a row means.
    for (XMLTask *task = scheme->FirstTask(); task; task = scheme->NextTask(), ++row) {
        const QString name = QString::fromUtf8(task->GetName());
        auto *item = new CTourPlanListItem(name, m_services.appDir);
        // An empty running name matches no row, so no switch shows on when no plan is marked as
        // running.
        item->ExecuteButton()->setChecked(!running.isEmpty() && name == running);
        item->SetData(CTourPlanListItem::kRowRole, row);
        connect(item, &CTourPlanListItem::sig_TourChanged, this, &CTourPlanList::slot_changeTourPlan);
        AddItem(item);
    }
}

void CTourPlanList::StopTour()
{
    // The runner stops before the marks are cleared, so the marks never claim that nothing runs
    // while a plan still does.
    m_services.stopTour();
    m_services.context->bTaskRunning = 0;
    m_services.context->strRunningTask.clear();
}

void CTourPlanList::slot_changeTourPlan(int row, bool on)
{
    if (!on) {
        StopTour();
        return;
    }

    // Every other switch goes off. A plan started elsewhere (the main
    // window's tour button, a restored layout) has no switch on here but is
    // stopped all the same before the new one starts.
    bool stopped = false;
    for (int i = 0; i < Count(); ++i) {
        CTourPlanListItem *item = TourItem(i);
        // The clicked row and rows already off are skipped. setChecked does not emit clicked, so
        // switching another row off here does not re-enter this slot.
        if (!item || item->Data(CTourPlanListItem::kRowRole).toInt() == row || !item->ExecuteButton()->isChecked())
            continue;
        item->ExecuteButton()->setChecked(false);
        StopTour();
        stopped = true;
    }
    // No other switch was on, but bTaskRunning still marks a plan as running; it is stopped so
    // that two plans never run at once.
    if (!stopped && m_services.context->bTaskRunning.load() != 0)
        StopTour();

    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    int position = 0;
    // Walks to the row's position; for example, row 2 starts the third task.
    for (XMLTask *task = scheme->FirstTask(); task; task = scheme->NextTask(), ++position) {
        if (position != row)
            continue;
        m_services.startTour(*task);
        // The marks are set after startTour, so the next rebuild shows this row's switch on by
        // matching names.
        m_services.context->bTaskRunning = 1;
        m_services.context->strRunningTask = task->GetName();
        return;
    }

    // The scheme changed since the list was built: nothing starts, and the
    // row's switch does not claim otherwise.
    qCDebug(lcTourList) << "no task at row" << row;
    for (int i = 0; i < Count(); ++i) {
        CTourPlanListItem *item = TourItem(i);
        if (item && item->Data(CTourPlanListItem::kRowRole).toInt() == row)
            item->ExecuteButton()->setChecked(false);
    }
}

// ---------------------------------------------------------------------------
// CPlanTaskContralWidget

CPlanTaskContralWidget::CPlanTaskContralWidget(const TOOLS_SERVICES &services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CPlanTaskContralWidget"));
    resize(240, 130);
    setMinimumSize(240, 115);
    setMaximumSize(255, 1000);

    auto *layout = new QVBoxLayout(this);
    // Lets the layout grow the page to the list's minimum size, within the 240..255 width bounds
    // set above.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setContentsMargins(1, 1, 0, 0);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_list = new CTourPlanList(services, this);
    layout->addWidget(m_list);

    CAppContext *ctx = services.context;
    // OEM type 2 gets a plain black background instead of the configured style, the same choice
    // the tools panel makes.
    if (ctx->GetOemType() == 2) {
        setStyleSheet(QStringLiteral("background:rgb(0,0,0);"));
    } else {
        setStyleSheet(QStringLiteral("border:0px solid rgb(0,0,0);%1")
                          .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"),
                                                  QStringLiteral("OEMStyle.conf"))));
    }
}

void CPlanTaskContralWidget::showEvent(QShowEvent *e)
{
    // Rebuilt before the base show handler, so a tour started or stopped while the page was hidden
    // shows its state on the first paint.
    m_list->slot_itemUpdate();
    QWidget::showEvent(e);
}
