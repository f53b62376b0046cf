#pragma once
// The plan-task page of the tools panel: the list of the monitor scheme's
// tasks (tours), one row per task with a start/stop switch.
// - CTourPlanListItem: one row; its switch reports (row, on).
// - CTourPlanList: rebuilds the rows from the scheme (only with the
//   monitor-plan right) and starts or stops tours through the plan runner,
//   keeping the context's running-plan marks (bTaskRunning, strRunningTask).
// - CPlanTaskContralWidget: the page holding the list; every showing
//   rebuilds it, so a tour started or stopped elsewhere shows its state.
//
// Threads: GUI thread only.

#include "liveview/tools/ToolsServices.h"
#include "uikit/ButtonLists.h"

#include <QWidget>

class QToolButton;

class CTourPlanListItem : public CMyListItem
{
    Q_OBJECT
public:
    // Data role under which the row index is kept.
    static constexpr int kRowRole = 32;

    CTourPlanListItem(const QString &text, const QString &appDir, QWidget *parent = nullptr);

    QToolButton *ExecuteButton() const { return m_BtnExecute; }
    // The name ends before the on/off switch.
    QRect TextRect() const override;

signals:
    void sig_TourChanged(int row, bool on);

public slots:
    void slot_executeTourChanged(bool on);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QToolButton *m_BtnExecute = nullptr;
};

class CTourPlanList : public CMyCtrlList
{
    Q_OBJECT
public:
    // `services` must be resolved (ResolveToolsServices).
    explicit CTourPlanList(const TOOLS_SERVICES &services, QWidget *parent = nullptr);

    CTourPlanListItem *TourItem(int row) const;

public slots:
    void slot_itemUpdate();
    void slot_changeTourPlan(int row, bool on);

private:
    // Stops the runner and clears the running-plan marks.
    void StopTour();

    TOOLS_SERVICES m_services;
};

class CPlanTaskContralWidget : public QWidget
{
    Q_OBJECT
public:
    // `services` must be resolved (ResolveToolsServices).
    explicit CPlanTaskContralWidget(const TOOLS_SERVICES &services, QWidget *parent = nullptr);

    CTourPlanList *TourList() const { return m_list; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    CTourPlanList *m_list = nullptr;
};
