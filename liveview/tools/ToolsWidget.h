#pragma once
// CToolsWidget: the tools panel of the live-view side panel.
//
// Threads: GUI thread only.

#include "core/appcontext/ProcessMsg.h"

#include <QWidget>

// What the panel needs from outside; every member has a working default.
struct TOOLS_SERVICES {
};

class CToolsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CToolsWidget(QWidget *parent = nullptr, const TOOLS_SERVICES &services = TOOLS_SERVICES());
    ~CToolsWidget() override;

    // The active live window changed.
    void SetActiveWnd(int window);
    // CMD_COLOR_VALUE of the active window's channel moves the colour page.
    int OnColorValue(const PROCESS_MSG *message);

signals:
    void sig_setColor(int brightness, int contrast, int saturation, int hue);
    void sig_ShowAlarmvideoWnd();

public slots:
    void slot_showAlarmvideoWnd();

private:
    TOOLS_SERVICES m_services;
};
