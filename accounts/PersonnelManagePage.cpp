/*
 * Builds the user management page: a left pane with a device tree for ticking a user's rights, and
 * a right side holding user cards, an edit form and a button bar. At start-up the page reads the
 * user list from the data center and makes one card per user whose userinfo.xml loads. Add and
 * Modify fill a hidden editor card and the form. OK writes userinfo.xml, then data.xml, plus the
 * user list when adding, and takes back earlier writes when a later one fails. Ticks in the tree
 * reach the editor card through sig_SingleDevice, and m_mapCheckState remembers each item's last
 * state so only real changes are sent.
 */
#include "accounts/PersonnelManagePage.h"

#include "accounts/UserDeviceModel.h"
#include "accounts/UserInfoWidget.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/UserListStore.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "devicelayer/protocol/LogMessages.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/login/UserPasswords.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"
#include "uikit/TreeWidth.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegExpValidator>
#include <QSaveFile>
#include <QTimer>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUserPage, "ovx.accounts.users", QtWarningMsg)

namespace {

// Looks up the text for a language key such as "User.Add" through the language singleton; every
// visible string and prompt on the page goes through it.
QString Tr(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// Limit on a new user's name in UTF-8 bytes, checked in slot_OnBtnOK on top of the name field's
// 16-character limit.
constexpr int kMaxNameBytes = 63;
// The left pane: the form's width at least, wider for the rights tree's
// names up to the cap.
constexpr int kOptionsWidth = 210;
constexpr int kOptionsMaxWidth = 320;
// Limit on a picture path in UTF-8 bytes, checked when a picture is picked and again before OK
// writes it into the record.
constexpr int kMaxPictureBytes = 255;

// The whole file; a null array when it cannot be read.
QByteArray ReadWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    // A readable empty file gives an empty but non-null array, so callers can tell it from a file
    // that could not be opened; slot_OnBtnOK restores only non-null contents.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

void WriteWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit; a failed open
    // or short write skips the commit, so the old file stays as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

} // namespace

CPersonnelManagePage::CPersonnelManagePage(CMainWidget *window, QWidget *parent, std::shared_ptr<CClock> clock,
                                           const QString &folder)
    : QWidget(parent), m_pWindow(window), m_clock(clock ? std::move(clock) : CClock::System())
{
    // Folder choice: the argument, else the window's application folder, else the executable's;
    // users live in the User folder beside it, e.g. /opt/app/bin gives /opt/app/User.
    QString appDir = folder;
    if (appDir.isEmpty())
        appDir = window && !window->AppDir().isEmpty() ? window->AppDir() : QCoreApplication::applicationDirPath();
    m_strUsersRoot = QDir::cleanPath(appDir + QStringLiteral("/../User"));

    // The editor card has no parent yet; inserting it into m_upperLayout below gives it the page
    // as parent.
    m_pEditCard = new CUserInfoWidget(true, nullptr);
    // BuildForm must run first: InitTexts and InitStyle reach the widgets it creates.
    BuildForm();
    InitTexts();
    InitStyle();

    m_pModel = new CUserDeviceModel(this);
    m_deviceTree->setModel(m_pModel);
    // The column fills the tree: a name longer than the widest pane is cut
    // with an ellipsis and shown whole as a tool tip.
    m_deviceTree->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_deviceTree->header()->setStretchLastSection(false);
    m_deviceTree->header()->hide();
    m_deviceTree->setTextElideMode(Qt::ElideRight);
    namefit::ShowCutNameTips(m_deviceTree);
    // The tree stays disabled until Add or Modify opens the editor, so ticks can only happen while
    // a user is being edited.
    m_deviceTree->setEnabled(false);
    m_deviceTree->expandAll();
    // Sizes the pane once now; each later insert, removal, change, reset or relayout of the model
    // only queues a refit.
    FitOptionsWidth();
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_pModel, changed, this, &CPersonnelManagePage::FitOptionsWidthSoon);
    connect(m_pModel, &QAbstractItemModel::dataChanged, this, &CPersonnelManagePage::FitOptionsWidthSoon);
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CPersonnelManagePage::FitOptionsWidthSoon);
    connect(m_pModel, &QAbstractItemModel::layoutChanged, this, &CPersonnelManagePage::FitOptionsWidthSoon);
    if (window) {
        // These keep the rights tree in step with the main window's device and group changes.
        connect(window, &CMainWidget::sig_AddDevice, m_pModel, &CUserDeviceModel::slot_AddDevice);
        connect(window, &CMainWidget::sig_DelDevice, m_pModel, &CUserDeviceModel::slot_DelDevice);
        connect(window, &CMainWidget::sig_UpdateDevice, m_pModel, &CUserDeviceModel::slot_UpDateDevice);
        connect(window, &CMainWidget::sig_DelGroupOrg, m_pModel, &CUserDeviceModel::slot_DelGroup);
        connect(window, &CMainWidget::sig_EditGroupOrg, m_pModel, &CUserDeviceModel::slot_UpDateGroup);
        // A deleted device leaves every card, the editor's too, so that no
        // card lists it and no save writes it back.
        connect(window, &CMainWidget::sig_DelDevice, this, [this](long device, long) {
            for (CUserInfoWidget *card : Cards())
                card->slot_SingleDevice(device, true);
            m_pEditCard->slot_SingleDevice(device, true);
        });
        // A renamed or moved device shows its new name and address.
        connect(window, &CMainWidget::sig_UpdateDevice, this, [this](long device) {
            for (CUserInfoWidget *card : Cards())
                card->UpdateDeviceRow(device);
            m_pEditCard->UpdateDeviceRow(device);
        });
    }

    // The type box holds a single item whose text is swapped between normal user and system
    // manager; no user is made a manager here.
    m_cmbUserType->addItem(Tr("User.Normal user"));
    // Cards and editor share the upper area; the Add and Modify slots and CloseEditor switch which
    // of the two is visible.
    m_upperLayout->insertWidget(0, m_pCardScrollArea);
    m_upperLayout->insertWidget(1, m_pEditCard);
    m_pEditCard->hide();

    // Start in list mode: the form, OK, Cancel, Update and the device-management power are hidden.
    m_btnUpdate->hide();
    m_editWidget->hide();
    m_btnOk->hide();
    m_btnCancel->hide();
    m_btnDeviceMag->hide();

    LoadUsers();

    connect(m_btnAdd, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtnAdd);
    connect(m_btnUpdate, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtnUpdate);
    connect(m_btnDelete, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtdDel);
    connect(m_btnEdit, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtnEdit);
    connect(m_btnCancel, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtnCancel);
    connect(m_btnOk, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtnOK);
    connect(m_deviceTree, &QTreeView::clicked, this, &CPersonnelManagePage::slot_OnClickTree);
    connect(m_btnEdit_2, &QToolButton::clicked, this, &CPersonnelManagePage::slot_OnBtnEdit2);
    connect(this, &CPersonnelManagePage::sig_SingleDevice, m_pEditCard, &CUserInfoWidget::slot_SingleDevice);
    // The name accepts only ASCII letters and digits, the phone only digits and dashes.
    m_editUserName->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[a-zA-Z0-9]+$")), m_editUserName));
    m_editPhone->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9-]+$")), m_editPhone));
}

CPersonnelManagePage::~CPersonnelManagePage()
{
    // The model is a child, cleared after this page's own members are gone:
    // its removals no longer reach the page.
    if (m_pModel)
        disconnect(m_pModel, nullptr, this, nullptr);
}

void CPersonnelManagePage::BuildForm()
{
    // Left: the Options pane with the tool box whose section holds the tree; right: the card area,
    // the edit form and the button bar, the card area taking the spare height.
    auto *outer = new QHBoxLayout(this);
    Options = new QWidget(this);
    Options->setObjectName(QStringLiteral("Options"));
    // The starting width; FitOptionsWidth later widens it up to kOptionsMaxWidth.
    Options->setFixedWidth(kOptionsWidth);
    auto *left = new QVBoxLayout(Options);
    m_backImage = new QWidget(Options);
    m_backImage->setObjectName(QStringLiteral("m_backImage"));
    auto *treeLayout = new QVBoxLayout(m_backImage);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_deviceTree = new QTreeView(m_backImage);
    m_deviceTree->setObjectName(QStringLiteral("m_deviceTree"));
    treeLayout->addWidget(m_deviceTree);
    m_pToolBox = new CMyToolBox(this);
    left->addWidget(m_pToolBox);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto *right = new QVBoxLayout(widget);
    right->setAlignment(Qt::AlignBottom);
    m_upperLayout = new QVBoxLayout();
    right->addLayout(m_upperLayout, 1);

    m_editWidget = new QWidget(widget);
    m_editWidget->setObjectName(QStringLiteral("m_editWidget"));
    // The form keeps a fixed height, so showing it only shrinks the card or editor area above.
    m_editWidget->setFixedHeight(166);
    auto *grid = new QGridLayout(m_editWidget);
    grid->setContentsMargins(25, 0, 25, 12);
    const QString labelStyle = QStringLiteral("color:rgb(47, 47, 47)");
    auto label = [&](QLabel **out) {
        *out = new QLabel(m_editWidget);
        (*out)->setStyleSheet(labelStyle);
    };
    // Shared setup for the form's line edits: a length limit, a 156-pixel width cap, no context
    // menu, and masked text for the two password fields.
    auto edit = [&](QLineEdit **out, int maxLength, bool password) {
        *out = new QLineEdit(m_editWidget);
        (*out)->setMaxLength(maxLength);
        (*out)->setMaximumWidth(156);
        (*out)->setContextMenuPolicy(Qt::NoContextMenu);
        if (password)
            (*out)->setEchoMode(QLineEdit::Password);
    };
    m_lbPic = new QLabel(m_editWidget);
    m_lbPic->setFixedSize(76, 85);
    m_lbPic->setStyleSheet(QStringLiteral("border:3px solid gray"));
    m_btnEdit_2 = new CPictureButton(m_editWidget);
    m_btnEdit_2->setFixedWidth(76);
    label(&m_lbUserName);
    edit(&m_editUserName, 16, false);
    label(&m_lbPassword);
    edit(&m_edPassword, 32, true);
    label(&m_lbPasswordRedefine);
    edit(&m_edPasswordCheck, 32, true);
    label(&m_lbType);
    m_cmbUserType = new QComboBox(m_editWidget);
    m_cmbUserType->setMaximumWidth(156);
    label(&m_lbphone);
    edit(&m_editPhone, 16, false);
    label(&m_lbPower);
    // The eight power buttons are checkable; their checked states become the bits of UserPower
    // through PowerFromButtons.
    auto power = [&](CPictureButton **out, const char *name) {
        *out = new CPictureButton(m_editWidget);
        (*out)->setObjectName(QString::fromLatin1(name));
        (*out)->setCheckable(true);
        (*out)->setFixedSize(76, 20);
    };
    power(&m_btnMonitor, "m_btnMonitor");
    power(&m_btnPlayback, "m_btnPlayback");
    power(&m_btnPtz, "m_btnPtz");
    power(&m_btnBackUp, "m_btnBackUp");
    power(&m_btnDeviceMag, "m_btnDeviceMag");
    power(&m_btnDecod, "m_btnDecod");
    power(&m_btnAlarm, "m_btnAlarm");
    power(&m_btnEmap, "m_btnEmap");
    // Grid: the picture spans rows 0 to 3 with its change button under it; labels sit in column 1
    // or 4, fields in columns 2 and 6, and the powers fill rows 3 and 4.
    grid->addWidget(m_lbPic, 0, 0, 4, 1);
    grid->addWidget(m_btnEdit_2, 4, 0);
    grid->addWidget(m_lbUserName, 0, 1);
    grid->addWidget(m_editUserName, 0, 2, 1, 2);
    grid->addWidget(m_lbPassword, 0, 4);
    grid->addWidget(m_edPassword, 0, 6);
    grid->addWidget(m_lbPasswordRedefine, 1, 4);
    grid->addWidget(m_edPasswordCheck, 1, 6);
    grid->addWidget(m_lbType, 2, 1);
    grid->addWidget(m_cmbUserType, 2, 2, 1, 2);
    grid->addWidget(m_lbphone, 2, 4);
    grid->addWidget(m_editPhone, 2, 6);
    grid->addWidget(m_lbPower, 3, 1);
    grid->addWidget(m_btnMonitor, 3, 2);
    grid->addWidget(m_btnPlayback, 3, 3);
    grid->addWidget(m_btnPtz, 3, 4);
    grid->addWidget(m_btnBackUp, 3, 6);
    grid->addWidget(m_btnAlarm, 4, 2);
    grid->addWidget(m_btnEmap, 4, 3);
    grid->addWidget(m_btnDecod, 4, 4);
    grid->addWidget(m_btnDeviceMag, 4, 6);
    right->addWidget(m_editWidget);

    bottom = new QWidget(widget);
    bottom->setObjectName(QStringLiteral("bottom"));
    bottom->setFixedHeight(36);
    auto *bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch();
    // Bottom bar buttons line up at the right after a stretch, 100 by 24 unless InitStyle sets
    // another size.
    auto button = [&](QToolButton **out, const char *name) {
        *out = new QToolButton(bottom);
        (*out)->setObjectName(QString::fromLatin1(name));
        (*out)->setFixedSize(100, 24);
        bar->addWidget(*out);
    };
    button(&m_btnUpdate, "m_btnUpdate");
    button(&m_btnAdd, "m_btnAdd");
    button(&m_btnDelete, "m_btnDelete");
    button(&m_btnEdit, "m_btnEdit");
    button(&m_btnOk, "m_btnOk");
    button(&m_btnCancel, "m_btnCancel");
    right->addWidget(bottom);

    outer->addWidget(Options);
    outer->addWidget(widget, 1);

    // The tree's holder becomes the tool box's first section and is made current so it starts
    // open.
    m_pToolBox->AddItem(Tr("User.User Manager"), m_backImage, 0);
    if (m_pToolBox->Item(0))
        m_pToolBox->setCurrentItem(m_pToolBox->Item(0));

    // The card area scrolls a container whose top-aligned layout holds the user cards; the
    // constructor places it in m_upperLayout.
    m_pCardScrollArea = new QScrollArea(this);
    m_pCardScrollArea->setWidgetResizable(true);
    m_pCardContainer = new QWidget(m_pCardScrollArea);
    m_pCardContainer->setObjectName(QStringLiteral("userlist"));
    m_pCardLayout = new QVBoxLayout(m_pCardContainer);
    m_pCardLayout->setAlignment(Qt::AlignTop);
    m_pCardScrollArea->setWidget(m_pCardContainer);
}

void CPersonnelManagePage::InitTexts()
{
    m_lbUserName->setText(Tr("User.UserName"));
    m_lbPassword->setText(Tr("User.Password"));
    m_lbPasswordRedefine->setText(Tr("User.Password Check"));
    m_lbType->setText(Tr("User.Type"));
    m_lbphone->setText(Tr("User.Phone"));
    m_lbPower->setText(Tr("User.Powers"));
    m_btnEdit_2->setText(Tr("User.Modify"));
    m_btnMonitor->setText(Tr("User.MonitorPlan"));
    m_btnPlayback->setText(Tr("User.Playback"));
    m_btnPtz->setText(Tr("User.PTZCtrl"));
    m_btnBackUp->setText(Tr("User.BackUp"));
    m_btnDeviceMag->setText(Tr("User.DeviceManage"));
    m_btnDecod->setText(Tr("User.DecodeCtrl"));
    m_btnAlarm->setText(Tr("User.AlarmLink"));
    m_btnEmap->setText(Tr("User.E-map"));
    m_btnUpdate->setText(Tr("User.Update"));
    m_btnAdd->setText(Tr("User.Add"));
    m_btnDelete->setText(Tr("User.Delete"));
    m_btnEdit->setText(Tr("User.Modify"));
    m_btnOk->setText(Tr("User.OK"));
    m_btnCancel->setText(Tr("User.Cancel"));
    // The decode-control power is hidden from the form; its bit is still read and written by
    // PowerFromButtons and slot_OnBtnEdit.
    m_btnDecod->hide();
}

void CPersonnelManagePage::FitOptionsWidth()
{
    // Cleared first so a model change during or after this run queues a new fit.
    m_fitPending = false;
    // What the pane puts around the tree: its layout's margins and the
    // tool box section's one-pixel sides.
    const QMargins margins = Options->layout()->contentsMargins();
    // Example: rows 250 wide and 9-pixel margins give 250+9+9+2 = 270, kept as is; 150 would rise
    // to 210 and 400 fall to 320.
    const int needed = treewidth::RowsWidth(m_deviceTree) + margins.left() + margins.right() + 2;
    Options->setFixedWidth(std::clamp(needed, kOptionsWidth, kOptionsMaxWidth));
}

void CPersonnelManagePage::FitOptionsWidthSoon()
{
    // Once per turn of the event loop, after the tree has all the changes.
    if (m_fitPending)
        return;
    m_fitPending = true;
    // A zero timer runs after the signals now being handled; with the page as context it is
    // dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &CPersonnelManagePage::FitOptionsWidth);
}

void CPersonnelManagePage::InitStyle()
{
    CAppContext *ctx = CAppContext::Instance();
    // Without an application context the widgets keep their default look and BuildForm's sizes.
    if (!ctx)
        return;
    const QString oem = QStringLiteral("OEMStyle.conf");
    const QString pics = QStringLiteral("PicSetting.Conf");
    // The border colour from the context, framing both the tree and the card area.
    const QString border = QStringLiteral("rgb(%1,%2,%3)")
                               .arg(qRed(ctx->rgbBorder)).arg(qGreen(ctx->rgbBorder)).arg(qBlue(ctx->rgbBorder));
    setStyleSheet(QStringLiteral("QWidget#m_editWidget{%1}")
                      .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/SUB_BKGround"), oem)));
    bottom->setStyleSheet(QStringLiteral("QWidget#bottom{%1}")
                              .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/TAIL_BKGround"), oem)));
    m_deviceTree->setStyleSheet(QStringLiteral("QWidget#m_deviceTree{border:1px solid %1}").arg(border));
    for (QToolButton *b : {m_btnAdd, m_btnUpdate, m_btnDelete, m_btnEdit, m_btnCancel, m_btnOk}) {
        int w = 0;
        int h = 0;
        b->setStyleSheet(ctx->GetToolButtonStyle(QStringLiteral("MainWig_Operate_Btn"), &w, &h, false, false, pics));
        // A size is applied only when the style gives both width and height; otherwise BuildForm's
        // 100 by 24 stays.
        if (w > 0 && h > 0)
            b->setFixedSize(w, h);
    }
    for (CPictureButton *b : {m_btnEdit_2, m_btnMonitor, m_btnPlayback, m_btnPtz, m_btnBackUp, m_btnDeviceMag,
                              m_btnDecod, m_btnAlarm, m_btnEmap})
        ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), pics);
    m_pCardScrollArea->setStyleSheet(QStringLiteral("QScrollArea{border:1px solid %1;}").arg(border));
    m_pCardContainer->setStyleSheet(QStringLiteral("QWidget#userlist{%1}")
                                        .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), oem)));
}

QList<CUserInfoWidget *> CPersonnelManagePage::Cards() const
{
    QList<CUserInfoWidget *> cards;
    // Reads the card layout, so the editor card, which sits in m_upperLayout, is never included;
    // the order is newest first because AddUserCard inserts at the top. The constructor's device
    // handlers therefore update the editor separately.
    for (int i = 0; i < m_pCardLayout->count(); ++i)
        if (auto *card = qobject_cast<CUserInfoWidget *>(m_pCardLayout->itemAt(i)->widget()))
            cards << card;
    return cards;
}

QString CPersonnelManagePage::FolderOf(const QString &name) const
{
    return CDataCenter::UserFolderPath(m_strUsersRoot, name);
}

void CPersonnelManagePage::Prompt(const char *key)
{
    TipsDlg tips;
    tips.ShowMessage(Tr(key), Tr("System.Prompt"), true, 0);
}

void CPersonnelManagePage::PostLog(const char *key, const QString &name)
{
    CAppContext *ctx = CAppContext::Instance();
    // With no application context nothing is logged.
    if (!ctx)
        return;
    PROCESS_MSG msg;
    msg.nKind = MSG_NOTIFY;
    OperationLogMsg log;
    // Seconds from the page's clock, the system clock unless one was passed in, narrowed to int
    // for the log field.
    log.time = static_cast<int>(m_clock->NowSecs());
    log.text = (Tr(key) + name).toUtf8(); // cut to the field by To
    log.To(msg);
    ctx->PostEvent(&msg);
}

void CPersonnelManagePage::LoadUsers()
{
    // Without the users folder no card is made, and the list is neither checked nor changed.
    if (!QFileInfo(m_strUsersRoot).isDir()) {
        Prompt("Tip.Can't find the user!");
        return;
    }
    CDataCenter *dc = CDataCenter::GetInstance();
    // Only the administrator sees the users; for anyone else the page stays empty.
    if (dc->GetUserName() != QLatin1String(ADMIN_USER_NAME))
        return;
    CUserListStore *list = dc->GetUserList();
    bool removed = false;
    USER_LIST_ENTRY entry;
    int r = list->GetFirstUser(entry);
    // Walks the list with GetFirstUser/GetNextUser, both returning 0 while an entry was read.
    while (r == 0) {
        const QString name = FixedTextToString(entry.UserName);
        const QString folder = FolderOf(name);
        const QString infoPath = folder + QStringLiteral("/userinfo.xml");
        // An entry with no usable folder or no userinfo.xml is dropped: GetNextUser is called with
        // true and the list is saved once after the loop.
        if (folder.isEmpty() || !QFileInfo(infoPath).isFile()) {
            qCDebug(lcUserPage) << "user entry without a record dropped:" << name;
            removed = true;
            r = list->GetNextUser(entry, true);
            continue;
        }
        auto *card = new CUserInfoWidget(false, nullptr);
        CUserInfoStore info;
        // A record that exists but fails to load gets no card, and unlike a missing one its entry
        // is kept.
        if (info.LoadFile(infoPath.toUtf8().constData()) != 0) {
            qCWarning(lcUserPage) << "user record could not be read:" << name;
            delete card;
        } else {
            card->SetUserInfo(info);
            card->SetUserFolder(folder);
            card->LoadDevices(folder + QStringLiteral("/data.xml"));
            // Each new card goes on top, so the last listed user is shown first.
            AddUserCard(card);
        }
        r = list->GetNextUser(entry, false);
    }
    // Saved only when an entry was dropped; a failed save is told but the cards stay.
    if (removed && dc->SaveUserList() != 0)
        Prompt("Tip.Failed to save the user!");
}

void CPersonnelManagePage::AddUserCard(CUserInfoWidget *card)
{
    // The card gets this page as its receiver before it is placed at index 0 of the list.
    card->SetActiveReceiver(this);
    m_pCardLayout->insertWidget(0, card);
}

void CPersonnelManagePage::slot_activeWidger(CUserInfoWidget *pWidget)
{
    // Choosing the active card again clears the selection without collapsing it; choosing another
    // collapses the previous one first. Edit and Delete act on m_pActiveCard.
    if (m_pActiveCard && m_pActiveCard == pWidget) {
        m_pActiveCard = nullptr;
        return;
    }
    if (m_pActiveCard)
        m_pActiveCard->SetExpanded(false);
    m_pActiveCard = pWidget;
}

void CPersonnelManagePage::SetUIWidget(int nType)
{
    // Modes: 1 opens the form for adding with the name editable, 2 for editing with the name
    // fixed, 3 and 4 return to the list with Add, Delete and Modify. Any other value shows the
    // form and leaves the name field as it was. Update stays hidden in every mode.
    const bool list = nType == 3 || nType == 4;
    if (nType == 1)
        m_editUserName->setEnabled(true);
    else if (nType == 2)
        m_editUserName->setEnabled(false);
    m_btnAdd->setVisible(list);
    m_btnDelete->setVisible(list);
    m_btnEdit->setVisible(list);
    m_editWidget->setVisible(!list);
    m_btnOk->setVisible(!list);
    m_btnCancel->setVisible(!list);
    m_btnUpdate->hide();
}

void CPersonnelManagePage::ShowPicture(const QString &path)
{
    // An empty path or an unreadable image gives a null pixmap and an empty frame; otherwise the
    // image is stretched to the 76 by 85 label, ignoring its proportions.
    const QPixmap picture(path);
    if (picture.isNull())
        m_lbPic->clear();
    else
        m_lbPic->setPixmap(picture.scaled(m_lbPic->size(), Qt::IgnoreAspectRatio));
}

void CPersonnelManagePage::slot_OnBtnAdd()
{
    // Starts a new user: the editor gets an empty record, a fresh device store and no folder, and
    // every tree tick and remembered state is cleared.
    m_deviceTree->setEnabled(true);
    m_pModel->UncheckAll();
    m_pEditCard->SetDeviceStore(std::make_shared<XMLDeviceInfo>());
    m_pEditCard->SetUserInfo(CUserInfoStore());
    m_pEditCard->SetUserFolder(QString());
    m_pEditCard->RefreshInfo();
    m_pEditCard->show();
    m_pCardScrollArea->hide();
    m_mapCheckState.clear();
    m_strPicturePath.clear();
    m_lbPic->clear();
    SetUIWidget(1);
    m_editUserName->clear();
    m_editPhone->clear();
    m_edPassword->clear();
    m_edPasswordCheck->clear();
    m_cmbUserType->setItemText(0, Tr("User.Normal user"));
    for (CPictureButton *b : {m_btnMonitor, m_btnPlayback, m_btnPtz, m_btnBackUp, m_btnDeviceMag, m_btnDecod,
                              m_btnAlarm, m_btnEmap}) {
        b->setChecked(false);
        b->SetEnabled(true);
    }
    // Mode 1 makes OK take the add path.
    m_nEditMode = 1;
}

void CPersonnelManagePage::slot_OnBtnEdit()
{
    if (!m_pActiveCard) {
        Prompt("Tip.Please select one user!");
        return;
    }
    const CUserInfoStore &info = m_pActiveCard->UserInfo();
    // A system manager's devices and powers are shown but locked: the tree and the power buttons
    // are disabled.
    const bool manager = info.UserType == USER_TYPE_MANAGER;
    m_deviceTree->setEnabled(!manager);
    // The editor works on its own copy of the user's rights: the card keeps
    // its store until the edit is written.
    const QString folder = m_pActiveCard->UserFolder();
    m_pEditCard->SetUserInfo(info);
    m_pEditCard->SetUserFolder(folder);
    m_pEditCard->LoadDevices(folder + QStringLiteral("/data.xml"));
    ShowUserRights(m_pEditCard->DeviceStore().get());
    m_strPicturePath = FixedTextToString(info.PicturePath);
    m_pEditCard->show();
    m_editUserName->setText(FixedTextToString(info.UserName));
    m_editPhone->setText(FixedTextToString(info.UserPhone));
    // A stored password is never deciphered into the form: empty fields keep it.
    m_edPassword->clear();
    m_edPasswordCheck->clear();
    m_cmbUserType->setItemText(0, Tr(manager ? "User.System manager" : "User.Normal user"));
    const CPictureButton *const order[] = {m_btnMonitor, m_btnPlayback, m_btnPtz, m_btnBackUp,
                                           m_btnDeviceMag, m_btnDecod, m_btnAlarm, m_btnEmap};
    // Bit i of UserPower drives order[i]; e.g. UserPower 5 (binary 101) checks Monitor and PTZ and
    // clears the rest. PowerFromButtons builds the same order back.
    for (int bit = 0; bit < 8; ++bit) {
        auto *b = const_cast<CPictureButton *>(order[bit]);
        b->setChecked((info.UserPower >> bit) & 1);
        b->SetEnabled(!manager);
    }
    ShowPicture(m_strPicturePath);
    m_pCardScrollArea->hide();
    SetUIWidget(2);
    // Mode 3 makes OK take the edit path, which also needs m_pActiveCard to still be set.
    m_nEditMode = 3;
}

void CPersonnelManagePage::slot_OnBtnEdit2()
{
    const QString path = QFileDialog::getOpenFileName(this, Tr("Select File"), QDir::currentPath(),
                                                      QStringLiteral("picture (*.jpg *.png *.jpeg)"));
    if (path.isEmpty())
        return; // the picture stays as it was
    // The limit is in UTF-8 bytes, so a path of 100 characters each taking 3 bytes (300) is
    // refused though short in characters.
    if (path.toUtf8().size() > kMaxPictureBytes) {
        Prompt("Tip.The picture path is too long!");
        return;
    }
    ShowPicture(path);
    // The path is only remembered here; it reaches the record when OK is pressed.
    m_strPicturePath = path;
}

int CPersonnelManagePage::PowerFromButtons() const
{
    int mask = 0;
    // Buttons are read from the highest bit down, each shift moving earlier ones up: with Monitor
    // and PTZ checked the mask becomes 1 at PTZ, 2 at Playback and 5 at Monitor, so Monitor is bit
    // 0 and E-map bit 7.
    for (const CPictureButton *b : {m_btnEmap, m_btnAlarm, m_btnDecod, m_btnDeviceMag, m_btnBackUp, m_btnPtz,
                                    m_btnPlayback, m_btnMonitor})
        mask = (mask << 1) | (b->isChecked() ? 1 : 0);
    return mask;
}

void CPersonnelManagePage::CloseEditor()
{
    // Fields and m_nEditMode are not reset here; Add and Modify refill them on the next open.
    m_pEditCard->hide();
    m_pCardScrollArea->show();
    m_deviceTree->setEnabled(false);
}

void CPersonnelManagePage::slot_OnBtnOK()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    const QString name = m_editUserName->text();
    const QString phone = m_editPhone->text();
    const QString password = m_edPassword->text();
    const QString check = m_edPasswordCheck->text();
    // When neither holds, nothing is written and the page just returns to the list.
    const bool adding = m_nEditMode == 1;
    const bool editing = m_nEditMode == 3 && m_pActiveCard;
    if (adding || editing) {
        // Checked for both paths, so an edit with both password fields empty passes and keeps the
        // stored password.
        if (password != check) {
            Prompt("Tip.Please make sure the input password is right!");
            return;
        }
        if (m_strPicturePath.toUtf8().size() > kMaxPictureBytes) {
            Prompt("Tip.The picture path is too long!");
            return;
        }
    }
    if (adding) {
        const QByteArray utf8 = name.toUtf8();
        // Example: a name of 64 ASCII letters is 64 bytes and refused; an empty name gets the same
        // prompt.
        if (utf8.isEmpty() || utf8.size() > kMaxNameBytes || !CDataCenter::IsValidUserName(name)) {
            Prompt("Tip.Please input the user name!");
            return;
        }
        CUserListStore *list = dc->GetUserList();
        // A name already listed, or the logged-in user's own name in any letter case, counts as
        // taken.
        if (list->Contains(utf8.constData()) || name.compare(dc->GetUserName(), Qt::CaseInsensitive) == 0) {
            Prompt("Tip.The user exists,please change another name!");
            return;
        }
        QByteArray cipher;
        // Enciphering fails when the password does not fit; at that point nothing has been written
        // yet.
        if (!EncipherUserPassword(password, &cipher)) {
            Prompt("Tip.The password is too long!");
            return;
        }
        CUserInfoStore &info = m_pEditCard->UserInfo();
        CopyFixedText(info.UserPassword, sizeof info.UserPassword, cipher);
        CopyFixedText(info.UserName, name);
        CopyFixedText(info.UserPhone, phone);
        CopyFixedText(info.PicturePath, m_strPicturePath);
        // Users added here are always normal users.
        info.UserType = USER_TYPE_NORMAL;
        info.UserPower = PowerFromButtons();

        USER_LIST_ENTRY entry;
        entry.Clear();
        CopyFixedText(entry.UserName, info.UserName);
        // A negative id means the list refused the entry, reported as a name clash.
        const int id = list->AddUser(entry);
        if (id < 0) {
            Prompt("Tip.The user exists,please change another name!");
            return;
        }
        info.UserID = id;
        const QString folder = FolderOf(name);
        // Remembered so a rollback removes only a folder this add created, never one that was
        // already there.
        const bool newFolder = !QFileInfo::exists(folder);
        m_pEditCard->SetUserFolder(folder);
        // The three writes run in order and stop at the first failure; any failure takes the entry
        // back out of the list and removes a new folder, so a failed add leaves no list entry.
        if (m_pEditCard->SaveUserInfo() != 0 || m_pEditCard->SaveDeviceRights(true) != 0
            || dc->SaveUserList() != 0) {
            list->RemoveUser(id);
            if (newFolder)
                RemoveUserFolder(folder);
            Prompt("Tip.Failed to save the user!");
            return;
        }
        // The list card is a separate widget given the record, the editor's folder and its device
        // store.
        auto *card = new CUserInfoWidget(false, nullptr);
        card->SetUserInfo(info);
        card->SetUserFolder(m_pEditCard->UserFolder());
        card->SetDeviceStore(m_pEditCard->DeviceStore());
        AddUserCard(card);
        // Only adding and deleting announce a changed user list; editing keeps the names.
        if (m_pWindow)
            emit m_pWindow->sig_UserListChanged();
        PostLog("User.Add user", name);
    } else if (editing) {
        CUserInfoStore &info = m_pEditCard->UserInfo();
        // An empty password keeps the stored cipher; a new one replaces it.
        if (!password.isEmpty()) {
            QByteArray cipher;
            if (!EncipherUserPassword(password, &cipher)) {
                Prompt("Tip.The password is too long!");
                return;
            }
            CopyFixedText(info.UserPassword, sizeof info.UserPassword, cipher);
        }
        CopyFixedText(info.UserPhone, phone);
        CopyFixedText(info.PicturePath, m_strPicturePath);
        // A system manager's powers are not edited here.
        if (info.UserType != USER_TYPE_MANAGER)
            info.UserPower = PowerFromButtons();
        // userinfo.xml goes back to what it held when data.xml cannot follow.
        const QString infoPath = m_pEditCard->UserFolder() + QStringLiteral("/userinfo.xml");
        // Read before saving, so the old record can be put back; a null array means it could not
        // be read and nothing is restored.
        const QByteArray before = ReadWhole(infoPath);
        if (m_pEditCard->SaveUserInfo() != 0) {
            Prompt("Tip.Failed to save the user!");
            return;
        }
        // A system manager's card is the user record only: the data.xml in a
        // manager's folder is the device list, which no card writes.
        if (info.UserType != USER_TYPE_MANAGER && m_pEditCard->SaveDeviceRights(false) != 0) {
            if (!before.isNull())
                WriteWhole(infoPath, before);
            Prompt("Tip.Failed to save the user!");
            return;
        }
        // The list card takes the new record and device store only after the writes succeed.
        m_pActiveCard->SetUserInfo(info);
        m_pActiveCard->SetDeviceStore(m_pEditCard->DeviceStore());
        PostLog("User.Edit user", FixedTextToString(info.UserName));
    }
    // Reached after a successful add or edit, or when neither mode applied; every failure above
    // returns earlier with the editor still open.
    CloseEditor();
    SetUIWidget(3);
}

void CPersonnelManagePage::slot_OnBtnCancel()
{
    CloseEditor();
    // Mode 4 shows the same list buttons as 3; nothing the editor changed is written.
    SetUIWidget(4);
}

void CPersonnelManagePage::RemoveUserFolder(const QString &path)
{
    // Only a direct child of ../User, by its own name.
    const QFileInfo info(path);
    // Example with root /app/User: /app/User/bob passes; /app/User/bob/x or /app/Other/bob is
    // refused, as is a child whose name is not a valid user name.
    if (QDir::cleanPath(info.absolutePath()) != m_strUsersRoot || !CDataCenter::IsValidUserName(info.fileName()))
        return;
    // A link in the folder's place is removed itself, leaving its target untouched.
    if (info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    if (!info.isDir())
        return;
    // removeRecursively removes links without following them.
    QDir(path).removeRecursively();
}

void CPersonnelManagePage::slot_OnBtdDel()
{
    if (!m_pActiveCard) {
        Prompt("Tip.Please select one user!");
        return;
    }
    const CUserInfoStore &info = m_pActiveCard->UserInfo();
    // The system manager cannot be deleted.
    if (info.UserType == USER_TYPE_MANAGER) {
        Prompt("Tip.Administrator can't be deleted!");
        return;
    }
    const QString name = FixedTextToString(info.UserName);
    TipsDlg ask;
    // Anything but 1 from the confirmation dialog leaves the user in place.
    if (ask.ShowMessage(Tr("Tip.Are you sure to delete the user :") + name, Tr("System.Prompt"), false, 0) != 1)
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    // The folder is removed before the list entry; neither result is checked, only the list save
    // below.
    RemoveUserFolder(m_pActiveCard->UserFolder());
    dc->DeleteUser(info.UserID);
    CUserInfoWidget *card = m_pActiveCard;
    // The pointer is cleared before the card goes, so Edit and Delete then ask for a selection.
    m_pActiveCard = nullptr;
    m_pCardLayout->removeWidget(card);
    // deleteLater frees the card on a later turn of the event loop; hiding it now takes it off the
    // screen at once.
    card->deleteLater();
    card->hide();
    // A failed save is told, but the card and folder are already gone.
    if (dc->SaveUserList() != 0)
        Prompt("Tip.Failed to save the user!");
    if (m_pWindow)
        emit m_pWindow->sig_UserListChanged();
    PostLog("User.Del user", name);
}

void CPersonnelManagePage::ShowUserRights(XMLDeviceInfo *store)
{
    // Every tick and remembered state is reset first, so a null store leaves the tree empty.
    m_pModel->UncheckAll();
    m_mapCheckState.clear();
    if (!store)
        return;
    DEVICE_INFO device;
    for (int r = store->GetFirstDevice(device); r == 0; r = store->GetNextDevice(device)) {
        // A stored device missing from the tree is skipped; each found item is marked both in the
        // tree and in m_mapCheckState, so ApplyCheckChange sees no change for it.
        if (QStandardItem *item = m_pModel->FindDeviceItem(device.nID, device.nOrgID)) {
            m_mapCheckState[item] = Qt::Checked;
            item->setCheckState(Qt::Checked);
        }
        // The device struct is cleared before the store fills it with the next entry.
        DeviceInfoClear(&device);
    }
}

void CPersonnelManagePage::slot_OnClickTree(const QModelIndex &index)
{
    QStandardItem *item = m_pModel->itemFromIndex(index);
    // Clicks on items without a tree node are ignored.
    if (!CDeviceTreeModelBase::HasNode(item))
        return;
    m_nClickedDevice = CDeviceTreeModelBase::NodeOf(item).id;
    // The click's check box change, if any, is already in the item; ApplyCheckChange compares it
    // with the remembered state.
    ApplyCheckChange(item);
}

void CPersonnelManagePage::ApplyCheckChange(QStandardItem *item)
{
    const int state = item->checkState();
    // A click that left the check box as it was, such as one on the text, matches the remembered
    // state and does nothing.
    if (state == m_mapCheckState.value(item, Qt::Unchecked))
        return;
    m_mapCheckState[item] = state;
    const Tree_Item_Node node = CDeviceTreeModelBase::NodeOf(item);
    if (node.type != TREE_NODE_GROUP) {
        // For a device the editor card gets one sig_SingleDevice: true removes the device from the
        // user's rights, false adds it.
        emit sig_SingleDevice(node.id, state == Qt::Unchecked);
        return;
    }
    // A group passes its new state to each child until ChildItem returns null; subgroups recurse
    // with the state already set, so their own children follow.
    for (int row = 0;; ++row) {
        QStandardItem *child = CUserDeviceModel::ChildItem(item, row);
        if (!child)
            break;
        child->setCheckState(Qt::CheckState(state));
        if (!CDeviceTreeModelBase::HasNode(child))
            continue;
        const Tree_Item_Node childNode = CDeviceTreeModelBase::NodeOf(child);
        if (childNode.type == TREE_NODE_GROUP) {
            ApplyCheckChange(child);
            continue;
        }
        // Only devices whose remembered state differs send a signal; e.g. checking a group holding
        // A (checked) and B (unchecked) sends just (B, false).
        const int before = m_mapCheckState.value(child, Qt::Unchecked);
        m_mapCheckState[child] = state;
        if (before != state)
            emit sig_SingleDevice(childNode.id, state == Qt::Unchecked);
    }
}
