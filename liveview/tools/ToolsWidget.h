#pragma once
// CToolsWidget: the tools panel of the live-view side panel. Three page
// buttons switch between the plan-task page (tours), the colour page and the
// "more" page; each page is made on first use and kept. The colour page is
// the first one shown. The panel passes the active live window and the
// colour values of its channel to the pages.
//
// Threads: GUI thread, except OnColorValue, which the side panel may call on
// the main window's message thread: it only reads the active window's record
// and emits sig_setColor, which reaches the colour page queued.

#include "core/appcontext/ProcessMsg.h"
#include "liveview/tools/ToolsServices.h"

#include <QFrame>

class CColorControlWidget;
class CPlanTaskContralWidget;
class CToolsMoreWidget;
class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QToolButton;

class CToolsWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CToolsWidget(QWidget *parent = nullptr, const TOOLS_SERVICES &services = TOOLS_SERVICES());
    ~CToolsWidget() override;

    // The active live window changed.
    void SetActiveWnd(int window);
    // CMD_COLOR_VALUE of the active window's channel moves the colour page;
    // 0.
    int OnColorValue(const PROCESS_MSG *message);

    QToolButton *PlanTaskButton() const { return m_btnPlanTask; }
    QToolButton *ColorButton() const { return m_btnColor; }
    QToolButton *MoreButton() const { return m_btnMore; }
    QWidget *CurrentPage() const { return m_curPage; }
    CPlanTaskContralWidget *PlanTaskPage() const { return m_planTask; }
    CColorControlWidget *ColorPage() const { return m_color; }
    CToolsMoreWidget *MorePage() const { return m_more; }

signals:
    void sig_setColor(int brightness, int contrast, int saturation, int hue);
    void sig_ShowAlarmvideoWnd();

public slots:
    void slot_tabChange(QAbstractButton *button);
    void slot_showAlarmvideoWnd();

private:
    const TOOLS_SERVICES m_services;
    QGridLayout *m_layout = nullptr;
    QButtonGroup *m_group = nullptr;
    QToolButton *m_btnPlanTask = nullptr;
    QToolButton *m_btnColor = nullptr;
    QToolButton *m_btnMore = nullptr;
    QWidget *m_curPage = nullptr;
    CPlanTaskContralWidget *m_planTask = nullptr;
    CColorControlWidget *m_color = nullptr;
    CToolsMoreWidget *m_more = nullptr;
};
