/*
 * Runs the map window: a frameless dialog with its own title bar, a tree of maps on the left and a
 * CMapView on the right. Load opens the map file from the given folder or the user's own, hands
 * the SCENE list and picture info to the view, and fills the tree. Each map is listed with the
 * devices and linked maps placed on it, and onUpdateMap repeats the whole load. Clicks in the tree
 * or on a map hotspot switch the view's scene. PostAlarm and PostDeviceOffline emit sig_emapAlarm,
 * which the dialog forwards to the view. Device and group deletions prune device entries from the
 * tree.
 */
#include "emap/EMapDlg.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/XmlFile.h"
#include "emap/MapScene.h"
#include "emap/MapView.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TitleDialog.h"
#include "uikit/TreeWidth.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tinyxml.h>

namespace {

// Only a dialog built while no instance is recorded gets recorded, and it is cleared only when
// that same dialog is destroyed. A second dialog built alongside the first is never returned by
// Instance().
CEMapDlg *g_instance = nullptr;

// The map tree's width bounds.
constexpr int kTreeWidth = 210;
// The tree starts at kTreeWidth, and FitPaneWidth may widen it up to this cap.
constexpr int kTreeMaxWidth = 320;

bool DeviceExists(long id)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    // The range check keeps the narrowing to int from turning an out-of-range long into another
    // id. Where long is 64-bit, 4294967297 would otherwise become 1. A missing data center counts
    // as the device not existing.
    return dc && id >= INT_MIN && id <= INT_MAX && dc->GetDevice(int(id));
}

} // namespace

CEMapDlg *CEMapDlg::Instance()
{
    return g_instance;
}

CEMapDlg::CEMapDlg(QWidget *parent, const QString &mapsFolder)
    : QDialog(parent)
    , m_mapsFolder(mapsFolder)
    , m_clock(CClock::System())
{
    if (!g_instance)
        g_instance = this;
    EMapInitResources();
    BuildForm();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(CatalogueText("Emap.Emap"));
    // eventFilter uses m_topWidget's resizes to place the system buttons.
    m_topWidget->installEventFilter(this);
    m_textLogoWidget->installEventFilter(this);
    ApplySkin();
    m_tabWidget2->hide();

    CAppContext *ctx = CAppContext::Instance();
    m_icons << QIcon(ctx->GetIconPath(QStringLiteral("map"), QStringLiteral("MainWnd")));
    // Indexes into m_icons are kept, and m_icons.value gives an empty icon for an index the list
    // lacks.
    m_mapIconIndex = m_icons.size() - 1;
    m_icons << QIcon(ctx->GetIconPath(QStringLiteral("CameraConnected"), QStringLiteral("MainWnd")));
    m_cameraIconIndex = m_icons.size() - 1;

    // Load creates m_mapView. Resize events that reach eventFilter before m_treeToggle exists are
    // passed over by its null check.
    Load();

    m_structureTree->show();
    m_treeToggle = new QToolButton(m_mapWidget);
    m_treeToggle->setObjectName(QStringLiteral("treeToggle"));
    m_treeToggle->setFixedSize(10, 40);
    m_treeToggle->setCheckable(true);
    m_treeToggle->setChecked(true);
    m_treeToggle->hide();
    // The toggle starts hidden. Once shown, its checked state drives the tree's visibility.
    connect(m_treeToggle, &QToolButton::clicked, m_structureTree, &QWidget::setVisible);

    connect(this, &CEMapDlg::sig_emapAlarm, this, &CEMapDlg::onEmapAlarm);
}

CEMapDlg::~CEMapDlg()
{
    if (g_instance == this)
        g_instance = nullptr;
    // The view goes before the document it points into.
    delete m_mapView;
    m_mapView = nullptr;
}

void CEMapDlg::BuildForm()
{
    resize(830, 516);
    QGridLayout *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_topWiget = new QWidget(this);
    m_topWiget->setObjectName(QStringLiteral("topWiget"));
    m_topWiget->setMinimumHeight(40);
    m_topWiget->setMaximumHeight(64);
    QHBoxLayout *top = new QHBoxLayout(m_topWiget);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_textLogoWidget = new CTopMoveWiget(m_topWiget);
    m_textLogoWidget->setObjectName(QStringLiteral("TextLogoWidget"));
    // OEM type 2 gets a larger minimum logo area.
    if (CAppContext::Instance()->GetOemType() == 2)
        m_textLogoWidget->setMinimumSize(465, 40);
    else
        m_textLogoWidget->setMinimumSize(400, 20);
    // Only a minimum width above 400 lifts the maximum width. A 465 minimum leaves the width
    // unbounded, while the 400 minimum caps it at 400; the height is capped at 40 either way.
    m_textLogoWidget->setMaximumSize(m_textLogoWidget->minimumWidth() > 400 ? QWIDGETSIZE_MAX : 400, 40);
    top->addWidget(m_textLogoWidget);
    m_tabWidget2 = new QTabWidget(m_topWiget);
    m_tabWidget2->setObjectName(QStringLiteral("tabWidget_2"));
    top->addWidget(m_tabWidget2);
    m_topWidget = new QWidget(m_topWiget);
    m_topWidget->setObjectName(QStringLiteral("m_topWidget"));
    m_topWidget->setMinimumHeight(20);
    m_topWidget->setMaximumHeight(40);
    m_topWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(m_topWidget);
    m_sysButton = new QWidget(m_topWidget);
    m_sysButton->setObjectName(QStringLiteral("sysButton"));
    QHBoxLayout *sys = new QHBoxLayout(m_sysButton);
    sys->setContentsMargins(0, 0, 0, 0);
    m_miniBtn = new CPictureButton(m_sysButton);
    m_miniBtn->setObjectName(QStringLiteral("Minibtn"));
    m_maxBtn = new CPictureButton(m_sysButton);
    m_maxBtn->setObjectName(QStringLiteral("maxBtn"));
    m_maxBtn->setCheckable(true);
    m_closeBtn = new CPictureButton(m_sysButton);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    sys->addWidget(m_miniBtn);
    sys->addWidget(m_maxBtn);
    sys->addWidget(m_closeBtn);
    // For the mouse only, as the main window's: Space never minimises or
    // closes the window.
    for (CPictureButton *b : {m_miniBtn, m_maxBtn, m_closeBtn})
        b->setFocusPolicy(Qt::NoFocus);
    // The bar spans both columns. The tree and the map area share row 1, and the status bar takes
    // row 2.
    grid->addWidget(m_topWiget, 0, 0, 1, 2);

    m_structureTree = new QTreeWidget(this);
    m_structureTree->setObjectName(QStringLiteral("m_structureTree"));
    m_structureTree->setFixedWidth(kTreeWidth);
    m_structureTree->setHeaderHidden(true);
    // As wide as its names need up to the cap; a longer name is cut with an
    // ellipsis and shown whole as a tool tip.
    treewidth::FitPaneWidth(m_structureTree, m_structureTree, kTreeWidth, kTreeMaxWidth);
    namefit::ShowCutNameTips(m_structureTree);
    grid->addWidget(m_structureTree, 1, 0);

    m_mapWidget = new QWidget(this);
    m_mapWidget->setObjectName(QStringLiteral("m_mapWidget"));
    m_mapLayout = new QVBoxLayout(m_mapWidget);
    m_mapLayout->setObjectName(QStringLiteral("m_mapLayout"));
    m_mapLayout->setContentsMargins(0, 0, 0, 0);
    m_mapLayout->setSpacing(0);
    grid->addWidget(m_mapWidget, 1, 1);

    m_statusBar = new QWidget(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setFixedHeight(25);
    grid->addWidget(m_statusBar, 2, 0, 1, 2);

    connect(m_miniBtn, &QToolButton::clicked, this, &CEMapDlg::on_Minibtn_clicked);
    connect(m_maxBtn, &QToolButton::clicked, this, &CEMapDlg::on_maxBtn_clicked);
    connect(m_closeBtn, &QToolButton::clicked, this, &CEMapDlg::on_closeBtn_clicked);
}

void CEMapDlg::ApplySkin()
{
    CAppContext *ctx = CAppContext::Instance();
    const QString oem = QStringLiteral("OEMStyle.conf");
    const QString border = QColor(ctx->rgbBorder).name();
    setStyleSheet(QStringLiteral("QToolButton{background:rgba(255, 255, 255, 0);}"));
    // Pictures that the skin lacks are left out.
    const QString titleBack = ctx->GetIconPath(QStringLiteral("titleBack"), QStringLiteral("MainWnd"));
    if (QFileInfo(titleBack).isFile())
        m_topWidget->setStyleSheet(QStringLiteral("QWidget#m_topWidget{background-image:url(%1);}").arg(titleBack));
    const QString logo = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/NVRLogoText.png");
    if (QFileInfo(logo).isFile())
        m_textLogoWidget->setStyleSheet(
            QStringLiteral("QFrame#TextLogoWidget{background-image:url(%1);background-repeat:no-repeat;}").arg(logo));
    m_structureTree->setStyleSheet(
        QStringLiteral("QTreeWidget{border:1px solid %1;%2}")
            .arg(border, ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"), oem)));
    m_mapWidget->setStyleSheet(
        QStringLiteral("QWidget#m_mapWidget{border:1px solid %1;%2}")
            .arg(border, ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), oem)));
    // The bar's skin rules apply to the bar itself: bare, they would paint
    // over the picture buttons inside it.
    m_topWiget->setStyleSheet(
        QStringLiteral("QWidget#topWiget{%1}").arg(ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_topWiget"), oem)));
    m_statusBar->setStyleSheet(ctx->GetStyleValue(QStringLiteral("/MultiView/mainwidget_statusBar"), oem));

    const QString picSetting = QStringLiteral("PicSetting.Conf");
    ctx->SetPictureButtonStyle(m_miniBtn, QStringLiteral("MainWig_Min_Btn"), picSetting);
    ctx->SetPictureButtonStyle(m_closeBtn, QStringLiteral("MainWig_Close_Btn"), picSetting);
    ctx->SetPictureButtonStyle(m_maxBtn, QStringLiteral("MainWig_MaxNorm_Chk"), picSetting);
    // Each button takes the skin's single-button size, the box its box size,
    // as in the main window's bar: the box size given to each button
    // stretched their pictures to four times their width.
    const int space = ctx->nSysButtonSpace;
    if (ctx->nSingleButtonWidth > 0 && ctx->nSingleButtonHeight > 0) {
        for (CPictureButton *button : {m_miniBtn, m_maxBtn, m_closeBtn})
            button->setFixedSize(ctx->nSingleButtonWidth, ctx->nSingleButtonHeight);
    }
    if (ctx->nSysButtonWidth > 0 && ctx->nSysButtonHeight > 0)
        m_sysButton->setFixedSize(ctx->nSysButtonWidth, ctx->nSysButtonHeight);
    else
        m_sysButton->adjustSize();
    if (QHBoxLayout *layout = qobject_cast<QHBoxLayout *>(m_sysButton->layout()))
        layout->setSpacing(qMax(0, space));
}

void CEMapDlg::SetClock(std::shared_ptr<CClock> clock)
{
    // A null clock falls back to the system clock, so m_clock is never null. SetClock may come
    // before the view exists, because Load hands m_clock to a newly built view.
    m_clock = clock ? std::move(clock) : CClock::System();
    if (m_mapView)
        m_mapView->SetClock(m_clock);
}

// ---------------------------------------------------------------- loading

void CEMapDlg::Load()
{
    // On a reload, the shown map and its centre are saved so the view can return there; an id of 0
    // means there is nothing to restore.
    int shownId = 0;
    QPoint centre;
    if (m_mapView) {
        shownId = m_mapView->CurrentMapId();
        centre = m_mapView->Centre();
        // The scenes point into the document that is about to be replaced.
        m_mapView->ClearScenes(false);
    }
    // The tree and the list of placed ids are rebuilt from scratch on every load.
    m_structureTree->clear();
    m_placedIds.clear();

    // An empty folder given to the constructor means the user's own maps folder.
    m_file.Open(m_mapsFolder.isEmpty() ? CMapInfoFile::UserMapsFolder() : m_mapsFolder);
    TiXmlElement *imgInfo = m_file.ImgInfo();
    m_mapList = m_file.MapInfo();

    if (!m_mapView) {
        // The view and both connections are made on the first load only. Later loads reuse them,
        // so the tree's click handler is connected once.
        m_mapView = new CMapView(false, this);
        m_mapView->SetMapsFolder(m_file.MapsFolder());
        m_mapView->SetClock(m_clock);
        m_mapLayout->addWidget(m_mapView);
        m_mapView->installEventFilter(this);
        m_mapView->SetMapInfo(m_mapList, imgInfo);
        connect(m_mapView, qOverload<void *>(&CMapView::itemClicked), this, &CEMapDlg::mapItemClicked);
        connect(m_structureTree, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *item, int) { onTreeItemClicked(item); });
    } else {
        m_mapView->SetMapsFolder(m_file.MapsFolder());
        m_mapView->SetMapInfo(m_mapList, imgInfo);
        if (shownId > 0)
            m_mapView->switchMapScene(shownId, QPointF(centre));
    }

    // Without a map list the tree stays empty.
    if (!m_mapList)
        return;
    for (TiXmlElement *scene = m_mapList->FirstChildElement("SCENE"); scene;
         scene = scene->NextSiblingElement("SCENE"))
        AddMapToTree(scene);
}

void CEMapDlg::AddMapToTree(TiXmlElement *scene)
{
    int id = 0;
    // A SCENE without an integer id is skipped.
    if (scene->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        return;
    // A repeated id is listed once, from the first SCENE that has it.
    if (m_placedIds.contains(id))
        return;
    // The id counts as placed even when its picture turns out to be missing just below.
    m_placedIds.append(id);
    const TiXmlElement *picture = m_mapView->FindMapSource(id);
    // A map whose picture entry is gone has nothing to show or open.
    if (!picture)
        return;

    QTreeWidgetItem *mapItem = new QTreeWidgetItem(m_structureTree);
    mapItem->setText(0, AttributeText(picture, "name"));
    mapItem->setData(0, ROLE_KIND, QStringLiteral("SCENE"));
    mapItem->setData(0, ROLE_ID, id);
    mapItem->setIcon(0, m_icons.value(m_mapIconIndex));

    CDataCenter *dc = CDataCenter::GetInstance();
    for (TiXmlElement *e = scene->FirstChildElement(); e; e = e->NextSiblingElement()) {
        int elementId = 0;
        if (e->QueryIntAttribute("id", &elementId) != TIXML_SUCCESS)
            continue;
        QTreeWidgetItem *child = nullptr;
        if (e->ValueStr() == "IDEV") {
            // A device the data center no longer has is left out of the tree.
            const std::optional<DEVICE_INFO> device = dc ? dc->CopyDevice(elementId) : std::nullopt;
            if (!device)
                continue;
            int channel = 0;
            const bool hasChannel = e->QueryIntAttribute("channel", &channel) == TIXML_SUCCESS;
            // The channel is shown counting from one, so channel 0 reads as 1. It is widened first
            // so that INT_MAX still gets one added. With no channel attribute the text is 0.
            const QString shown = hasChannel ? QString::number(qint64(channel) + 1) : QStringLiteral("0");
            // channelType is 1 when the attribute is absent. Only 0 puts the catalogue's
            // alarm-channel text before the number.
            const int channelType = CMapInfoFile::Attribute(e, "channelType", 1);
            child = new QTreeWidgetItem(mapItem);
            if (channelType != 0)
                child->setText(0, QStringLiteral("%1:%2").arg(DeviceDisplayName(*device), shown));
            else
                child->setText(0, QStringLiteral("%1:%2%3").arg(DeviceDisplayName(*device),
                    CatalogueText("AlarmChannel"), shown));
            child->setData(0, ROLE_ID, device->nID);
            child->setIcon(0, m_icons.value(m_cameraIconIndex));
            child->setData(0, ROLE_KIND, QStringLiteral("IDEV"));
        } else if (e->ValueStr() == "IIMG") {
            child = new QTreeWidgetItem(mapItem);
            // A link whose target picture exists carries the target's id and the map icon; a
            // broken link gets neither.
            if (const TiXmlElement *linked = m_mapView->FindMapSource(elementId)) {
                child->setText(0, AttributeText(linked, "name"));
                child->setData(0, ROLE_ID, elementId);
                child->setIcon(0, m_icons.value(m_mapIconIndex));
            } else {
                // The linked picture is gone: the name the link was made with.
                child->setText(0, AttributeText(e, "name"));
            }
            child->setData(0, ROLE_KIND, QStringLiteral("IIMG"));
        } else {
            // Elements other than IDEV and IIMG add nothing, and neither does any element without
            // an integer id.
            continue;
        }
        // Positions are stored as text and converted to int when the item is clicked.
        child->setData(0, ROLE_POSX, AttributeText(e, "posx"));
        child->setData(0, ROLE_POSY, AttributeText(e, "posy"));
    }
}

void CEMapDlg::onUpdateMap()
{
    Load();
}

// ---------------------------------------------------------------- clicks

void CEMapDlg::onTreeItemClicked(QTreeWidgetItem *item)
{
    if (!item || !m_mapView)
        return;
    const QString kind = item->data(0, ROLE_KIND).toString();
    // A map item shows its own map. A child item shows its parent's map and centres on the child's
    // position.
    if (kind == QLatin1String("SCENE")) {
        m_mapView->ShowScene(item->data(0, ROLE_ID).toInt());
        return;
    }
    QTreeWidgetItem *parent = item->parent();
    if (!parent)
        return;
    m_mapView->ShowScene(parent->data(0, ROLE_ID).toInt());
    // A position that is not a number converts to 0.
    m_mapView->CenterOn(item->data(0, ROLE_POSX).toString().toInt(), item->data(0, ROLE_POSY).toString().toInt());
}

void CEMapDlg::mapItemClicked(void *item)
{
    if (!m_mapView)
        return;
    const CMapLabelItem *hotSpot = m_mapView->HotSpotOf(item);
    if (!hotSpot || hotSpot->Kind() != CMapLabelItem::KIND_MAP)
        return;
    // Only hotspots of map kind switch the scene. Integer division of the hotspot's index gives
    // the map id: 3074 / 1024 = 3.
    const int id = hotSpot->Index() / 1024;
    // After the click is over: the map under the pointer changes.
    QMetaObject::invokeMethod(
        this,
        [this, id]() {
            if (m_mapView)
                m_mapView->ShowScene(id);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- alarms

void CEMapDlg::PostAlarm(int deviceId, int channel, int kind, int state)
{
    // The alarm reaches the view through the signal connected in the constructor. With Qt's
    // default connection type, an emit from another thread is queued onto the dialog's thread.
    emit sig_emapAlarm(ulong(deviceId), channel, kind, state);
}

void CEMapDlg::PostDeviceOffline(int deviceId, int alarmInputs)
{
    Q_UNUSED(alarmInputs);
    // Offline goes out as kind -1 on channel 0 with state 0; the alarm-input count is not used.
    emit sig_emapAlarm(ulong(deviceId), 0, -1, 0);
}

void CEMapDlg::onEmapAlarm(ulong lDevId, int nChannel, int nType, int Status)
{
    if (m_mapView)
        m_mapView->on_emapAlarm(lDevId, nChannel, nType, Status);
}

// ---------------------------------------------------------------- devices and groups

bool CEMapDlg::PurgeMapEntry(QTreeWidgetItem *mapItem, long deviceId)
{
    // Only map items are searched, and only their IDEV children can be removed.
    if (mapItem->data(0, ROLE_KIND).toString() != QLatin1String("SCENE"))
        return false;
    bool removed = false;
    // i advances only when nothing was deleted, because deleting a child shifts the later ones
    // down by one.
    for (int i = 0; i < mapItem->childCount();) {
        QTreeWidgetItem *child = mapItem->child(i);
        bool goes = false;
        if (child->data(0, ROLE_KIND).toString() == QLatin1String("IDEV")) {
            const long id = child->data(0, ROLE_ID).toLongLong();
            // A non-zero deviceId removes that device's entries. 0 removes every entry whose
            // device no longer exists in the data center.
            goes = deviceId != 0 ? id == deviceId : !DeviceExists(id);
        }
        if (goes) {
            delete child;
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

void CEMapDlg::slot_DelDevice(long lDevID, long lOrgID)
{
    Q_UNUSED(lOrgID);
    bool removed = false;
    for (int i = 0; i < m_structureTree->topLevelItemCount(); ++i)
        removed |= PurgeMapEntry(m_structureTree->topLevelItem(i), lDevID);
    // The view is refreshed only when the tree lost an entry.
    if (removed && m_mapView)
        m_mapView->RefreshCurrentScene();
}

void CEMapDlg::slot_DelGroupOrg(long lOrgID)
{
    Q_UNUSED(lOrgID);
    // A group deletion sweeps out every entry whose device is gone, whatever the group id.
    slot_DelDevice(0, 0);
}

// ---------------------------------------------------------------- window

void CEMapDlg::on_Minibtn_clicked()
{
    showMinimized();
}

void CEMapDlg::on_maxBtn_clicked(bool clicked)
{
    if (clicked) {
        // The geometry before maximising is kept so that unchecking restores it. Unchecking before
        // any maximise changes nothing, as long as the stored rect is still invalid.
        m_normalGeometry = geometry();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
    } else if (m_normalGeometry.isValid()) {
        setGeometry(m_normalGeometry);
    }
}

void CEMapDlg::on_closeBtn_clicked()
{
    // Close only hides the dialog, so it keeps its state and Instance() keeps returning it.
    hide();
}

bool CEMapDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter's answer is returned unchanged, so this filter never consumes an event.
    const bool result = QDialog::eventFilter(watched, event);
    // A bar 40 high with a box 30 high puts the box at y 5; a box taller than the bar sits at y 0.
    if (event->type() == QEvent::Resize) {
        if (watched == m_mapView && m_treeToggle)
            m_treeToggle->move(0, m_mapWidget->height() - m_treeToggle->height() - 1);
        else if (watched == m_topWidget)  // at the bar's right edge, centred in its height
            m_sysButton->move(m_topWidget->width() - m_sysButton->width() - 1,
                              std::max(0, (m_topWidget->height() - m_sysButton->height()) / 2));
    }
    return result;
}
