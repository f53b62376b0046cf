#pragma once
// The two PTZ function dialogs of the PTZ panel. Both set up the stored PTZ
// functions of one camera channel: its presets, its tours (routes of preset
// points), the left and right limits of its line scan and the recording of
// its pattern.
// - CPtzFuncSetWidgetEx serves every device whose vendor id is not 2:
//   presets by number and name; tours of points with their own speed and
//   stay time, shown in a tour table only for vendors 4 and 6; a vendor 6
//   device only lets the last point of a tour be deleted.
// - CPtzFunctionSetWidget serves vendor 2 devices: a preset page listing the
//   channel's presets with name, speed and stay time, and a tour page that
//   builds tours from the cached presets.
// Edits go out as configuration commands (252-258) with the dialog's window
// in nContextId; the line-scan and pattern buttons emit sig_btnClicked with
// the panel codes 42, 43, 46 and 47 (stop flag 0), which the panel passes to
// the live-video front. The tables are drawn from the data center's caches,
// which the configuration module keeps; the dialogs store nothing.
//
// Preset numbers are 1-255 (the preset record holds one byte); a preset name
// is at most 31 bytes of UTF-8 (the name edit refuses more).
//
// A cached tour point's bytes, as the tour commands fill them: byte 1 the
// point's index, byte 2 the preset number, byte 3 the speed, byte 4 the stay
// time.
//
// Threads: the dialogs are widgets of the GUI thread; their constructors,
// Init and the slots run there. OnResponse is entered on the main window's
// message thread; it only queues the reply to the GUI thread, where the
// tables change and the caches are read (each look-up copies under the data
// center's lock). A queued reply of a dialog that is gone is dropped by Qt.

#include "core/appcontext/ProcessMsg.h"
#include "liveview/PtzServices.h"
#include "uikit/TitleDialog.h"
#include "uikit/Utf8LengthValidator.h"


#include <string>

class CPictureButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QWidget;

// What both dialogs share: the channel they are bound to, the line-scan and
// pattern buttons, the message helpers and the reply road.
class CPtzDialogBase : public CTitleDialog
{
    Q_OBJECT
public:
    int Window() const { return m_window; }
    int DeviceId() const { return m_deviceId; }
    int Channel() const { return m_channel; }

    // Message thread (or any thread): queues the reply to the GUI thread.
    void OnResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);

    QToolButton *m_btnSetLeft = nullptr;
    QToolButton *m_btnSetRignt = nullptr;
    QToolButton *m_btnStartSet = nullptr;
    QToolButton *m_btnStopSet = nullptr;
    QLabel *m_lbScanPattern = nullptr;
    QLabel *m_lbLineScan = nullptr;
    QLabel *m_lbPattern = nullptr;

signals:
    void sig_btnClicked(int nCommand, int nStop);

public slots:
    void slot_OnbtnSetLeft();
    void slot_OnBtnSetRight();
    void slot_OnBtnStartSet();
    void slot_OnBtnStopSet();
    // The tour part both dialogs share: clear the chosen tour, show a tour.
    void slot_OnBtnClearTrace();
    void slot_OnTraceValueChanged(int tour);

protected:
    CPtzDialogBase(const PTZ_SERVICES &services, QWidget *parent);

    // GUI thread: a reply of this dialog's own, with result 0.
    virtual void HandleOwnResponse(const PROCESS_MSG &request) = 0;
    // The tour the dialog's tour field names.
    virtual int SelectedTour() const = 0;
    // Fills the tour table with the cached points of a tour.
    virtual void DrawTour(int tour) = 0;

    // The line-scan and pattern buttons with their labels.
    void MakeScanPatternButtons(QWidget *owner);
    CPictureButton *MakeButton(const QString &key, QWidget *owner);
    void Bind(int window, int deviceId, int channel);
    // True while the dialog's window plays live video.
    bool WindowPlaysLive() const;
    std::string Key() const;
    // A zeroed request for the bound channel with the window in nContextId.
    PROCESS_MSG NewRequest(int command) const;
    int Post(PROCESS_MSG &msg);
    // The preset name of the edit as UTF-8, or the number when it is empty.
    static QByteArray PresetName(const QLineEdit *edit, int number);
    // Post the preset and tour edits both dialogs make, for the bound
    // channel; the callers check first that the window plays live video.
    void PostSetPreset(int preset, const QLineEdit *nameEdit, int speed, int stayTime);
    void PostDeletePreset(int preset, const QLineEdit *nameEdit);
    void PostClearTour(int tour);
    // Posts a command's record for the bound channel (its device and
    // channel are filled in here).
    template <class Record>
    void PostRecord(int command, Record rec)
    {
        rec.deviceId = m_deviceId;
        rec.channel = m_channel;
        PROCESS_MSG msg = NewRequest(command);
        rec.To(msg);
        Post(msg);
    }

    PTZ_SERVICES m_services;
    int m_window = -1;
    int m_deviceId = 0;
    int m_channel = 0;

private:
    void HandleResponse(const PROCESS_MSG &request, const PROCESS_MSG &response);
};

class CPtzFuncSetWidgetEx : public CPtzDialogBase
{
    Q_OBJECT
public:
    explicit CPtzFuncSetWidgetEx(QWidget *parent = nullptr, const PTZ_SERVICES &services = PTZ_SERVICES());

    // Binds the dialog to a channel and fills it from the caches; asks the
    // device for the tours of a vendor 4 or 6 device when none are cached.
    void Init(int window, int deviceId, int channel);

    int Vendor() const { return m_vendor; }
    int RememberedPointIndex() const { return m_pointIndex; }

    QToolButton *m_lbPreset = nullptr;
    QSpinBox *m_spinPoint = nullptr;
    QLineEdit *m_editName = nullptr;
    QToolButton *m_btnAddPoint = nullptr;
    QToolButton *m_btnDelPoint = nullptr;
    QToolButton *m_lbTour = nullptr;
    QSpinBox *m_spinTrace = nullptr;
    QSpinBox *m_spinPoint2 = nullptr;
    QLabel *m_lbTime = nullptr;
    QLineEdit *m_editName_2 = nullptr;
    QLabel *m_lbSpeed = nullptr;
    QLineEdit *m_editSpeed = nullptr;
    QTableWidget *m_tableTrace = nullptr;
    QToolButton *m_btnClear = nullptr;
    QToolButton *m_btnAddPoint_2 = nullptr;
    QToolButton *m_btnDelPoint_2 = nullptr;

public slots:
    void slot_OnBtnAddpoint();
    void slot_OnBtnDelpoint();
    void slot_OnBtnAddTracepoint();
    void slot_OnBtnDelTracepoint();
    void slot_OnListSelected(int row, int column);

protected:
    void HandleOwnResponse(const PROCESS_MSG &request) override;

private:
    int SelectedTour() const override;
    void DrawTour(int tour) override;
    void AppendTourRow(int preset, int stayTime, int speed, int index);
    // An edit's number: decimal, 1 when empty, 0 when not a number.
    static int EditNumber(const QLineEdit *edit);

    int m_vendor = 0;
    int m_pointIndex = 0;
};

class CPtzFunctionSetWidget : public CPtzDialogBase
{
    Q_OBJECT
public:
    explicit CPtzFunctionSetWidget(QWidget *parent = nullptr, const PTZ_SERVICES &services = PTZ_SERVICES());

    // Binds the dialog to a channel and fills both tables from the caches;
    // asks the device for presets and tours that are not cached.
    void Init(int window, int deviceId, int channel);

    QToolButton *m_lbPreset = nullptr;
    QToolButton *m_lbTour = nullptr;
    QWidget *m_widgetPreset = nullptr;
    QWidget *m_widgetTrace = nullptr;
    QSpinBox *m_spinPoint = nullptr;
    QLineEdit *m_editName = nullptr;
    QSpinBox *m_spinSpeed = nullptr;
    QSpinBox *m_spinTime = nullptr;
    QToolButton *m_btnAddPoint = nullptr;
    QToolButton *m_btnDelPoint = nullptr;
    QTableWidget *m_tablePoint = nullptr;
    QSpinBox *m_spinTrace = nullptr;
    QComboBox *m_cmbPointNum = nullptr;
    QToolButton *m_btnClear = nullptr;
    QToolButton *m_btnAddPoint_2 = nullptr;
    QToolButton *m_btnDelPoint_2 = nullptr;
    QTableWidget *m_tableTrace = nullptr;

public slots:
    void slot_OnBtnAddpoint();
    void slot_OnBtnDelpoint();
    void slot_OnBtnAddTracepoint();
    void slot_OnBtnDelTracepoint();
    void slot_OnTablePointListSel(int row, int column);
    void slot_OnBtnPreset();
    void slot_OnBtnTour();

protected:
    void HandleOwnResponse(const PROCESS_MSG &request) override;

private:
    void DrawPresets();
    void AddPresetRow(int number, const QString &name, int stayTime, int speed);
    void RemovePreset(int number);
    int SelectedTour() const override;
    void DrawTour(int tour) override;
    void AppendTourRow(int preset);
    void RemoveTourRows(int preset);
};
