#pragma once
// CSystemManagePage: the system tab's page. It shows the settings record
// (SYSTEM_CONFIG) of the data center, applies an edited copy of it whole under
// the settings lock and saves both Config.ini files, writes or removes the
// client's autostart entry, lists the changes that need a restart of the
// application and offers it, and offers to restart the backup process when a
// setting it reads changed.
//
// Every show reloads the controls from the record, so edits not confirmed
// with OK are dropped when the tab is left, and a row opened with its Change
// button is locked again. Change gives its row the keyboard focus. A control
// the operator did not change writes back the stored value (a stored 1 MB
// of free space stays 1 MB, a log time above the spin box's range stays).
// The two server addresses must be "host:port" with a port of 1 to 65535
// when changed; anything else is refused with a prompt and nothing is
// stored.
// A changed picture, manual-record or download folder that the client
// cannot write into (tried for real) is refused the same way, the prompt
// naming the folder and the system's reason.
//
// Threads: GUI thread only.

#include "core/datacenter/SystemConfig.h"

#include <QHash>
#include <QWidget>

#include <functional>

class CEladticTitle;
class CMainWidget;
class CPictureButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTimeEdit;
class QToolButton;

struct SYSTEM_PAGE_SERVICES {
    // A question with OK and Cancel (text, title): 1 for OK. Empty: the
    // common prompt box.
    std::function<int(const QString &text, const QString &title)> ask;
    // A message with OK only. Empty: the common prompt box.
    std::function<void(const QString &text, const QString &title)> tell;
    // A folder chooser (caption, start folder): the folder, empty when
    // cancelled. Empty: QFileDialog.
    std::function<QString(const QString &caption, const QString &start)> chooseFolder;
    // The autostart folder; empty: AutoStartFolder().
    QString autoStartFolder;
    // The client's executable for the autostart entry; empty: this process's.
    QString clientPath;
};

class CSystemManagePage : public QWidget
{
    Q_OBJECT
public:
    // `window` receives the restart and the backup command; null in tests.
    explicit CSystemManagePage(CMainWidget *window, QWidget *parent = nullptr,
                               SYSTEM_PAGE_SERVICES services = SYSTEM_PAGE_SERVICES());
    ~CSystemManagePage() override;

    // Copies the record into the controls (every show does).
    void LoadFromConfig();

signals:
    // 4: restart the backup process.
    void sig_sendBackProgressInfo(int nType);

public slots:
    void on_m_btnOK_clicked();
    void on_m_btnRestart_clicked();
    void on_m_cmblanguage_currentIndexChanged(int index);
    void on_m_leHandleRdPath_textChanged(const QString &text);
    void slot_OnBtnChangeArsp();
    void slot_OnZKP2PServerAddrChanged();
    void slot_OnZKP2PKeyChanged();
    void slot_OnSetCheckTimeEnable(bool enable);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    QWidget *AddSection(QGridLayout *grid, int row, const char *titleKey, QWidget *panel, CEladticTitle **title);
    void InitTexts();
    void ApplyStyles();
    void SelectStoredLanguage(const QString &language);
    // Applies the controls to `config`; false (nothing changed) when an
    // address is not "host:port".
    bool ApplyToConfig(SYSTEM_CONFIG *config);
    void ApplyDriveRule(const QString &path);
    void ToggleEdit(QLineEdit *edit, QToolButton *button, bool *editing);
    void ChooseFolder(QLineEdit *edit);
    int EditedValue(QSpinBox *box, int stored) const;
    int Ask(const QString &text);
    void Tell(const QString &text);
    // False, after telling the operator, when a number box holds a typed
    // number outside its range.
    bool NumbersInRange();
    // An edited picture, manual-record or download folder that the client
    // cannot write into is refused with its name and the system's reason
    // (false), its edit focused.
    bool FoldersWritable();
    static QString Tr(const char *key);

    CMainWidget *m_window;
    SYSTEM_PAGE_SERVICES m_services;

    int m_nLanguageIndex = -2; // no entry has it until a stored language matched
    bool m_bLanguageChanged = false;
    bool m_bBackupChanged = false;
    bool m_bArspChanged = false;
    bool m_bArspEditing = false;
    bool m_bRelayChanged = false;
    bool m_bRelayAddrEditing = false;
    bool m_bRelayKeyEditing = false;
    // The value each spin box showed after the last load.
    QHash<const QSpinBox *, int> m_shown;

    QScrollArea *m_pScrollArea = nullptr;
    QWidget *m_widgetPanel = nullptr;
    QWidget *m_maintenance = nullptr;
    CEladticTitle *m_lbBaseConf = nullptr;
    CEladticTitle *m_lbAlarmConf = nullptr;
    CEladticTitle *m_lbTimeCheckConf = nullptr;
    CEladticTitle *m_lbRecordConf = nullptr;
    CEladticTitle *m_lbOtherConf = nullptr;
    QFrame *m_basicConfPanel = nullptr;
    QFrame *m_alarmConfPanel = nullptr;
    QFrame *m_timeCheckConfPanel = nullptr;
    QFrame *m_recordConfPanel = nullptr;
    QFrame *m_otherConfPanel = nullptr;

    QLabel *m_lbLanguage = nullptr;
    QComboBox *m_cmblanguage = nullptr;
    QCheckBox *m_ckbAutoStart = nullptr;
    QCheckBox *m_ckAutoLogin = nullptr;
    QCheckBox *m_ckbRecordePlan = nullptr;
    QCheckBox *m_ckbRecoveryPreview = nullptr;
    QLabel *m_lbARSPAddr = nullptr;
    QLineEdit *m_leARSPAddr = nullptr;
    QToolButton *m_btnChange = nullptr;
    QLabel *m_lbZKP2PServerAddr = nullptr;
    QLineEdit *m_leZKP2PServerAddr = nullptr;
    QToolButton *m_btnZKAddrChange = nullptr;
    QLabel *m_lbZKP2PServerKey = nullptr;
    QLineEdit *m_leZKP2Pkey = nullptr;
    QToolButton *m_btnZKKey = nullptr;

    QCheckBox *m_ckbAlarmSound = nullptr;
    QLabel *m_lbSoundPath = nullptr;
    QLineEdit *m_leAlarmSoundPath = nullptr;
    CPictureButton *m_sound_preview = nullptr;
    QCheckBox *m_ckbAlarmDialog = nullptr;
    QLabel *m_lbDlgWndCount = nullptr;
    QSpinBox *m_spbDlgWndCount = nullptr;
    QCheckBox *m_ckEmap = nullptr;
    QCheckBox *m_ckbAcceptAll = nullptr;

    QCheckBox *m_ckbCheckTime = nullptr;
    QLabel *m_lbTime = nullptr;
    QTimeEdit *m_teTime = nullptr;
    QToolButton *m_dayButtons[7] = {};

    QLabel *m_lbPicturePath = nullptr;
    QLineEdit *m_lePicturePath = nullptr;
    CPictureButton *m_btnPicturePreview = nullptr;
    QLabel *m_lbPicName = nullptr;
    QLineEdit *m_edPicName = nullptr;
    QLabel *m_lbHandleRdPath = nullptr;
    QLineEdit *m_leHandleRdPath = nullptr;
    CPictureButton *m_btnHandlePreview = nullptr;
    QLabel *m_lbRemoteRdPath = nullptr;
    QLineEdit *m_leRemoteRdPath = nullptr;
    CPictureButton *m_btnRomotePreview = nullptr;
    QLabel *m_lbBackupRdPath = nullptr;
    QLineEdit *m_leBackupRdPath = nullptr;
    CPictureButton *m_btnBackupRd = nullptr;
    QLabel *m_lbPicType = nullptr;
    QRadioButton *m_radioJPEG = nullptr;
    QRadioButton *m_radioBMP = nullptr;
    QLabel *m_lbRecordType = nullptr;
    QRadioButton *m_radioavi = nullptr;
    QRadioButton *m_radioh264 = nullptr;
    QLabel *m_lbMinLimitSpace = nullptr;
    QSpinBox *m_spbMiniLimitSpace = nullptr;
    QLabel *m_lbTotalSpace = nullptr;
    QLabel *m_lbHandlePackInterval = nullptr;
    QSpinBox *m_spbHandPackInterval = nullptr;
    QCheckBox *m_ckbCover = nullptr;
    QLabel *m_lbTimePackInterval = nullptr;
    QSpinBox *m_spTimePackInterval = nullptr;
    QCheckBox *m_ckTimeCover = nullptr;

    QGroupBox *m_grbLogConf = nullptr;
    QLabel *m_lbAlarmLogSV = nullptr;
    QSpinBox *m_spbAlarmLogSV = nullptr;
    QLabel *m_lbSysLogSV = nullptr;
    QSpinBox *m_spbSysLogSV = nullptr;
    QGroupBox *m_grbUserConf = nullptr;
    QLabel *m_lbExport = nullptr;
    QLabel *m_lbImport = nullptr;

    QLabel *m_lbSysMaintenance = nullptr;
    QToolButton *m_btnOK = nullptr;
    QToolButton *m_btnRestart = nullptr;
};
