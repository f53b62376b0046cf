#pragma once
// CTVWallPage: the TV-wall section of the business page. Left the wall editor
// (CTVWall), right a panel for one decoder channel at a time: the tour form
// (the channel's digital channel tour and the list of its remote-channel
// configurations) and, while one configuration is open, the remote-channel
// form. The option pane's edit mode decides what the page offers:
//
//   TVWALL_CONFIG_MODE  the wall is editable, Save writes TVWall.xml of the
//                       user's data folder; the right panel is hidden
//   TOUR_CONFIG_MODE    pressing a screen focuses that decoder channel: its
//                       tour is read from the decoder, edited here (drops of
//                       channels fill free configurations) and written back
//                       with Apply
//
// In both modes a monitor's screen button switches the decoder itself between
// one and four screens.
//
// Decoder requests go through the configuration front. Each request lends a
// block of the page's own, withdrawn when its answer comes or the page goes;
// the working copy (one tour entry per decoder channel of the focused
// decoder) changes on the GUI thread only. Answers about a decoder that is no
// longer focused are dropped.
//
// GUI thread only.

#include "platform/sdkabi/NetSdkTypes.h"
#include "tvwall/TVWallOption.h"

#include <QModelIndex>
#include <QWidget>

#include <list>
#include <memory>

class CClock;
class CMyTreeForChTour;
class CPictureButton;
class CTVWall;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTreeWidgetItem;

class CTVWallPage : public QWidget
{
    Q_OBJECT
public:
    explicit CTVWallPage(QWidget *parent = nullptr);
    ~CTVWallPage() override;

    // The clock of the operation-log time (null: the system clock).
    void SetClock(std::shared_ptr<CClock> clock);

    CTVWall *wall() const { return m_TVWall; }
    CMyTreeForChTour *channelList() const { return m_treeChannelList; }
    const DIGI_CH_TOUR_CFG &tourConfig() const { return *m_tourCfg; }
    int focusedDevice() const { return m_focusDevId; }
    int focusedChannel() const { return m_focusChannel; }
    // Requests whose answer has not come yet.
    int pendingRequests() const { return int(m_pending.size()); }

signals:
    // Save has written the layout: the decoders on the wall may have changed.
    void updateDecorderSetting();

public slots:
    void changeEditMode(EDITMODE editMode);
    void changeFocusedChannel(int DevID, int channelID);

protected slots:
    void on_m_cancelBtn_clicked();
    void onLinkModeChanged(int index);
    void updateDigiChTour(bool bSuccess, long decoder, int channel);
    void deviceLogined(long lDevID);
    void digiChTourCfgSeted(bool bSuccess, long decoder, int channel);
    void refreshDecodeScreenDiv(ulong lDevID);
    void screenDivisionSet(bool ok, ulong lDevID, int screens);
    void onDropEvent(const Tree_Item_Node &node);
    void OnTreeItemClicked(QTreeWidgetItem *item, int column);
    void onRomoteChannelModeUI(QModelIndex modelIndex);
    void onRomoteDeviceSelected(int index);
    void screenNumChanged(ulong devId, int num);

private slots:
    void on_m_saveBtn_clicked();
    void on_m_applyBtn_clicked();
    void on_m_tourCancelBtn_clicked();
    void on_m_determineBtn_clicked();
    void on_m_remoteCancelBtn_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Pending {
        unsigned seq = 0;
        bool write = false;
        long decoder = 0;
        int channel = 0;
        std::unique_ptr<DIGI_CH_TOUR_CFG> block;
    };

    void buildForm();
    QWidget *buildTourForm();
    QWidget *buildRemoteForm();
    void initControls();
    void fillComboItems();
    void setTexts();
    void showWallLayout();
    void showTourLayout();
    void clearTourForm();
    void showTourForm();
    void addTourListRow(int index);
    void fillTourList();
    void clearRemoteForm();
    bool storeRemoteForm();
    void postOperationLog();
    void prompt(const char *key, const char *titleKey, int iconKind);

    // Requests through the configuration front, each with a block of its own.
    void readTour(long decoder, int channel);
    void writeTour(long decoder, int channel);
    void postTour(bool write, long decoder, int channel);
    Pending takePending(bool write, long decoder, int channel);
    DIGI_CH_TOUR &focusedEntry();

    std::unique_ptr<DIGI_CH_TOUR_CFG> m_tourCfg;
    int m_focusDevId = -1;
    int m_focusChannel = 0;
    int m_editIndex = -1;
    int m_editStoredType = 0; // device-type code of the configuration open in the form
    bool m_editFull = false;  // the form shows every field of that configuration
    bool m_editAddress = false; // the form shows its address and channel
    QString m_editChannelText; // the channel field as the form opened
    std::list<Pending> m_pending;
    std::shared_ptr<CClock> m_clock;

    CTVWall *m_TVWall = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;
    QStackedWidget *rightStack = nullptr;
    CPictureButton *m_saveBtn = nullptr;
    CPictureButton *m_cancelBtn = nullptr;

    // Tour form.
    QLabel *m_lbtagetChannel = nullptr;
    QLabel *m_lbEnable = nullptr;
    CPictureButton *m_checkable = nullptr;
    QLabel *m_lbDecodePolicy = nullptr;
    QComboBox *m_cbDecodePolicy = nullptr;
    QLabel *m_lbAVDecode = nullptr;
    QComboBox *m_cbAVDecode = nullptr;
    QLabel *m_lbLinkMode = nullptr;
    QComboBox *m_cbLinkMode = nullptr;
    QLabel *m_lbCfgNum = nullptr;
    QLineEdit *m_leCfgNum = nullptr;
    QLabel *m_lbStayTime = nullptr;
    QSpinBox *m_spStayTime = nullptr;
    QLabel *m_lbChannelList = nullptr;
    CMyTreeForChTour *m_treeChannelList = nullptr;
    CPictureButton *m_applyBtn = nullptr;
    CPictureButton *m_tourCancelBtn = nullptr;

    // Remote-channel form.
    QLabel *m_lbRemotCfg = nullptr;
    QLabel *m_lbCfgName = nullptr;
    QLineEdit *m_leCfgName = nullptr;
    QLabel *m_lbDevType = nullptr;
    QComboBox *m_cbDevType = nullptr;
    QLabel *m_lbRmDev = nullptr;
    QComboBox *m_cbRmDev = nullptr;
    QLabel *m_lbIP = nullptr;
    QLineEdit *m_leIP = nullptr;
    QLabel *m_lbPort = nullptr;
    QLineEdit *m_lePort = nullptr;
    QLabel *m_lbRmChannel = nullptr;
    QComboBox *m_cbRmChannel = nullptr;
    QLabel *m_lbStreamType = nullptr;
    QComboBox *m_cbStreamType = nullptr;
    QLabel *m_lbProtocol = nullptr;
    QComboBox *m_cbProtocol = nullptr;
    QLabel *m_lbPreset = nullptr;
    QLineEdit *m_lePreset = nullptr;
    CPictureButton *m_presetEnable = nullptr;
    QLabel *m_lbUserName = nullptr;
    QLineEdit *m_leUserName = nullptr;
    QLabel *m_lbPassword = nullptr;
    QLineEdit *m_lePassword = nullptr;
    CPictureButton *m_determineBtn = nullptr;
    CPictureButton *m_remoteCancelBtn = nullptr;
};
