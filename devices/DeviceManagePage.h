#pragma once
// CDeviceManagePage: the device-management tab page of the main window. A
// narrow option column with a tool box whose one item is the group page
// (CGroupManagerWidget), beside the device list page (CDeviceAddPage). A
// group pressed on the left filters the device table on the right.
//
// As the main window's IDevicePage it gets, on the message thread, the LAN
// search progress and the replies to network changes; it touches no widget
// there and hands them on through queued signals.
//
// Threads: GUI thread; SearchResult, OnSetNetworkResponse and
// OnSetNetworkOverLanResponse on the message thread.

#include "devices/DevicePageServices.h"
#include "mainwindow/ports/DevicePagePort.h"

#include <QWidget>

#include <functional>

class CAppContext;
class CDeviceAddPage;
class CGroupManagerWidget;
class CMyToolBox;
class QHBoxLayout;
class QVBoxLayout;

class CDeviceManagePage : public QWidget, public IDevicePage
{
    Q_OBJECT
public:
    explicit CDeviceManagePage(QWidget *parent = nullptr, const DEVICE_PAGE_SERVICES &services = DEVICE_PAGE_SERVICES());
    ~CDeviceManagePage() override;

    void SearchResult(int result, int first, int second) override;
    void OnSetNetworkResponse(const PROCESS_MSG &request, const PROCESS_MSG &response) override;
    // No request of this page travels over the LAN: nothing to do.
    void OnSetNetworkOverLanResponse(const PROCESS_MSG &, const PROCESS_MSG &) override {}

    // Run first by the destructor, before anything of the page goes (the
    // page's factory withdraws its registration with the road there).
    void SetDetach(std::function<void()> detach) { m_detach = std::move(detach); }

    CDeviceAddPage *DevicePage() const { return m_pDevicePage; }
    CGroupManagerWidget *GroupPage() const { return m_pGroupPage; }
    CMyToolBox *ToolBox() const { return m_pToolBox; }
    QWidget *OptionColumn() const { return option; }
    QWidget *PageArea() const { return widget_2; }
    QHBoxLayout *ColumnsLayout() const { return horizontalLayout; }

signals:
    void sig_searchResult(int result, int count, int kind);

public slots:
    void switchPage(int index);

private:
    void OEMInterFaceTweaks(CAppContext *ctx);

    std::function<void()> m_detach;
    CMyToolBox *m_pToolBox = nullptr;
    CDeviceAddPage *m_pDevicePage = nullptr;
    CGroupManagerWidget *m_pGroupPage = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QWidget *option = nullptr;
    QVBoxLayout *optionLayout = nullptr;
    QWidget *widget_2 = nullptr;
    QVBoxLayout *pageLayout = nullptr;
};
