/*
 * Builds and runs the system settings page: a scrolling form of five foldable sections above a
 * maintenance bar with OK and Restart buttons. Each time the page is shown, LoadFromConfig fills
 * the form from a copy of the data center's configuration and records every spin box's shown value
 * in m_shown. On OK the page checks the number boxes and any changed folders, then copies the form
 * into a fresh configuration copy through ApplyToConfig, stores and saves it, and updates the
 * autostart entry. It then offers to restart the application or the backup process. BuildForm must
 * run before every other step, because all later code uses the widget pointers it sets. The
 * SYSTEM_PAGE_SERVICES hooks, when set, replace the dialogs, the folder chooser, the autostart
 * folder and the client path.
 */
#include "accounts/SystemManagePage.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FolderAccess.h"
#include "core/util/TextUtil.h"
#include "mainwindow/MainWidget.h"
#include "platform/os/AutoStart.h"
#include "platform/os/DiskSpace.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

// Debug messages of this category are off unless enabled; the info and warning messages below,
// about refused folders and failed writes, are shown.
Q_LOGGING_CATEGORY(lcSystemPage, "ovx.accounts.system", QtInfoMsg)

namespace {

// Bits of the time-check day mask the page shows: 0 the check, 1-7 the days.
constexpr int kShownDayBits = 0xFF;
// The form's free-space maximum, kept when the drive cannot be read.
constexpr int kFormMaxFreeSpaceGb = 1000;
// Command of the backup process's restart.
constexpr int kRestartBackup = 4;

// Index d is one weekday, Monday first, in the same order as kDayNames and m_dayButtons; day d
// uses bit d + 1 of the time-check mask.
const char *const kDayKeys[7] = {"Sys.Mon.", "Sys.Tue.", "Sys.Wed.", "Sys.Thur.", "Sys.Fri.", "Sys.Sat.", "Sys.Sun."};
// Object names of the seven day buttons, indexed like kDayKeys.
const char *const kDayNames[7] = {"m_btnMonday", "m_btnTuesday", "m_btnWednesday", "m_btnThursday",
                                  "m_btnFriday", "m_btnSaturday", "m_btnSunday"};

// The small buttons' rules; %1 the skin's buttons folder (absolute).
const char kToolButtonRules[] =
    "QToolButton{border:1px solid #cccccc;border-radius:3px;background-image:url(%1/sys_minibtn_norm.png)}\n"
    "QToolButton:hover{color:white;background-image:url(%1/sys_minibtn_press.png)}\n"
    "QToolButton:disabled{color:white;background-image:url(%1/sys_minibtn_disable.png)}";

// Sets the object name and hands back the same pointer, so creating and naming fit in one
// expression; the "#name" style sheet selectors and the findChild lookups in ApplyStyles match on
// these names.
template <typename W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString AddressText(const QString &server, int port)
{
    return QStringLiteral("%1:%2").arg(server).arg(port);
}

// "host:port" with a host and a port of 1 to 65535.
bool ParseAddress(const QString &text, QString *server, int *port)
{
    QString host, rest;
    // A nonzero result from SplitAtColon refuses the text before anything is written.
    if (SplitAtColon(text, &host, &rest) != 0)
        return false;
    bool ok = false;
    // The port may carry spaces: "cam: 8000" parses to 8000, while "cam:0" or "cam:70000" is
    // refused by the range test.
    const int value = rest.trimmed().toInt(&ok);
    host = host.trimmed();
    // A host that is empty after trimming, or still holds a colon after the split, is refused. The
    // outputs are written only on success, so a caller's values stay untouched on failure.
    if (!ok || value < 1 || value > 65535 || host.isEmpty() || host.contains(QLatin1Char(':')))
        return false;
    *server = host;
    *port = value;
    return true;
}

} // namespace

// Looks the key up in the language singleton; the key is plain Latin-1 text such as "Sys.OK".
QString CSystemManagePage::Tr(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// Builds the widgets, sets their texts, selects the stored language, hides the unused rows and
// applies the skin. Signals are connected only after all of this, so filling the form does not run
// any slot.
CSystemManagePage::CSystemManagePage(CMainWidget *window, QWidget *parent, SYSTEM_PAGE_SERVICES services)
    : QWidget(parent), m_window(window), m_services(std::move(services))
{
    setObjectName(QStringLiteral("CSystemManagePage"));
    BuildForm();

    // All four radio buttons share m_recordConfPanel as parent, so Qt's automatic exclusivity
    // would let only one of the four be checked. The two groups split them into one picture-type
    // pair and one record-type pair.
    auto *pictures = new QButtonGroup(this);
    pictures->addButton(m_radioJPEG);
    pictures->addButton(m_radioBMP);
    pictures->setExclusive(true);
    auto *records = new QButtonGroup(this);
    records->addButton(m_radioavi);
    records->addButton(m_radioh264);
    records->setExclusive(true);

    // Languages: one entry per language file, its name as item data.
    for (const LANGUAGE_ENTRY &entry : CInitLanguage::Instance()->GetLanguageList())
        if (!entry.strLanguage.isEmpty())
            m_cmblanguage->addItem(CInitLanguage::Instance()->GetString(entry.strLanguage), entry.strLanguage);
    // The language combo must be filled before SelectStoredLanguage, which looks the stored
    // language up among the item data.
    InitTexts();
    SelectStoredLanguage(CDataCenter::GetInstance()->GetConfigCopy().strLanguage);

    // The hidden widgets still exist and are still loaded and saved; for example m_ckbCover and
    // the alarm sound fields go through LoadFromConfig and ApplyToConfig like visible ones.
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbTotalSpace, m_ckbAlarmSound, m_lbSoundPath, m_leAlarmSoundPath,
                                                       m_lbDlgWndCount, m_spbDlgWndCount, m_sound_preview, m_lbPicName,
                                                       m_edPicName, m_grbUserConf, m_ckbCover})
        w->hide();
    ApplyStyles();
    // SelectStoredLanguage can leave the flag set when the stored language matches no item; a
    // newly built page starts with nothing changed.
    m_bLanguageChanged = false;
    m_bBackupChanged = false;
    // The three address rows stay read-only until their Change button unlocks them through
    // ToggleEdit.
    m_leARSPAddr->setReadOnly(true);
    m_leZKP2PServerAddr->setReadOnly(true);
    m_leZKP2Pkey->setReadOnly(true);

    connect(m_btnOK, &QToolButton::clicked, this, &CSystemManagePage::on_m_btnOK_clicked);
    connect(m_btnRestart, &QToolButton::clicked, this, &CSystemManagePage::on_m_btnRestart_clicked);
    // Connected only after the combo was filled and selected, so the addItem and setCurrentIndex
    // calls above did not mark a language change.
    connect(m_cmblanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSystemManagePage::on_m_cmblanguage_currentIndexChanged);
    connect(m_leHandleRdPath, &QLineEdit::textChanged, this, &CSystemManagePage::on_m_leHandleRdPath_textChanged);
    connect(m_btnChange, &QToolButton::clicked, this, &CSystemManagePage::slot_OnBtnChangeArsp);
    connect(m_btnZKAddrChange, &QToolButton::clicked, this, &CSystemManagePage::slot_OnZKP2PServerAddrChanged);
    connect(m_btnZKKey, &QToolButton::clicked, this, &CSystemManagePage::slot_OnZKP2PKeyChanged);
    connect(m_ckbCheckTime, &QCheckBox::clicked, this, &CSystemManagePage::slot_OnSetCheckTimeEnable);
    // The time label follows the checkbox directly, while the time edit and day buttons follow it
    // through slot_OnSetCheckTimeEnable. clicked fires only on operator clicks and not on
    // setChecked, so LoadFromConfig sets these enabled states itself.
    connect(m_ckbCheckTime, &QCheckBox::clicked, m_lbTime, &QWidget::setEnabled);
    for (QWidget *w : std::initializer_list<QWidget *>{m_sound_preview, m_lbSoundPath, m_leAlarmSoundPath})
        connect(m_ckbAlarmSound, &QCheckBox::clicked, w, &QWidget::setEnabled);
    for (QWidget *w : std::initializer_list<QWidget *>{m_spbDlgWndCount, m_lbDlgWndCount})
        connect(m_ckbAlarmDialog, &QCheckBox::clicked, w, &QWidget::setEnabled);
    // Each chooser writes into its own edit; a new manual recording path then reaches
    // ApplyDriveRule through the textChanged connection above.
    connect(m_btnPicturePreview, &QToolButton::clicked, this, [this] { ChooseFolder(m_lePicturePath); });
    connect(m_btnHandlePreview, &QToolButton::clicked, this, [this] { ChooseFolder(m_leHandleRdPath); });
    connect(m_btnRomotePreview, &QToolButton::clicked, this, [this] { ChooseFolder(m_leRemoteRdPath); });
    connect(m_btnBackupRd, &QToolButton::clicked, this, [this] { ChooseFolder(m_leBackupRdPath); });
    // Without a main window the backup signal has no receiver, and the restart command emitted by
    // on_m_btnOK_clicked goes nowhere.
    if (m_window)
        connect(this, &CSystemManagePage::sig_sendBackProgressInfo, m_window, &CMainWidget::slot_SendBackUpProgress);
}

CSystemManagePage::~CSystemManagePage() = default;

// Adds one foldable section using two grid rows: the title in column 0 and a one-pixel flat group
// box as a rule in column 1 on row, and the panel across both columns on row + 1. The title's
// translation key is kept in its "textKey" property for InitTexts. Its checked signal shows or
// hides the panel.
QWidget *CSystemManagePage::AddSection(QGridLayout *grid, int row, const char *titleKey, QWidget *panel,
                                       CEladticTitle **title)
{
    *title = new CEladticTitle(m_widgetPanel);
    (*title)->setFixedHeight(20);
    QFont bold = (*title)->font();
    bold.setBold(true);
    (*title)->setFont(bold);
    (*title)->setProperty("textKey", QString::fromLatin1(titleKey));
    auto *rule = new QGroupBox(m_widgetPanel);
    rule->setFlat(true);
    rule->setFixedHeight(1);
    grid->addWidget(*title, row, 0);
    grid->addWidget(rule, row, 1);
    grid->addWidget(panel, row + 1, 0, 1, 2);
    (*title)->setChecked(true);
    connect(*title, &CEladticTitle::checked, panel, &QWidget::setVisible);
    return panel;
}

// Lays out the sections on grid rows 0-1 (basic, with the language row added on 2 and its panel
// moved to 3), 4-5 (alarm), 6-7 (time check), 8-9 (record store) and 10-11 (other). The scroll
// area holding them sits above the maintenance bar.
void CSystemManagePage::BuildForm()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_widgetPanel = Named(new QWidget, "m_widgetPanel");
    auto *sections = new QGridLayout(m_widgetPanel);

    // Basic Setting: the language row stays visible when folded.
    m_basicConfPanel = Named(new QFrame(m_widgetPanel), "m_basicConfPanel");
    m_basicConfPanel->setMaximumHeight(320);
    // AddSection places the basic panel on row 1; it is moved below the language row right after.
    AddSection(sections, 0, "Sys.Basic Setting", m_basicConfPanel, &m_lbBaseConf);
    m_lbBaseConf->setObjectName(QStringLiteral("m_lbBaseConf"));
    auto *languageRow = new QHBoxLayout;
    m_lbLanguage = Named(new QLabel(m_widgetPanel), "m_lbLanguage");
    m_cmblanguage = Named(new QComboBox(m_widgetPanel), "m_cmblanguage");
    m_cmblanguage->setMaximumSize(200, 25);
    languageRow->addWidget(m_lbLanguage);
    languageRow->addWidget(m_cmblanguage);
    languageRow->addStretch();
    // The language row is not inside m_basicConfPanel, so folding the title hides the panel but
    // leaves the language choice visible.
    sections->addLayout(languageRow, 2, 0, 1, 2);
    // The panel moves below the language row.
    sections->removeWidget(m_basicConfPanel);
    sections->addWidget(m_basicConfPanel, 3, 0, 1, 2);
    auto *basic = new QGridLayout(m_basicConfPanel);
    m_ckbAutoStart = Named(new QCheckBox(m_basicConfPanel), "m_ckbAutoStart");
    m_ckAutoLogin = Named(new QCheckBox(m_basicConfPanel), "m_ckAutoLogin");
    m_ckbRecordePlan = Named(new QCheckBox(m_basicConfPanel), "m_ckbRecordePlan");
    m_ckbRecoveryPreview = Named(new QCheckBox(m_basicConfPanel), "m_ckbRecoveryPreview");
    basic->addWidget(m_ckbAutoStart, 0, 0);
    basic->addWidget(m_ckAutoLogin, 0, 1);
    basic->addWidget(m_ckbRecordePlan, 1, 0);
    basic->addWidget(m_ckbRecoveryPreview, 1, 1);
    // One address row: label, edit and Change button in columns 0 to 2 of the basic grid, on rows
    // 2 to 4 below the four checkboxes.
    auto addressRow = [&](int row, const char *label, const char *edit, const char *button, QLabel **l, QLineEdit **e,
                          QToolButton **b) {
        *l = Named(new QLabel(m_basicConfPanel), label);
        *e = Named(new QLineEdit(m_basicConfPanel), edit);
        *b = Named(new QToolButton(m_basicConfPanel), button);
        (*b)->setMinimumSize(100, 21);
        basic->addWidget(*l, row, 0);
        basic->addWidget(*e, row, 1);
        basic->addWidget(*b, row, 2);
    };
    addressRow(2, "m_lbARSPAddr", "m_leARSPAddr", "m_btnChange", &m_lbARSPAddr, &m_leARSPAddr, &m_btnChange);
    addressRow(3, "m_lbZKP2PServerAddr", "m_leZKP2PServerAddr", "m_btnZKAddrChange", &m_lbZKP2PServerAddr,
               &m_leZKP2PServerAddr, &m_btnZKAddrChange);
    addressRow(4, "m_lbZKP2PServerKey", "m_leZKP2Pkey", "m_btnZKKey", &m_lbZKP2PServerKey, &m_leZKP2Pkey, &m_btnZKKey);
    // The relay key is a secret.
    m_leZKP2Pkey->setEchoMode(QLineEdit::Password);

    // Alarm Setting.
    m_alarmConfPanel = Named(new QFrame(m_widgetPanel), "m_alarmConfPanel");
    AddSection(sections, 4, "Sys.Alarm Setting", m_alarmConfPanel, &m_lbAlarmConf);
    m_lbAlarmConf->setObjectName(QStringLiteral("m_lbAlarmConf"));
    auto *alarm = new QGridLayout(m_alarmConfPanel);
    m_ckbAlarmSound = Named(new QCheckBox(m_alarmConfPanel), "m_ckbAlarmSound");
    m_lbSoundPath = Named(new QLabel(m_alarmConfPanel), "m_lbSoundPath");
    m_leAlarmSoundPath = Named(new QLineEdit(m_alarmConfPanel), "m_leAlarmSoundPath");
    m_sound_preview = Named(new CPictureButton(m_alarmConfPanel), "m_sound_preview");
    m_sound_preview->setText(QStringLiteral("..."));
    m_ckbAlarmDialog = Named(new QCheckBox(m_alarmConfPanel), "m_ckbAlarmDialog");
    m_lbDlgWndCount = Named(new QLabel(m_alarmConfPanel), "m_lbDlgWndCount");
    m_spbDlgWndCount = Named(new QSpinBox(m_alarmConfPanel), "m_spbDlgWndCount");
    // With a step of 3 the arrows move only between 1 and 4 (1 up gives 4, 4 down gives 1); 2 and
    // 3 can still be typed.
    m_spbDlgWndCount->setRange(1, 4);
    m_spbDlgWndCount->setSingleStep(3);
    m_ckEmap = Named(new QCheckBox(m_alarmConfPanel), "m_ckEmap");
    m_ckbAcceptAll = Named(new QCheckBox(m_alarmConfPanel), "m_ckbAcceptAll");
    // The sound and dialog-count rows start disabled; the checkbox connections in the constructor
    // and LoadFromConfig enable them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbSoundPath, m_leAlarmSoundPath, m_sound_preview,
                                                       m_lbDlgWndCount, m_spbDlgWndCount})
        w->setEnabled(false);
    alarm->addWidget(m_ckbAlarmSound, 0, 0);
    alarm->addWidget(m_lbSoundPath, 1, 0);
    alarm->addWidget(m_leAlarmSoundPath, 1, 1);
    alarm->addWidget(m_sound_preview, 1, 2);
    alarm->addWidget(m_ckbAlarmDialog, 2, 0);
    alarm->addWidget(m_lbDlgWndCount, 2, 1);
    alarm->addWidget(m_spbDlgWndCount, 2, 2);
    alarm->addWidget(m_ckEmap, 3, 0);
    alarm->addWidget(m_ckbAcceptAll, 4, 0);

    // Time Checking.
    m_timeCheckConfPanel = Named(new QFrame(m_widgetPanel), "m_timeCheckConfPanel");
    AddSection(sections, 6, "Sys.Time Checking", m_timeCheckConfPanel, &m_lbTimeCheckConf);
    m_lbTimeCheckConf->setObjectName(QStringLiteral("m_lbTimeCheckConf"));
    auto *time = new QHBoxLayout(m_timeCheckConfPanel);
    m_ckbCheckTime = Named(new QCheckBox(m_timeCheckConfPanel), "m_ckbCheckTime");
    m_lbTime = Named(new QLabel(m_timeCheckConfPanel), "m_lbTime");
    m_teTime = Named(new QTimeEdit(m_timeCheckConfPanel), "m_teTime");
    m_teTime->setDisplayFormat(QStringLiteral("hh:mm"));
    time->addWidget(m_ckbCheckTime);
    time->addSpacing(125);
    time->addWidget(m_lbTime);
    time->addWidget(m_teTime);
    m_lbTime->setEnabled(false);
    m_teTime->setEnabled(false);
    // Each day button is checkable and stays disabled until time checking is switched on; button d
    // shows kDayKeys[d] and maps to mask bit d + 1.
    for (int d = 0; d < 7; ++d) {
        m_dayButtons[d] = Named(new QToolButton(m_timeCheckConfPanel), kDayNames[d]);
        m_dayButtons[d]->setCheckable(true);
        m_dayButtons[d]->setEnabled(false);
        time->addWidget(m_dayButtons[d]);
    }
    time->addStretch();

    // Record Store.
    m_recordConfPanel = Named(new QFrame(m_widgetPanel), "m_recordConfPanel");
    AddSection(sections, 8, "Sys.Record Store", m_recordConfPanel, &m_lbRecordConf);
    m_lbRecordConf->setObjectName(QStringLiteral("m_lbRecordConf"));
    auto *record = new QGridLayout(m_recordConfPanel);
    // One path row: the edit spans columns 1 to 4 and the "..." chooser sits in column 5. A null
    // button pointer gives a row without a chooser, as used for the picture name row.
    auto pathRow = [&](int row, const char *label, const char *edit, const char *button, QLabel **l, QLineEdit **e,
                       CPictureButton **b) {
        *l = Named(new QLabel(m_recordConfPanel), label);
        *e = Named(new QLineEdit(m_recordConfPanel), edit);
        (*e)->setEnabled(false); // changed through its chooser only
        (*e)->setContextMenuPolicy(Qt::NoContextMenu);
        record->addWidget(*l, row, 0);
        record->addWidget(*e, row, 1, 1, 4);
        if (b) {
            *b = Named(new CPictureButton(m_recordConfPanel), button);
            (*b)->setText(QStringLiteral("..."));
            (*b)->setFixedSize(26, 21);
            record->addWidget(*b, row, 5);
        }
    };
    pathRow(0, "m_lbPicturePath", "m_lePicturePath", "m_btnPicturePreview", &m_lbPicturePath, &m_lePicturePath,
            &m_btnPicturePreview);
    pathRow(1, "m_lbPicName", "m_edPicName", nullptr, &m_lbPicName, &m_edPicName, nullptr);
    pathRow(2, "m_lbHandleRdPath", "m_leHandleRdPath", "m_btnHandlePreview", &m_lbHandleRdPath, &m_leHandleRdPath,
            &m_btnHandlePreview);
    pathRow(3, "m_lbRemoteRdPath", "m_leRemoteRdPath", "m_btnRomotePreview", &m_lbRemoteRdPath, &m_leRemoteRdPath,
            &m_btnRomotePreview);
    pathRow(4, "m_lbBackupRdPath", "m_leBackupRdPath", "m_btnBackupRd", &m_lbBackupRdPath, &m_leBackupRdPath,
            &m_btnBackupRd);
    m_lbPicType = Named(new QLabel(m_recordConfPanel), "m_lbPicType");
    m_radioJPEG = Named(new QRadioButton(QStringLiteral("JPEG"), m_recordConfPanel), "m_radioJPEG");
    m_radioBMP = Named(new QRadioButton(QStringLiteral("BMP"), m_recordConfPanel), "m_radioBMP");
    record->addWidget(m_lbPicType, 5, 0);
    record->addWidget(m_radioJPEG, 5, 1);
    record->addWidget(m_radioBMP, 5, 2);
    m_lbRecordType = Named(new QLabel(m_recordConfPanel), "m_lbRecordType");
    m_radioavi = Named(new QRadioButton(QStringLiteral("AVI"), m_recordConfPanel), "m_radioavi");
    m_radioh264 = Named(new QRadioButton(QStringLiteral("h264"), m_recordConfPanel), "m_radioh264");
    record->addWidget(m_lbRecordType, 6, 0);
    record->addWidget(m_radioavi, 6, 1);
    record->addWidget(m_radioh264, 6, 2);
    m_lbMinLimitSpace = Named(new QLabel(m_recordConfPanel), "m_lbMinLimitSpace");
    m_spbMiniLimitSpace = Named(new QSpinBox(m_recordConfPanel), "m_spbMiniLimitSpace");
    // The upper bound here holds only until ApplyDriveRule replaces it with the drive's total
    // size.
    m_spbMiniLimitSpace->setRange(1, kFormMaxFreeSpaceGb);
    m_lbTotalSpace = Named(new QLabel(m_recordConfPanel), "m_lbTotalSpace");
    record->addWidget(m_lbMinLimitSpace, 7, 0);
    record->addWidget(m_spbMiniLimitSpace, 7, 1);
    record->addWidget(m_lbTotalSpace, 7, 2);
    m_lbHandlePackInterval = Named(new QLabel(m_recordConfPanel), "m_lbHandlePackInterval");
    m_spbHandPackInterval = Named(new QSpinBox(m_recordConfPanel), "m_spbHandPackInterval");
    m_spbHandPackInterval->setRange(5, 99);
    m_ckbCover = Named(new QCheckBox(m_recordConfPanel), "m_ckbCover");
    record->addWidget(m_lbHandlePackInterval, 8, 0);
    record->addWidget(m_spbHandPackInterval, 8, 1);
    record->addWidget(m_ckbCover, 8, 2);
    m_lbTimePackInterval = Named(new QLabel(m_recordConfPanel), "m_lbTimePackInterval");
    m_spTimePackInterval = Named(new QSpinBox(m_recordConfPanel), "m_spTimePackInterval");
    // A step of 15 walks 5, 20, 35, 50 and then 60, where the maximum clamps it; starting from 15
    // it walks 15, 30, 45, 60.
    m_spTimePackInterval->setRange(5, 60);
    m_spTimePackInterval->setSingleStep(15);
    m_spTimePackInterval->setValue(15);
    m_ckTimeCover = Named(new QCheckBox(m_recordConfPanel), "m_ckTimeCover");
    record->addWidget(m_lbTimePackInterval, 9, 0);
    record->addWidget(m_spTimePackInterval, 9, 1);
    record->addWidget(m_ckTimeCover, 9, 2);

    // Other Options.
    m_otherConfPanel = Named(new QFrame(m_widgetPanel), "m_otherConfPanel");
    AddSection(sections, 10, "Sys.Other Options", m_otherConfPanel, &m_lbOtherConf);
    m_lbOtherConf->setObjectName(QStringLiteral("m_lbOtherConf"));
    auto *other = new QVBoxLayout(m_otherConfPanel);
    m_grbLogConf = Named(new QGroupBox(m_otherConfPanel), "m_grbLogConf");
    auto *logs = new QHBoxLayout(m_grbLogConf);
    m_lbAlarmLogSV = Named(new QLabel(m_grbLogConf), "m_lbAlarmLogSV");
    m_spbAlarmLogSV = Named(new QSpinBox(m_grbLogConf), "m_spbAlarmLogSV");
    m_lbSysLogSV = Named(new QLabel(m_grbLogConf), "m_lbSysLogSV");
    m_spbSysLogSV = Named(new QSpinBox(m_grbLogConf), "m_spbSysLogSV");
    // Both log storage boxes accept 10 to 365.
    for (QSpinBox *box : {m_spbAlarmLogSV, m_spbSysLogSV})
        box->setRange(10, 365);
    logs->addWidget(m_lbAlarmLogSV);
    logs->addWidget(m_spbAlarmLogSV);
    logs->addWidget(m_lbSysLogSV);
    logs->addWidget(m_spbSysLogSV);
    logs->addStretch();
    other->addWidget(m_grbLogConf);
    m_grbUserConf = Named(new QGroupBox(m_otherConfPanel), "m_grbUserConf");
    auto *user = new QGridLayout(m_grbUserConf);
    m_lbExport = Named(new QLabel(m_grbUserConf), "m_lbExport");
    m_lbImport = Named(new QLabel(m_grbUserConf), "m_lbImport");
    user->addWidget(m_lbExport, 0, 0);
    // The export and import edits and buttons are reached only through their object names;
    // ApplyStyles finds the two buttons by name.
    user->addWidget(Named(new QLineEdit(m_grbUserConf), "lineEdit_30"), 0, 1);
    user->addWidget(Named(new CPictureButton(m_grbUserConf), "toolButton_18"), 0, 2);
    user->addWidget(m_lbImport, 1, 0);
    user->addWidget(Named(new QLineEdit(m_grbUserConf), "lineEdit_31"), 1, 1);
    user->addWidget(Named(new CPictureButton(m_grbUserConf), "toolButton_20"), 1, 2);
    other->addWidget(m_grbUserConf);
    // The empty row below the last section takes all spare height, so the sections stay packed at
    // the top.
    sections->setRowStretch(12, 1);

    for (QWidget *w : std::initializer_list<QWidget *>{m_cmblanguage, m_teTime, m_spbDlgWndCount, m_spbMiniLimitSpace,
                                                       m_spbHandPackInterval, m_spTimePackInterval, m_spbAlarmLogSV,
                                                       m_spbSysLogSV, m_leAlarmSoundPath})
        w->setContextMenuPolicy(Qt::NoContextMenu);

    // A resizable scroll area lets the panel grow with the page and scroll when the page is
    // shorter than the form.
    m_pScrollArea = Named(new QScrollArea(this), "m_pScrollArea");
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setStyleSheet(QStringLiteral("QScrollArea{border-style:none;background:transparent;}"));
    m_pScrollArea->setWidget(m_widgetPanel);
    // Index 0 keeps the scroll area above the maintenance bar added at the end.
    page->insertWidget(0, m_pScrollArea);

    m_maintenance = Named(new QWidget(this), "maintenance");
    auto *bar = new QHBoxLayout(m_maintenance);
    m_lbSysMaintenance = Named(new QLabel(m_maintenance), "m_lbSysMaintenance");
    m_btnOK = Named(new QToolButton(m_maintenance), "m_btnOK");
    m_btnRestart = Named(new QToolButton(m_maintenance), "m_btnRestart");
    bar->addWidget(m_lbSysMaintenance);
    bar->addStretch();
    bar->addWidget(m_btnOK);
    bar->addWidget(m_btnRestart);
    page->addWidget(m_maintenance);
}

void CSystemManagePage::InitTexts()
{
    // Each section title reads its translation key back from the property set in AddSection.
    for (CEladticTitle *title : {m_lbBaseConf, m_lbAlarmConf, m_lbTimeCheckConf, m_lbRecordConf, m_lbOtherConf}) {
        title->SetText(Tr(title->property("textKey").toString().toLatin1().constData()));
    }
    const std::pair<QWidget *, const char *> texts[] = {
        {m_lbLanguage, "Sys.Language:"},
        {m_ckbAutoStart, "Sys.Start with the OS"},
        {m_ckAutoLogin, "Sys.AutoLogin"},
        {m_ckbRecordePlan, "Sys.Start the time record"},
        {m_ckbRecoveryPreview, "Sys.Restore the preview"},
        {m_lbARSPAddr, "Sys.ARSP Server address"},
        {m_btnChange, "Sys.Change"},
        {m_lbZKP2PServerAddr, "Sys.ZK Server address"},
        {m_btnZKAddrChange, "Sys.Change"},
        {m_lbZKP2PServerKey, "Sys.ZK Server key"},
        {m_btnZKKey, "Sys.Change"},
        {m_ckbAlarmSound, "Sys.AlarmSoundEnable"},
        {m_lbSoundPath, "Sys.SoundPath:"},
        {m_ckbAlarmDialog, "Sys.Pop the alarm dialog"},
        {m_lbDlgWndCount, "Sys.Split-screen:"},
        {m_ckEmap, "Sys.Pop EmapDialog"},
        {m_ckbAcceptAll, "Sys.Accept undeployed alarm"},
        {m_ckbCheckTime, "Sys.CheckTimeEnable"},
        {m_lbTime, "Sys.TimeToCheck:"},
        {m_lbPicturePath, "Sys.PicturePath:"},
        {m_lbPicName, "Sys.PictureName rule"},
        {m_lbHandleRdPath, "Sys.HandleRecordingPath:"},
        {m_lbRemoteRdPath, "Sys.RemoteRecordingPath:"},
        {m_lbBackupRdPath, "Sys.BackupRecordingPath:"},
        {m_lbPicType, "Sys.Snap Pic Type:"},
        {m_lbRecordType, "Sys.Save Record Type:"},
        {m_lbMinLimitSpace, "Sys.HandlePathMinLimitSpace:"},
        {m_lbHandlePackInterval, "Sys.HandlePackInterval:"},
        {m_ckbCover, "Sys.OverwritedEnable"},
        {m_lbTimePackInterval, "Sys.TimePackInterval:"},
        {m_ckTimeCover, "Sys.OverwritedEnable"},
        {m_lbAlarmLogSV, "Sys.Alarm Logs Storage time:"},
        {m_lbSysLogSV, "Sys.System Logs Storage time:"},
        {m_lbExport, "Sys.User infomation exporting:"},
        {m_lbImport, "Sys.User infomation importing:"},
        {m_lbSysMaintenance, "Sys.System maintenance"},
        {m_btnOK, "Sys.OK"},
        {m_btnRestart, "Sys.Restart"},
    };
    // qobject_cast picks the setter: labels use QLabel::setText, and checkboxes and tool buttons
    // are QAbstractButtons. An entry of neither kind would receive no text.
    for (const auto &t : texts) {
        const QString text = Tr(t.second);
        if (auto *label = qobject_cast<QLabel *>(t.first))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(t.first))
            button->setText(text);
    }
    m_grbLogConf->setTitle(Tr("Sys.LogsConfigs"));
    m_grbUserConf->setTitle(Tr("Sys.UserInfoConfigs"));
    for (int d = 0; d < 7; ++d)
        m_dayButtons[d]->setText(Tr(kDayKeys[d]));
}

// Reads colours and backgrounds from OEMStyle.conf and button images from PicSetting.Conf. The
// "#name" selectors depend on the object names set in BuildForm.
void CSystemManagePage::ApplyStyles()
{
    CAppContext *ctx = CAppContext::Instance();
    const QString oem = QStringLiteral("OEMStyle.conf");
    m_widgetPanel->setStyleSheet(QStringLiteral("QWidget#m_widgetPanel{border:1px solid %1; %2}")
                                     .arg(ctx->GetStyleValue(QStringLiteral("BOLDER/bordercolor"), oem),
                                          ctx->GetStyleValue(QStringLiteral("/MultiView/SUB_BKGround"), oem)));
    setStyleSheet(QStringLiteral("QWidget#maintenance{%1}").arg(ctx->GetStyleValue(QStringLiteral("/MultiView/TAIL_BKGround"), oem)));
    // The small-button rules are set on whole panels, so they reach every tool button inside the
    // basic and record panels.
    const QString buttons = QString::fromLatin1(kToolButtonRules).arg(ctx->strButtonsDir);
    m_basicConfPanel->setStyleSheet(buttons);
    m_recordConfPanel->setStyleSheet(QStringLiteral("QTabBar{background:black;}\n") + buttons);
    m_otherConfPanel->setStyleSheet(QStringLiteral("QToolButton{border:1px solid #cccccc;border-radius:3px;}"));
    m_sound_preview->setStyleSheet(QStringLiteral("QToolButton{border:1px solid #cccccc;border-radius:3px;}"));
    const QString pics = QStringLiteral("PicSetting.Conf");
    ctx->SetPictureButtonStyle(m_sound_preview, QStringLiteral("UIInside_Operate_MiniChk"), pics);
    for (const char *name : {"toolButton_18", "toolButton_20"})
        if (auto *b = findChild<CPictureButton *>(QLatin1String(name)))
            ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_MiniChk"), pics);
    // GetToolButtonStyle returns the sheet and reports a size through width and height; the button
    // is fixed to that size only when both are positive.
    auto style = [&](QToolButton *button, const char *group, bool checkable) {
        int width = 0, height = 0;
        button->setStyleSheet(ctx->GetToolButtonStyle(QLatin1String(group), &width, &height, checkable, false, pics));
        if (width > 0 && height > 0)
            button->setFixedSize(width, height);
    };
    style(m_btnOK, "MainWig_Operate_Btn", false);
    style(m_btnRestart, "MainWig_Operate_Btn", false);
    for (QToolButton *day : m_dayButtons)
        style(day, "Weeday_chk", true);
}

// Selects the item whose data equals the stored language and makes its index the baseline for
// change detection. When no item matches, neither the combo nor m_nLanguageIndex moves. For
// example, a stored language found at item 2 gives index 2 and a cleared flag.
void CSystemManagePage::SelectStoredLanguage(const QString &language)
{
    for (int i = 0; i < m_cmblanguage->count(); ++i) {
        if (m_cmblanguage->itemData(i).toString() == language) {
            m_nLanguageIndex = i;
            m_cmblanguage->setCurrentIndex(i);
            break;
        }
    }
    m_bLanguageChanged = m_cmblanguage->currentIndex() != m_nLanguageIndex;
}

// Every show reloads the form from the configuration, so edits left unsaved when the page was
// hidden are dropped.
void CSystemManagePage::showEvent(QShowEvent *)
{
    LoadFromConfig();
}

void CSystemManagePage::LoadFromConfig()
{
    // A local copy; nothing in this method writes back to the data center.
    const SYSTEM_CONFIG c = CDataCenter::GetInstance()->GetConfigCopy();
    SelectStoredLanguage(c.strLanguage);
    // A row left open for editing is locked again with its stored value.
    if (m_bArspEditing)
        ToggleEdit(m_leARSPAddr, m_btnChange, &m_bArspEditing);
    if (m_bRelayAddrEditing)
        ToggleEdit(m_leZKP2PServerAddr, m_btnZKAddrChange, &m_bRelayAddrEditing);
    if (m_bRelayKeyEditing)
        ToggleEdit(m_leZKP2Pkey, m_btnZKKey, &m_bRelayKeyEditing);
    // Overwrites whatever was typed while a row was open.
    m_leARSPAddr->setText(AddressText(c.ddns.strServer, c.ddns.nPort));
    m_leZKP2PServerAddr->setText(AddressText(c.relay.strServer, c.relay.nPort));
    m_leZKP2Pkey->setText(c.relay.strPassword);
    m_ckbAutoStart->setChecked(c.bAutoStart);
    m_ckAutoLogin->setChecked(c.bAutoLogin);
    m_ckbRecordePlan->setChecked(c.bStartRecordPlan);
    m_ckbRecoveryPreview->setChecked(c.bRecoverPreview);

    m_ckbAlarmSound->setChecked(c.alarm.bSound);
    // Enabled states are set here because setChecked does not emit the clicked signals wired in
    // the constructor.
    for (QWidget *w : std::initializer_list<QWidget *>{m_leAlarmSoundPath, m_lbSoundPath, m_sound_preview})
        w->setEnabled(c.alarm.bSound);
    m_leAlarmSoundPath->setText(c.alarm.strSoundFile);
    m_ckbAlarmDialog->setChecked(c.alarm.bPopDialog);
    m_spbDlgWndCount->setEnabled(c.alarm.bPopDialog);
    m_lbDlgWndCount->setEnabled(c.alarm.bPopDialog);
    m_spbDlgWndCount->setValue(c.alarm.nWindowsCount);
    m_ckbAcceptAll->setChecked(c.alarm.bAcceptAll);
    m_ckEmap->setChecked(c.alarm.bPopEmap);

    // Bit 0 switches checking on and bit d + 1 selects day d, Monday first. For example, 0x0B
    // (bits 0, 1 and 3) turns checking on with Monday and Wednesday selected.
    const int mask = c.timeCheck.nDayMask;
    const bool checking = (mask & 1) != 0;
    m_ckbCheckTime->setChecked(checking);
    m_teTime->setTime(c.timeCheck.tmCheckTime);
    m_lbTime->setEnabled(checking);
    // Called directly so that the time edit and the day buttons follow the loaded state.
    slot_OnSetCheckTimeEnable(checking);
    for (int d = 0; d < 7; ++d)
        m_dayButtons[d]->setChecked((mask & (1 << (d + 1))) != 0);

    (c.storage.nCapture == 0 ? m_radioJPEG : m_radioBMP)->setChecked(true);
    m_lePicturePath->setText(c.storage.strPicturePath);
    m_leHandleRdPath->setText(c.storage.strHandleRecordPath);
    m_leRemoteRdPath->setText(c.storage.strRemoteRecordPath);
    m_leBackupRdPath->setText(c.storage.strBackupRecordPath);
    (c.storage.nRecordType == 1 ? m_radioavi : m_radioh264)->setChecked(true);
    // Called explicitly because setText emits textChanged only when the text actually differs, and
    // the maximum must match the drive before the value below is set.
    ApplyDriveRule(c.storage.strHandleRecordPath);
    // The stored value is 1024 times the box's gigabytes, and the division drops any remainder:
    // 5632 shows as 5. setValue also clamps to the box's range, so 0 shows as 1.
    m_spbMiniLimitSpace->setValue(c.storage.nMiniLimitSpace / 1024);
    m_spbHandPackInterval->setValue(c.storage.nHandlePackInterval);
    m_ckbCover->setChecked(c.storage.bCover);
    m_spbAlarmLogSV->setValue(c.logSave.nAlarmLogSaveTime);
    m_spbSysLogSV->setValue(c.logSave.nSystemLogSaveTime);
    m_spTimePackInterval->setValue(c.storage.nTimePackInterval);
    m_ckTimeCover->setChecked(c.storage.bTimeCover);

    // Records each box's value after range clamping; EditedValue and the minimum-space test in
    // ApplyToConfig compare against these values to tell whether a box was touched.
    m_shown.clear();
    for (const QSpinBox *box : {m_spbDlgWndCount, m_spbMiniLimitSpace, m_spbHandPackInterval, m_spbAlarmLogSV,
                                m_spbSysLogSV, m_spTimePackInterval})
        m_shown.insert(box, box->value());
}

// Reads the total size of the drive holding path. On success, it caps the minimum-space box at
// that size and shows it in the label; otherwise it restores the form's maximum and shows a
// missing-disk text. A lower maximum clamps the box's current value, which the save then treats as
// an edit.
void CSystemManagePage::ApplyDriveRule(const QString &path)
{
    unsigned int gigabytes = 0;
    const QByteArray utf8 = path.toUtf8();
    if (!path.isEmpty() && GetDiskSpace(&gigabytes, utf8.constData(), DISK_UNIT_TOTAL_GIB)) {
        // At least 1 (the minimum); at most what gigabytes x 1024 keeps in an int.
        const int maximum = static_cast<int>(qBound<qint64>(1, gigabytes, INT_MAX / 1024));
        m_spbMiniLimitSpace->setMaximum(maximum);
        m_lbTotalSpace->setText(QStringLiteral("(%1%2GB)").arg(Tr("Sys.Total:")).arg(gigabytes));
    } else {
        m_spbMiniLimitSpace->setMaximum(kFormMaxFreeSpaceGb);
        m_lbTotalSpace->setText(Tr("Sys.No such disk or Directory"));
    }
}

// Returns the stored value when box still shows what LoadFromConfig recorded, otherwise the box's
// value. A box missing from m_shown counts as edited.
int CSystemManagePage::EditedValue(QSpinBox *box, int stored) const
{
    // An untouched control writes back what the record holds, also a value
    // that the spin box's range had to clamp.
    const auto it = m_shown.constFind(box);
    // Example: 400 stored log days show as 365 in a 10-365 box; left untouched the save keeps 400,
    // and changed to 300 it saves 300.
    return it != m_shown.constEnd() && *it == box->value() ? stored : box->value();
}

// Copies the form into *c and returns true, or returns false with *c untouched when an edited
// address does not parse. It also sets the change flags that on_m_btnOK_clicked reads, and makes
// the current language the new baseline.
bool CSystemManagePage::ApplyToConfig(SYSTEM_CONFIG *c)
{
    // The addresses first: a refused one changes nothing at all.
    QString arspServer = c->ddns.strServer, relayServer = c->relay.strServer;
    int arspPort = c->ddns.nPort, relayPort = c->relay.nPort;
    // An address counts as edited only when its text differs from the stored server and port
    // formatted by AddressText.
    const bool arspEdited = m_leARSPAddr->text() != AddressText(c->ddns.strServer, c->ddns.nPort);
    const bool relayEdited = m_leZKP2PServerAddr->text() != AddressText(c->relay.strServer, c->relay.nPort);
    if ((arspEdited && !ParseAddress(m_leARSPAddr->text(), &arspServer, &arspPort))
        || (relayEdited && !ParseAddress(m_leZKP2PServerAddr->text(), &relayServer, &relayPort)))
        return false;

    // Works like EditedValue but scaled by 1024; the default of -1 makes a missing record count as
    // edited. Example: stored 5632 shows 5; untouched it keeps 5632, and changed to 6 it saves
    // 6144.
    const int minSpace = m_spbMiniLimitSpace->value() == m_shown.value(m_spbMiniLimitSpace, -1)
                             ? c->storage.nMiniLimitSpace
                             : m_spbMiniLimitSpace->value() * 1024;
    const int timePack = EditedValue(m_spTimePackInterval, c->storage.nTimePackInterval);
    const int capture = m_radioJPEG->isChecked() ? 0 : 1;
    const int recordType = m_radioavi->isChecked() ? 1 : 0;
    // Flags a backup-related change by comparing the new values with the stored record. Capture is
    // compared as zero or nonzero and record type as 1 or not, so a stored record type of 2 with
    // h264 checked (0) is no change.
    m_bBackupChanged = m_leBackupRdPath->text() != c->storage.strBackupRecordPath
                       || minSpace != c->storage.nMiniLimitSpace || timePack != c->storage.nTimePackInterval
                       || m_ckTimeCover->isChecked() != c->storage.bTimeCover
                       || (capture != 0) != (c->storage.nCapture != 0) || recordType != (c->storage.nRecordType == 1 ? 1 : 0);

    // The changed flags feed the restart list in on_m_btnOK_clicked; nothing in this method clears
    // them.
    if (arspEdited) {
        m_bArspChanged = true;
        c->ddns.strServer = arspServer;
        c->ddns.nPort = arspPort;
    }
    if (relayEdited) {
        m_bRelayChanged = true;
        c->relay.strServer = relayServer;
        c->relay.nPort = relayPort;
    }
    // The key is taken as typed, with no parsing; an empty key is written like any other.
    if (m_leZKP2Pkey->text() != c->relay.strPassword) {
        m_bRelayChanged = true;
        c->relay.strPassword = m_leZKP2Pkey->text();
    }

    c->strLanguage = m_cmblanguage->currentData().toString();
    c->bAutoStart = m_ckbAutoStart->isChecked();
    c->bAutoLogin = m_ckAutoLogin->isChecked();
    c->bStartRecordPlan = m_ckbRecordePlan->isChecked();
    c->bRecoverPreview = m_ckbRecoveryPreview->isChecked();
    c->alarm.bSound = m_ckbAlarmSound->isChecked();
    c->alarm.strSoundFile = m_leAlarmSoundPath->text();
    c->alarm.bPopDialog = m_ckbAlarmDialog->isChecked();
    c->alarm.nWindowsCount = EditedValue(m_spbDlgWndCount, c->alarm.nWindowsCount);
    c->alarm.bAcceptAll = m_ckbAcceptAll->isChecked();
    c->alarm.bPopEmap = m_ckEmap->isChecked();
    // Bits above the shown eight are kept from the stored mask and bits 0 to 7 are rebuilt from
    // the form. Example: a stored 0x1FE with checking off and only Monday checked gives 0x100 |
    // 0x2 = 0x102.
    int mask = (c->timeCheck.nDayMask & ~kShownDayBits) | (m_ckbCheckTime->isChecked() ? 1 : 0);
    for (int d = 0; d < 7; ++d)
        if (m_dayButtons[d]->isChecked())
            mask |= 1 << (d + 1);
    c->timeCheck.nDayMask = mask;
    c->timeCheck.tmCheckTime = m_teTime->time();
    c->storage.nCapture = capture;
    c->storage.nRecordType = recordType;
    c->storage.strPicturePath = m_lePicturePath->text();
    c->storage.strHandleRecordPath = m_leHandleRdPath->text();
    c->storage.strRemoteRecordPath = m_leRemoteRdPath->text();
    c->storage.strBackupRecordPath = m_leBackupRdPath->text();
    c->storage.nMiniLimitSpace = minSpace;
    c->storage.nHandlePackInterval = EditedValue(m_spbHandPackInterval, c->storage.nHandlePackInterval);
    c->storage.bCover = m_ckbCover->isChecked();
    c->storage.nTimePackInterval = timePack;
    c->storage.bTimeCover = m_ckTimeCover->isChecked();
    c->logSave.nAlarmLogSaveTime = EditedValue(m_spbAlarmLogSV, c->logSave.nAlarmLogSaveTime);
    c->logSave.nSystemLogSaveTime = EditedValue(m_spbSysLogSV, c->logSave.nSystemLogSaveTime);

    // The saved language becomes the new baseline for on_m_cmblanguage_currentIndexChanged.
    m_bLanguageChanged = false;
    m_nLanguageIndex = m_cmblanguage->currentIndex();
    return true;
}

bool CSystemManagePage::NumbersInRange()
{
    // A number box still showing what the operator typed outside its range
    // ("3" where 5 is the least) would save its old value without a word:
    // the save is refused with the box's range instead.
    const std::pair<QSpinBox *, QLabel *> numbers[] = {
        {m_spbDlgWndCount, m_lbDlgWndCount},      {m_spbMiniLimitSpace, m_lbMinLimitSpace},
        {m_spbHandPackInterval, m_lbHandlePackInterval}, {m_spTimePackInterval, m_lbTimePackInterval},
        {m_spbAlarmLogSV, m_lbAlarmLogSV},        {m_spbSysLogSV, m_lbSysLogSV}};
    // Disabled boxes are skipped, such as the dialog count while dialogs are off.
    // hasAcceptableInput is false when the typed text lies outside the box's range.
    for (const auto &[box, label] : numbers) {
        if (!box->isEnabledTo(this) || box->hasAcceptableInput())
            continue;
        // The label's text without its trailing colon fills %1 of the message; the range limits
        // fill %2 and %3.
        QString name = label->text().trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        Tell(Tr("Sys.The number is out of range!")
                 .arg(name, QString::number(box->minimum()), QString::number(box->maximum())));
        box->setFocus();
        box->selectAll();
        return false;
    }
    return true;
}

bool CSystemManagePage::FoldersWritable()
{
    // Snapshots, manual recordings and downloads land in these folders: one
    // the client could never write into is refused now, with the system's
    // reason, not at the first snapshot, recording or download. A stored
    // folder left as it was is not checked again.
    const STORAGE_CONFIG stored = CDataCenter::GetInstance()->GetConfigCopy().storage;
    const std::pair<QLineEdit *, QString> folders[] = {{m_lePicturePath, stored.strPicturePath},
                                                       {m_leHandleRdPath, stored.strHandleRecordPath},
                                                       {m_leRemoteRdPath, stored.strRemoteRecordPath}};
    // The backup path is not in this list and is saved without a write check.
    for (const auto &[edit, before] : folders) {
        const QString folder = edit->text();
        if (folder == before)
            continue;
        // FolderWriteFault gives an empty string for a writable folder, otherwise the reason shown
        // to the operator.
        const QString reason = FolderWriteFault(folder);
        if (reason.isEmpty())
            continue;
        qCInfo(lcSystemPage) << "refused folder" << folder << ":" << reason;
        Tell(Tr("Sys.The folder cannot be written.").arg(QDir::toNativeSeparators(folder), reason));
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

// Runs in this order: checks, copy, store, save, autostart, then the restart prompts. A refused
// check or address stops the save before anything is stored.
void CSystemManagePage::on_m_btnOK_clicked()
{
    QString list;
    int counter = 1;
    // Captured before ApplyToConfig, which clears m_bLanguageChanged.
    const bool languageChanged = m_bLanguageChanged;

    if (!NumbersInRange() || !FoldersWritable())
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    SYSTEM_CONFIG config = dc->GetConfigCopy();
    if (!ApplyToConfig(&config)) {
        Tell(Tr("Sys.The server address must be host:port with a port of 1 to 65535."));
        return;
    }
    if (languageChanged)
        list = QStringLiteral("\n  %1.%2").arg(counter++).arg(Tr("Tip.Change language."));
    dc->SetConfig(config);
    // The configuration is stored in the data center before saving, so it is in effect even when
    // writing the files fails.
    const bool saved = dc->SaveConfig();

    // Non-empty service values replace the system's autostart folder and the running program's
    // path.
    const QString folder = m_services.autoStartFolder.isEmpty() ? AutoStartFolder() : m_services.autoStartFolder;
    const QString program =
        m_services.clientPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_services.clientPath;
    // The autostart entry is written or removed whether or not the save succeeded.
    const bool autoStartSet =
        config.bAutoStart ? WriteAutoStartEntry(folder, program) : RemoveAutoStartEntry(folder);
    if (!saved) {
        qCWarning(lcSystemPage, "the settings files could not be written");
        Tell(Tr("Sys.The settings could not be saved."));
    }
    if (!autoStartSet) {
        qCWarning(lcSystemPage) << "the autostart entry could not be changed in" << folder;
        Tell(Tr("Sys.The start with the system could not be changed."));
    }

    if (m_bArspChanged)
        list += QStringLiteral("\n %1.%2").arg(counter++).arg(Tr("Tip.Change ARSP server address."));
    if (m_bRelayChanged)
        list += QStringLiteral("\n %1.%2").arg(counter++).arg(Tr("Tip.Change Zelkp2p server info."));
    if (!list.isEmpty()) {
        const QString text = Tr("Tip.The following change will be in effect after restart application:") + list
                             + QStringLiteral("\n") + Tr("Tip.Do you want to restart the application?");
        // Ask returns 1 for yes. After a restart the backup question below is not asked.
        if (Ask(text) == 1) {
            // The application closes and starts again; the backup process is
            // stopped and started with it.
            if (m_window)
                m_window->on_closeBtn_clicked(true, false);
            return;
        }
    }
    // Asked only when no restart took place; a yes sends kRestartBackup to the main window.
    if (m_bBackupChanged
        && Ask(Tr("Tip.If you change the time backup configure,you need to restart the backup progress?")) == 1)
        emit sig_sendBackProgressInfo(kRestartBackup);
}

// Closes through the main window with no save; unsaved edits on the page are dropped.
void CSystemManagePage::on_m_btnRestart_clicked()
{
    if (m_window)
        m_window->on_closeBtn_clicked(true, true);
}

void CSystemManagePage::on_m_cmblanguage_currentIndexChanged(int index)
{
    // The flag follows the selection both ways: going back to the baseline index clears it again.
    m_bLanguageChanged = index != m_nLanguageIndex;
}

void CSystemManagePage::on_m_leHandleRdPath_textChanged(const QString &text)
{
    // Runs for every change of the manual recording path, including setText from LoadFromConfig
    // and ChooseFolder, and recomputes the free-space maximum.
    ApplyDriveRule(text);
}

// Flips one address row between editing and locked. Locking keeps the typed text in the edit; the
// value reaches the configuration only when OK saves the page, since ApplyToConfig compares the
// text whatever the row's state.
void CSystemManagePage::ToggleEdit(QLineEdit *edit, QToolButton *button, bool *editing)
{
    if (!*editing) {
        edit->setReadOnly(false);
        edit->selectAll();
        // The operator types the new value at once.
        edit->setFocus(Qt::OtherFocusReason);
        *editing = true;
        button->setText(Tr("Sys.OK"));
    } else {
        edit->setReadOnly(true);
        *editing = false;
        button->setText(Tr("Sys.Change"));
    }
}

void CSystemManagePage::slot_OnBtnChangeArsp()
{
    ToggleEdit(m_leARSPAddr, m_btnChange, &m_bArspEditing);
}

void CSystemManagePage::slot_OnZKP2PServerAddrChanged()
{
    ToggleEdit(m_leZKP2PServerAddr, m_btnZKAddrChange, &m_bRelayAddrEditing);
}

void CSystemManagePage::slot_OnZKP2PKeyChanged()
{
    ToggleEdit(m_leZKP2Pkey, m_btnZKKey, &m_bRelayKeyEditing);
}

// Drives the time edit and all seven day buttons; the time label is handled by its own connection.
void CSystemManagePage::slot_OnSetCheckTimeEnable(bool enable)
{
    m_teTime->setEnabled(enable);
    for (QToolButton *day : m_dayButtons)
        day->setEnabled(enable);
}

void CSystemManagePage::ChooseFolder(QLineEdit *edit)
{
    const QString caption = CInitLanguage::Instance()->GetString(QStringLiteral("Preview Directory"));
    // The chooser starts at the edit's folder (its nearest existing one).
    QString start = edit->text();
    while (!start.isEmpty() && !QFileInfo(start).isDir() && start != QFileInfo(start).path())
        start = QFileInfo(start).path();
    // When no folder was found along the path, the chooser opens at the current working directory.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::currentPath();
    QString chosen = m_services.chooseFolder
                         ? m_services.chooseFolder(caption, start)
                         : QFileDialog::getExistingDirectory(this, caption, start, QFileDialog::ShowDirsOnly);
    // An empty result, such as a cancelled chooser, leaves the edit unchanged.
    if (chosen.isEmpty())
        return;
    // Forward slashes keep the stored paths in one form whatever the chooser returns.
    chosen.replace(QLatin1Char('\\'), QLatin1Char('/'));
    edit->setText(chosen);
}

// Shows a question with the translated prompt title and returns the dialog's result, which callers
// treat as yes when it is 1. The ask service, when set, takes the place of the TipsDlg box.
int CSystemManagePage::Ask(const QString &text)
{
    const QString title = Tr("System.Prompt");
    if (m_services.ask)
        return m_services.ask(text, title);
    TipsDlg box;
    return box.ShowMessage(text, title, false, 0);
}

// Shows a message without a result; the tell service, when set, takes the place of the TipsDlg
// box.
void CSystemManagePage::Tell(const QString &text)
{
    const QString title = Tr("System.Prompt");
    if (m_services.tell) {
        m_services.tell(text, title);
        return;
    }
    TipsDlg box;
    box.ShowMessage(text, title, true, 0);
}
