#pragma once
// PTZContralWidget: the PTZ section of the live-view side panel. It drives
// the pan-tilt-zoom head of the camera in the active live window: the
// direction pad, zoom, focus and iris, speed, preset call, tour start and
// stop, scan, pattern, light and wiper. Every command button press and
// release becomes one SendPtzCommand(code, stop flag, 0) of the live-video
// front, which takes speed, preset and tour from the application context
// (nPtzSpeed, nPtzPreset, nPtzCruise), where the panel keeps them. The panel
// shows the preset names of the channel, mirrors which PTZ function runs on
// it, and owns the two function dialogs (PtzFunctionDialogs.h), to which it
// hands the preset and tour replies. The only message it posts itself is
// CMD_GET_PRESETS, to fill its preset names.
//
// Panel codes: pad 0-3 and 32-35 (push), centre 40 (toggle); lens 4-9
// (push); preset call 11 (push); tour 14, scan 44, pattern 48, light 16,
// wiper 15 (toggles); the dialogs add 42, 43, 46, 47. Stop flag 0 starts,
// 1 stops.
//
// How the side panel uses it: it makes one panel, calls SetActiveWnd
// whenever the active live window changes, and hands every reply the
// dispatcher routes to it (252-261) to OnResponse.
//
// Threads: a widget of the GUI thread; the constructor, SetActiveWnd and the
// slots run there. OnResponse is entered on the main window's message
// thread: it hands the reply to the dialogs' OnResponse and queues its own
// part to the GUI thread, where every widget change, cache read and window
// record read happens. The owner unregisters the side panel from the road
// before the panel is destroyed.

#include "core/appcontext/ProcessMsg.h"
#include "liveview/PtzServices.h"

#include <QFrame>

class CPTZButtons;
class CPtzFuncSetWidgetEx;
class CPtzFunctionSetWidget;
class CPushButton;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

class PTZContralWidget : public QFrame
{
    Q_OBJECT
public:
    explicit PTZContralWidget(QWidget *parent = nullptr, const PTZ_SERVICES &services = PTZ_SERVICES());
    ~PTZContralWidget() override;

    // The side panel: the active live window changed (0-63).
    void SetActiveWnd(int window);
    // Message thread: a reply routed to the side panel (252-261).
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);

    // The slider value, the current preset item's number and the current
    // tour text as a number.
    int GetSpeed() const;
    int GetPreset() const;
    int GetCruise() const;

    CPtzFunctionSetWidget *FunctionDialog() const { return m_funcDlg; }
    CPtzFuncSetWidgetEx *FunctionDialogEx() const { return m_funcDlgEx; }

    // The form.
    CPTZButtons *m_pad = nullptr;
    CPushButton *m_btnZoomAdd = nullptr;
    CPushButton *m_btnZoomDel = nullptr;
    CPushButton *m_btnFocusAdd = nullptr;
    CPushButton *m_btnFocusDel = nullptr;
    CPushButton *m_btnIrisAdd = nullptr;
    CPushButton *m_btnIrisDel = nullptr;
    QSlider *m_sliderSpeed = nullptr;
    QLabel *m_lbSpeedValue = nullptr;
    QComboBox *m_cmbPreset = nullptr;
    CPushButton *m_btnPresetCall = nullptr;
    QComboBox *m_cmbCruise = nullptr;
    CPushButton *m_btnCruise = nullptr;
    QToolButton *m_btnConfig = nullptr;
    CPushButton *m_btnScan = nullptr;
    CPushButton *m_btnPattern = nullptr;
    CPushButton *m_btnLight = nullptr;
    CPushButton *m_btnWiper = nullptr;

public slots:
    void slot_btnClicked(int nCommand, int nStop);
    void slot_SpeedValueChange(int nValue);
    void slot_PointValueChange(int nValue);
    void slot_CruiseValueChange(int);
    void slot_btnConfig();

private:
    void BuildForm();
    CPushButton *MakeCommandButton(int code, bool toggle);
    CPushButton *MakeSwitch(int code);
    void EnableControls(bool enable, int vendor);
    // Checks only the control of a running function (1 scan, 2 pattern,
    // 3 tour, 4 pad centre); 0 or anything else unchecks all four.
    void ShowRunningFunction(int function);
    void RefreshPresetList(int window, bool ask);
    // GUI thread: the panel's part of a reply.
    void HandleResponse(const PROCESS_MSG &request);

    PTZ_SERVICES m_services;
    CPtzFunctionSetWidget *m_funcDlg = nullptr;
    CPtzFuncSetWidgetEx *m_funcDlgEx = nullptr;
};
