#include "liveview/tools/ToolsWidget.h"

CToolsWidget::CToolsWidget(QWidget *parent, const TOOLS_SERVICES &services)
    : QWidget(parent)
    , m_services(services)
{
}

CToolsWidget::~CToolsWidget() = default;

void CToolsWidget::SetActiveWnd(int)
{
}

int CToolsWidget::OnColorValue(const PROCESS_MSG *)
{
    return 0;
}

void CToolsWidget::slot_showAlarmvideoWnd()
{
    emit sig_ShowAlarmvideoWnd();
}
