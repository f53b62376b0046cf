#pragma once
// CToolsMoreWidget: the "more" page of the tools panel: the e-map button, the
// alarm-video window button and the storage-plan switch, which starts,
// pauses or resumes the backup process by its state and always shows whether
// it records (backup state 2). A show-type row exists but stays hidden.
//
// Threads: GUI thread only. The backup notifier's signal may come from any
// thread; it reaches slot_ChangeBackUpBtn on the GUI thread.

#include "liveview/tools/ToolsServices.h"

#include <QWidget>

class CPictureButton;
class QGridLayout;
class QLabel;
class QToolButton;

class CToolsMoreWidget : public QWidget
{
    Q_OBJECT
public:
    // `services` must be resolved (ResolveToolsServices).
    explicit CToolsMoreWidget(const TOOLS_SERVICES &services, QWidget *parent = nullptr);

    void SetActiveWnd(int window);

    QToolButton *EmapButton() const { return m_btnEmap; }
    QToolButton *AlarmButton() const { return m_btnAlarm; }
    CPictureButton *StoragePlanButton() const { return m_btnStoragePlan; }
    QToolButton *ShowTypeButton() const { return m_btnShowType; }
    QLabel *ShowTypeLabel() const { return m_lbSVAC; }

signals:
    void sig_showAlarmVideoWnd();

public slots:
    void slot_ShowEmap();
    void slot_ShowAlarmVideoWnd();
    void slot_ChangeStoragePlan(bool checked);
    void slot_ChangeBackUpBtn();

private:
    void BuildForm();

    TOOLS_SERVICES m_services;
    QWidget *layoutWidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *m_lbEMap = nullptr;
    QLabel *m_lbAlarmLink = nullptr;
    QLabel *m_lbRdPlan = nullptr;
    QLabel *m_lbSVAC = nullptr;
    QToolButton *m_btnEmap = nullptr;
    QToolButton *m_btnAlarm = nullptr;
    CPictureButton *m_btnStoragePlan = nullptr;
    QToolButton *m_btnShowType = nullptr;
};
