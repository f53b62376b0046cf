/*
 * Shows a small tool panel with E-Map, alarm and storage-plan buttons, plus a show-type row that
 * stays hidden. The constructor builds the form, enables each button by the user's rights, fits
 * the width to the side panel, and connects the clicks to the callbacks passed in TOOLS_SERVICES.
 * The storage-plan switch never keeps the state a click gives it. slot_ChangeBackUpBtn resets it
 * from the context's backup state after each click, after a backup-status signal and on
 * SetActiveWnd.
 */
#include "liveview/tools/ToolsMoreWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "uikit/AppPictures.h"
#include "uikit/Buttons.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

// Right numbers passed to CDataCenter::HasRight; each one gates one button.
constexpr int kRightBackup = 3;
constexpr int kRightAlarmLink = 6;
constexpr int kRightEmap = 7;

const QString kIconGroup = QStringLiteral("MainWnd");

const char kToolButtonStyle[] =
    "QToolButton{border:1px solid rgb(160,160,160);border-radius:3px;"
    "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    "stop:0 rgba(250, 250, 250, 255), stop:1 rgba(200, 200, 200, 255));}"
    "QToolButton:pressed{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1,"
    "stop:0 rgba(200, 200, 200, 255), stop:1 rgba(240, 240, 240, 255));}";

} // namespace

CToolsMoreWidget::CToolsMoreWidget(const TOOLS_SERVICES &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    BuildForm();
    CAppContext *ctx = m_services.context;

    m_lbEMap->setText(CatalogueText("Tools.E-Map"));
    m_lbAlarmLink->setText(CatalogueText("Tools.AlarmLink:"));
    m_lbRdPlan->setText(CatalogueText("Tools.TimeRecord"));
    m_lbSVAC->setText(CatalogueText("Tools.ShowType"));

    CDataCenter *dc = CDataCenter::GetInstance();
    m_btnEmap->setEnabled(dc->HasRight(kRightEmap));
    m_btnAlarm->setEnabled(dc->HasRight(kRightAlarmLink));
    m_btnStoragePlan->SetEnabled(dc->HasRight(kRightBackup));

    // The first checked state comes from the stored config and holds until one of
    // slot_ChangeBackUpBtn's callers replaces it with the live backup state.
    m_btnStoragePlan->setChecked(dc->GetConfigCopy().bStartRecordPlan);

    if (ctx->GetOemType() == 2) {
        setStyleSheet(QStringLiteral("color:rgb(255,255,255);"));
        m_btnStoragePlan->setStyleSheet(
            QStringLiteral("QToolButton{border:0px;border-radius:5px;width:97px;height:27px;background-image:%1;}"
                           "QToolButton:checked{background-image:%2;}")
                .arg(AppPictures::StyleUrl(QStringLiteral("../Resources/buttons/off.png"), m_services.appDir),
                     AppPictures::StyleUrl(QStringLiteral("../resources/buttons/on.png"), m_services.appDir)));
    } else {
        ctx->SetPictureButtonStyle(m_btnStoragePlan, QStringLiteral("MainWig_onOFF_Chk"),
                                   QStringLiteral("PicSetting.Conf"));
    }

    // Example: a side width of 220 with margins of 10 and 10 gives 200. A result of zero or less
    // leaves the form's own width.
    const int sideWidth = ctx->nMainSideWidth - ctx->mainSideMargins.left - ctx->mainSideMargins.right;
    if (sideWidth > 0)
        setFixedWidth(sideWidth);
    // The form's box fits its shortest texts; a longer catalogue text widens
    // it up to the panel's edge instead of being cut off.
    const QRect box = layoutWidget->geometry();
    // Example: the box sits at x 30 and is 171 wide. In a 200-wide widget, room is max(171, 170) =
    // 171, so the box stays 171 wide whatever the hint. In a 260-wide widget, room is 230, so a
    // hint of 200 widens the box to 200.
    const int room = std::max(box.width(), width() - box.x());
    layoutWidget->resize(std::clamp(layoutWidget->sizeHint().width(), box.width(), room), box.height());

    m_btnEmap->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("map"), kIconGroup)));
    m_btnAlarm->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("alarm"), kIconGroup)));

    connect(m_btnEmap, &QToolButton::clicked, this, &CToolsMoreWidget::slot_ShowEmap);
    connect(m_btnAlarm, &QToolButton::clicked, this, &CToolsMoreWidget::slot_ShowAlarmVideoWnd);
    connect(m_btnStoragePlan, &QToolButton::clicked, this, &CToolsMoreWidget::slot_ChangeStoragePlan);
    // Connected by name only when the notifier declares that signal; without it, the switch is
    // refreshed only by clicks and SetActiveWnd.
    if (QObject *notifier = m_services.backupNotifier) {
        if (notifier->metaObject()->indexOfSignal("sig_BackStatusChange()") >= 0)
            connect(notifier, SIGNAL(sig_BackStatusChange()), this, SLOT(slot_ChangeBackUpBtn()));
    }
    // Hidden from the start; SetActiveWnd still enables or disables the show-type button.
    m_lbSVAC->hide();
    m_btnShowType->hide();
}

void CToolsMoreWidget::BuildForm()
{
    setObjectName(QStringLiteral("CToolsMoreWidget"));
    resize(241, 130);
    setMinimumHeight(115);

    layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(30, 20, 171, 99);
    gridLayout = new QGridLayout(layoutWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 6, 0);

    // Both helpers parent their widgets to layoutWidget, so the grid and the box's resize in the
    // constructor govern them.
    auto label = [this](const char *name) {
        auto *l = new QLabel(layoutWidget);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto toolButton = [this](const char *name) {
        auto *b = new QToolButton(layoutWidget);
        b->setObjectName(QLatin1String(name));
        b->setStyleSheet(QLatin1String(kToolButtonStyle));
        return b;
    };
    m_lbEMap = label("m_lbEMap");
    m_lbAlarmLink = label("m_lbAlarmLink");
    m_lbRdPlan = label("m_lbRdPlan");
    m_lbSVAC = label("m_lbSVAC");

    m_btnEmap = toolButton("m_btnEmap");
    m_btnEmap->setFixedSize(31, 20);
    m_btnAlarm = toolButton("m_btnAlarm");
    m_btnAlarm->setFixedSize(31, 20);
    m_btnShowType = toolButton("m_btnShowType");
    m_btnShowType->setMinimumSize(31, 20);

    m_btnStoragePlan = new CPictureButton(layoutWidget);
    m_btnStoragePlan->setObjectName(QStringLiteral("m_btnStoragePlan"));
    m_btnStoragePlan->setCheckable(true);
    m_btnStoragePlan->setFixedSize(31, 17);
    m_btnStoragePlan->setStyleSheet(
        QStringLiteral("QToolButton{\nborder:0px;border-radius:5px;\nwidth:97px; height:27px;\n}\n"));

    gridLayout->addWidget(m_lbEMap, 0, 0);
    gridLayout->addWidget(m_btnEmap, 0, 1);
    gridLayout->addWidget(m_lbAlarmLink, 1, 0);
    gridLayout->addWidget(m_btnAlarm, 1, 1);
    gridLayout->addWidget(m_lbRdPlan, 2, 0);
    gridLayout->addWidget(m_btnStoragePlan, 2, 1);
    gridLayout->addWidget(m_lbSVAC, 3, 0);
    gridLayout->addWidget(m_btnShowType, 3, 1);
}

// Refreshes the storage-plan switch, then enables show-type only when the index is in range, the
// window's nState is 1, and the preview record for its device and channel has svacEnabled set. Any
// failed step leaves the button disabled.
void CToolsMoreWidget::SetActiveWnd(int window)
{
    slot_ChangeBackUpBtn();

    bool svac = false;
    if (window >= 0 && window < CAppContext::LIVE_WINDOWS) {
        const CPlayWndInfo *wnd = m_services.context->GetWindow(window);
        PREVIEW_WINDOW_RECORD record;
        svac = wnd && wnd->nState == 1
               && CDataCenter::GetInstance()->GetPreviewWindow(wnd->nDeviceId, wnd->nChannel, &record) == 0
               && record.svacEnabled;
    }
    m_btnShowType->setEnabled(svac);
}

void CToolsMoreWidget::slot_ShowEmap()
{
    m_services.showEmap();
}

void CToolsMoreWidget::slot_ShowAlarmVideoWnd()
{
    emit sig_showAlarmVideoWnd();
}

void CToolsMoreWidget::slot_ChangeStoragePlan(bool)
{
    // Chooses the action from the current state: none starts a backup, paused resumes, recording
    // pauses, and any unlisted value does nothing.
    switch (m_services.context->nBackupState.load()) {
    case BACKUP_NONE:
        m_services.startBackup(true);
        break;
    case 1:
    case BACKUP_PAUSED:
        m_services.resumeBackup();
        break;
    case BACKUP_RECORDING:
        m_services.pauseBackup();
        break;
    default:
        break;
    }
    // The click toggled the switch; it shows the state, not the click.
    slot_ChangeBackUpBtn();
}

void CToolsMoreWidget::slot_ChangeBackUpBtn()
{
    // Checked only when the state is BACKUP_RECORDING; every other state shows the switch
    // unchecked.
    m_btnStoragePlan->setChecked(m_services.context->nBackupState.load() == BACKUP_RECORDING);
}
