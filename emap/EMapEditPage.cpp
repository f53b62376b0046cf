/*
 * Edits map.info. The page has a device tree that devices are dragged from, a strip of map
 * pictures read from the document's image list, and an editable CMapView of the chosen map. Edits
 * in the view (mapChanged), adding or removing pictures and Clear all set m_bChanged. Save writes
 * the CMapInfoFile, deletes picture copies that no IMG entry names, signals the e-map window to
 * reload (sig_updateMap) and posts an operation log. Recover (Back, or Discard in the
 * unsaved-changes question) throws away the view and the document and loads both again from disk,
 * keeping the shown map.
 */
#include "emap/EMapEditPage.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XmlFile.h"
#include "devicelayer/protocol/LogMessages.h"
#include "emap/EMapDlg.h"
#include "emap/EditMapSources.h"
#include "emap/MapInfoFile.h"
#include "emap/MapScene.h"
#include "emap/MapView.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "uikit/Buttons.h"
#include "uikit/PlainTexts.h"
#include "uikit/NameFit.h"
#include "uikit/SaveQuestion.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/TipsDlg.h"
#include "uikit/TreeWidth.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSpacerItem>

#include <tinyxml.h>

#include <algorithm>

// With QtWarningMsg as the default threshold, debug and info messages of this category are off
// unless logging rules enable them.
Q_LOGGING_CATEGORY(lcEMapEdit, "ovx.emap.editor", QtWarningMsg)

namespace {

// The device tree grows with its names up to this; longer names scroll.
constexpr int kTreeMinWidth = 150;
// Also the tree view's hard maximum width in BuildForm.
constexpr int kTreeMaxWidth = 320;

// The object name is what skins and style sheets select on. The fixed size is only a start:
// SetTexts and ApplySkin may set it again.
CPictureButton *Button(QWidget *parent, const char *name, QSize size)
{
    CPictureButton *button = new CPictureButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    return button;
}

} // namespace

CEMapEditPage::CEMapEditPage(QWidget *parent, CEMapDlg *emapWindow, const QString &mapsFolder)
    : QWidget(parent)
    , m_mapsFolder(mapsFolder)
    , m_clock(CClock::System())
{
    EMapInitResources();
    // Start value of the id counter, which Load passes as the fallback when it reads the
    // document's global id.
    m_nIdCounter = CMapInfoFile::kFirstGlobalId;
    BuildForm();
    // Cancel has no use on this page; its slot is empty.
    m_cancelBtn->hide();
    Load();
    // The view shows its proxy whichever model a load gives it. As wide as
    // its names up to the cap; a longer name is cut with an ellipsis and
    // shown whole as a tool tip.
    treewidth::FitPaneWidth(m_deviceTreeView, m_deviceTreeView, kTreeMinWidth, kTreeMaxWidth);
    namefit::ShowCutNameTips(m_deviceTreeView);
    // After BuildForm and Load, since it resizes m_newMapSource to its translated text. ApplySkin
    // comes next so that skin sizes of the bottom buttons win.
    SetTexts();
    // Cleared after Load, so that building the view counts as no change.
    m_bCtrl = false;
    m_bChanged = false;
    ApplySkin();

    // Made once: the menu and its connection outlive every reload.
    m_menu = new QMenu(m_mapSourceList);
    m_menu->addAction(CatalogueText("remove it"), this, qOverload<>(&CEMapEditPage::removeMapSource));
    connect(m_mapSourceList, &CListWidgetWithDrag::itemRclicked, this, &CEMapEditPage::listItemRclicked);

    // Without a window, passed or registered, sig_updateMap stays unconnected and a save reloads
    // no window.
    if (!emapWindow)
        emapWindow = CEMapDlg::Instance();
    if (emapWindow)
        connect(this, &CEMapEditPage::sig_updateMap, emapWindow, &CEMapDlg::onUpdateMap);
}

CEMapEditPage::~CEMapEditPage()
{
    // The view points into the document: it goes first.
    delete m_mapView;
    m_mapView = nullptr;
}

void CEMapEditPage::SetClock(std::shared_ptr<CClock> clock)
{
    // A null clock falls back to the system clock. The current view is told now; a view made later
    // by Load takes m_clock there.
    m_clock = clock ? std::move(clock) : CClock::System();
    if (m_mapView)
        m_mapView->SetClock(m_clock);
}

// ---------------------------------------------------------------- form

void CEMapEditPage::BuildForm()
{
    setObjectName(QStringLiteral("CEMapEditPage"));
    resize(741, 510);
    QGridLayout *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    m_mapviewLayout = new QVBoxLayout(m_widget);
    m_mapviewLayout->setObjectName(QStringLiteral("mapviewLayout"));
    m_mapviewLayout->setSpacing(0);
    m_mapviewLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QWidget(m_widget);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFixedHeight(30);
    QHBoxLayout *titleLayout = new QHBoxLayout(m_title);
    titleLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    titleLayout->setSpacing(10);
    titleLayout->setContentsMargins(12, 0, 12, 0);
    m_label3 = new QLabel(m_title);
    m_label3->setObjectName(QStringLiteral("label_3"));
    m_leMapName = new QLineEdit(m_title);
    m_leMapName->setObjectName(QStringLiteral("m_leMapName"));
    m_leMapName->setEnabled(false);
    m_leMapName->setContextMenuPolicy(Qt::NoContextMenu);
    m_label4 = new QLabel(m_title);
    m_label4->setObjectName(QStringLiteral("label_4"));
    titleLayout->addWidget(m_label3);
    titleLayout->addWidget(m_leMapName);
    titleLayout->addWidget(m_label4);
    m_mapviewLayout->addWidget(m_title);

    m_deviceTreeView = new CMyFilterTreeView(this);
    m_deviceTreeView->setObjectName(QStringLiteral("m_deviceTreeView"));
    m_deviceTreeView->setMaximumWidth(kTreeMaxWidth);
    m_deviceTreeView->setDragEnabled(true);
    m_deviceTreeView->setDragDropMode(QAbstractItemView::DragOnly);
    m_deviceTreeView->setHeaderHidden(true);

    // Non-zero puts the device tree left of the map (column 0); zero puts it right. Rows 1 to 3
    // span both columns either way.
    if (CAppContext::Instance()->nLeftRight != 0) {
        grid->addWidget(m_deviceTreeView, 0, 0);
        grid->addWidget(m_widget, 0, 1);
    } else {
        grid->addWidget(m_widget, 0, 0);
        grid->addWidget(m_deviceTreeView, 0, 1);
    }

    m_mid = new QWidget(this);
    m_mid->setObjectName(QStringLiteral("mid"));
    m_mid->setMinimumHeight(30);
    QHBoxLayout *midLayout = new QHBoxLayout(m_mid);
    m_label = new QLabel(m_mid);
    m_label->setObjectName(QStringLiteral("label"));
    QFont bold = m_label->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_label->setFont(bold);
    m_label2 = new QLabel(m_mid);
    m_label2->setObjectName(QStringLiteral("label_2"));
    QFont small = m_label2->font();
    small.setPointSize(9);
    m_label2->setFont(small);
    m_newMapSource = Button(m_mid, "newMapSource", QSize(76, 20));
    // Looked up beside the application; when the file is missing the button keeps its skin look.
    const QString gray = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/buttons/button_gray.png");
    if (QFileInfo(gray).isFile())
        // Stretched to the button, which widens for its text: a tiled
        // picture would cut its border.
        m_newMapSource->setStyleSheet(QStringLiteral("border-image:url(%1);").arg(gray));
    midLayout->addWidget(m_label);
    midLayout->addWidget(m_label2);
    midLayout->addStretch();
    midLayout->addWidget(m_newMapSource);
    grid->addWidget(m_mid, 1, 0, 1, 2);

    m_mapSourceList = new CListWidgetWithDrag(this);
    m_mapSourceList->setObjectName(QStringLiteral("mapSourceList"));
    // Items are 110 high (AddListEntry), and with 12 spacing they fit this one row.
    m_mapSourceList->setFixedHeight(140);
    m_mapSourceList->setViewMode(QListView::IconMode);
    m_mapSourceList->setIconSize(QSize(130, 90));
    m_mapSourceList->setSpacing(12);
    m_mapSourceList->setMovement(QListView::Static);
    m_mapSourceList->setResizeMode(QListView::Adjust);
    // A single row that scrolls sideways, however many pictures there are.
    m_mapSourceList->setWrapping(false);
    m_mapSourceList->setDragEnabled(false);
    grid->addWidget(m_mapSourceList, 2, 0, 1, 2);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("bottom"));
    m_bottom->setMinimumHeight(35);
    QHBoxLayout *bottomLayout = new QHBoxLayout(m_bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    bottomLayout->setSpacing(6);
    bottomLayout->setContentsMargins(9, 0, 9, 0);
    bottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveBtn = Button(m_bottom, "saveBtn", QSize(100, 24));
    m_clearBtn = Button(m_bottom, "clearBtn", QSize(100, 24));
    m_backBtn = Button(m_bottom, "backBtn", QSize(100, 24));
    m_cancelBtn = Button(m_bottom, "cancelBtn", QSize(100, 24));
    for (CPictureButton *button : {m_saveBtn, m_clearBtn, m_backBtn, m_cancelBtn})
        bottomLayout->addWidget(button);
    grid->addWidget(m_bottom, 3, 0, 1, 2);

    connect(m_newMapSource, &QToolButton::clicked, this, &CEMapEditPage::on_newMapSource_clicked);
    connect(m_saveBtn, &QToolButton::clicked, this, &CEMapEditPage::on_saveBtn_clicked);
    connect(m_clearBtn, &QToolButton::clicked, this, &CEMapEditPage::on_clearBtn_clicked);
    connect(m_backBtn, &QToolButton::clicked, this, &CEMapEditPage::on_backBtn_clicked);
    connect(m_cancelBtn, &QToolButton::clicked, this, &CEMapEditPage::on_cancelBtn_clicked);
    // Activating a picture opens its map in the view.
    connect(m_mapSourceList, &QListWidget::itemActivated, this, &CEMapEditPage::on_mapSourceList_itemActivated);
}

void CEMapEditPage::SetTexts()
{
    m_label3->setText(CatalogueText("Emap.Name"));
    m_label->setText(CatalogueText("Emap.Preview"));
    m_label2->setText(CatalogueText("Emap.Please drag the picture to emap for adding hot point"));
    m_newMapSource->setText(CatalogueText("Emap.Add picture"));
    // The form's 76 pixels hold the button's picture, not every language's
    // text: the button widens to show its text whole.
    const QFontMetrics metrics = m_newMapSource->fontMetrics();
    // Example: a text advance of 50 gives 62, so the width stays 76; an advance of 90 gives 102.
    // The height is the font height plus 4, at least 20.
    m_newMapSource->setFixedSize(std::max(76, metrics.horizontalAdvance(m_newMapSource->text()) + 12),
                                 std::max(20, metrics.height() + 4));
    m_saveBtn->setText(CatalogueText("Emap.Save"));
    m_clearBtn->setText(CatalogueText("Emap.Clear"));
    m_backBtn->setText(CatalogueText("Emap.Recover"));
    m_cancelBtn->setText(CatalogueText("Emap.Cancel"));
}

void CEMapEditPage::ApplySkin()
{
    CAppContext *ctx = CAppContext::Instance();
    const QString oem = QStringLiteral("OEMStyle.conf");
    const QString titleBack = ctx->GetStyleValue(QStringLiteral("/MultiView/TITLE_BKGround"), oem);
    // The object-name selector keeps the background from cascading to the labels and the line edit
    // inside.
    m_title->setStyleSheet(QStringLiteral("QWidget#title{%1}").arg(titleBack));
    m_mid->setStyleSheet(QStringLiteral("QWidget#mid{%1}").arg(titleBack));
    m_mapSourceList->setStyleSheet(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_CTGround"), oem)
                                   + QStringLiteral("border:0px"));
    m_bottom->setStyleSheet(QStringLiteral("QWidget#bottom{%1}")
                                .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/TAIL_BKGround"), oem)));
    int w = 0;
    int h = 0;
    // w and h come back from the skin; only when both are positive do they replace the form's 100
    // by 24.
    const QString style = ctx->GetToolButtonStyle(QStringLiteral("MainWig_Operate_Btn"), &w, &h, false, false,
                                                  QStringLiteral("PicSetting.Conf"));
    for (CPictureButton *button : {m_saveBtn, m_clearBtn, m_backBtn, m_cancelBtn}) {
        button->setStyleSheet(style);
        if (w > 0 && h > 0)
            button->setFixedSize(w, h);
    }
}

// ---------------------------------------------------------------- loading

QPixmap CEMapEditPage::LoadPicture(const QString &image) const
{
    // Any other name, or a file that will not load, gives a null pixmap, which callers treat as no
    // entry. For example "a/b.png" and ".." are never loaded.
    QPixmap pixmap;
    // A picture of map.info is a bare file name in the maps folder.
    if (!image.isEmpty() && !image.contains(QLatin1Char('/')) && !image.contains(QLatin1Char('\\'))
        && image != QLatin1String(".") && image != QLatin1String(".."))
        pixmap.load(m_file->MapsFolder() + image);
    return pixmap;
}

void CEMapEditPage::AddListEntry(TiXmlElement *picture, const QPixmap &pixmap)
{
    // Stretched to exactly the list's icon size of 130 by 90; the item's 110 height leaves 20
    // pixels for the name.
    const QIcon icon(pixmap.scaled(130, 90, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    CMyListWidgetItem *item = new CMyListWidgetItem(icon, AttributeText(picture, "name"));
    // The element lives in m_file's document; Load clears the list before it makes a new document.
    item->SetElement(picture);
    item->setToolTip(PlainTexts::ToolTip(AttributeText(picture, "desc")));
    item->setSizeHint(QSize(130, 110));
    m_mapSourceList->addItem(item);
}

void CEMapEditPage::Load()
{
    // Cleared first, since every entry points into the document about to be replaced.
    m_mapSourceList->clear();

    // The page's own model; the previous one goes once the tree shows the new.
    std::unique_ptr<CMyDeviceListModeModel> model = std::make_unique<CMyDeviceListModeModel>(kDeviceListMode);
    m_deviceTreeView->setModel(model.get());
    m_deviceModel = std::move(model);
    // Widths are measured again for the new model's names.
    treewidth::FillViewWidth(m_deviceTreeView);

    // A fresh CMapInfoFile each time, so Recover reads the disk again rather than reusing edited
    // state.
    m_file = std::make_unique<CMapInfoFile>();
    m_file->Open(m_mapsFolder.isEmpty() ? CMapInfoFile::UserMapsFolder() : m_mapsFolder);
    // A file that is simply absent is not logged; the page then edits whatever document Open left.
    if (!m_file->Loaded() && m_file->HoldsDamagedFile())
        qCWarning(lcEMapEdit) << "map.info did not load; it is kept aside at the first save";

    // Pictures whose image will not load get no entry but stay in the document.
    if (TiXmlElement *imgInfo = m_file->ImgInfo()) {
        for (TiXmlElement *e = imgInfo->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const QPixmap pixmap = LoadPicture(AttributeText(e, "image"));
            if (pixmap.isNull())
                continue;
            AddListEntry(e, pixmap);
        }
    }
    // The counter takes the document's stored global id, falling back to its current value.
    m_nIdCounter = CMapInfoFile::Attribute(m_file->GlobalIdElement(), "id", m_nIdCounter);

    // One view per load; Recover removes and deletes the previous one before calling here.
    m_mapView = new CMapView(true, this);
    m_mapView->SetMapsFolder(m_file->MapsFolder());
    m_mapView->SetClock(m_clock);
    // These elements belong to m_file's document, which is why the destructor and Recover delete
    // the view before the document.
    m_mapView->SetMapInfo(m_file->MapInfo(), m_file->ImgInfo());
    m_mapviewLayout->addWidget(m_mapView);
    connect(m_mapView, qOverload<void *>(&CMapView::itemClicked), this, &CEMapEditPage::mapItemClicked);
    connect(m_mapView, &CMapView::mapChanged, this, &CEMapEditPage::onMapChanged);
}

// ---------------------------------------------------------------- pictures

bool CEMapEditPage::AskForPicture(QString *image, QString *name, QString *description, bool *copied)
{
    // Modal. The outputs are written only when the user accepts; PictureCopied tells whether the
    // dialog put a copy of the picture in the maps folder.
    CEditMapSources dialog;
    dialog.SetMapsFolder(m_file->MapsFolder());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *image = dialog.PicturePath();
    *name = dialog.PictureName();
    *description = dialog.PictureDescription();
    *copied = dialog.PictureCopied();
    return true;
}

void CEMapEditPage::on_newMapSource_clicked()
{
    QString image;
    QString name;
    QString description;
    bool copied = false;
    if (!AskForPicture(&image, &name, &description, &copied))
        return;
    // Tracked so that RemoveUnnamedCopies can delete the copy if no saved IMG entry ends up naming
    // it.
    if (copied)
        m_copiedPictures << image;
    TiXmlElement *picture = m_file->AddPicture(name, image, description);
    if (!picture) {
        // The document refused the picture, so the fresh copy is deleted at once. The call also
        // ends tracking of every earlier copy.
        RemoveUnnamedCopies();
        return;
    }
    // Keeps the counter in step with the id the document gave the new picture.
    m_nIdCounter = CMapInfoFile::Attribute(picture, "id", m_nIdCounter);
    const QPixmap pixmap = LoadPicture(image);
    // Neither the list nor m_bChanged changes; DiscardUnsavedChanges still recovers because the
    // copy is tracked.
    if (pixmap.isNull())
        return; // kept in the document without an entry
    AddListEntry(picture, pixmap);
    m_bChanged = true;
}

void CEMapEditPage::listItemRclicked(CMyListWidgetItem *item)
{
    if (!item)
        return;
    // The menu's action works on the list's current item, not on `item`.
    m_menu->popup(QCursor::pos());
}

void CEMapEditPage::removeMapSource()
{
    CMyListWidgetItem *item = dynamic_cast<CMyListWidgetItem *>(m_mapSourceList->currentItem());
    if (!item)
        return;
    if (TiXmlElement *picture = item->GetElement()) {
        int id = 0;
        // The view drops its scene before the file removes the picture, since the view points into
        // the document. An element without an id is only detached, and TinyXML's RemoveChild
        // deletes it.
        if (picture->QueryIntAttribute("id", &id) == TIXML_SUCCESS) {
            if (m_mapView->CurrentMapId() == id)
                m_leMapName->clear();
            m_mapView->RemoveMapScene(id);
            m_file->RemovePicture(id);
        } else if (TiXmlNode *parent = picture->Parent()) {
            parent->RemoveChild(picture);
        }
    }
    // Deleting a QListWidgetItem also takes it out of its list.
    delete item;
    m_bChanged = true;
}

// Does nothing; the menu uses the parameterless overload.
void CEMapEditPage::removeMapSource(CMyListWidgetItem *pItem)
{
    Q_UNUSED(pItem);
}

// ---------------------------------------------------------------- maps

void CEMapEditPage::ShowMapName(int id, const char *emptyNameKey)
{
    // Only the map the view now shows is named.
    if (m_mapView->CurrentMapId() != id)
        return;
    // An empty name, or no picture for the id, shows the catalogue text for emptyNameKey instead.
    QString name = AttributeText(m_mapView->FindMapSource(id), "name");
    if (name.isEmpty())
        name = CatalogueText(emptyNameKey);
    m_leMapName->setText(name);
}

void CEMapEditPage::OpenPicture(TiXmlElement *picture, const char *emptyNameKey)
{
    int id = 0;
    if (!picture || picture->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        return;
    // The view keeps the request only when the switch succeeds; otherwise it is deleted here.
    TiXmlElement *request = new TiXmlElement("SCENE");
    request->SetAttribute("id", id);
    if (!m_mapView->switchMapScene(request))
        delete request;
    // Called even after a failed switch; ShowMapName then names nothing unless the view shows this
    // id.
    ShowMapName(id, emptyNameKey);
}

void CEMapEditPage::switchMapScene(TiXmlElement *pMapSource)
{
    OpenPicture(pMapSource, "get map's name failed!");
}

void CEMapEditPage::on_mapSourceList_itemActivated(QListWidgetItem *item)
{
    if (CMyListWidgetItem *entry = dynamic_cast<CMyListWidgetItem *>(item))
        switchMapScene(entry->GetElement());
}

void CEMapEditPage::mapItemClicked(void *point)
{
    // Only Ctrl-clicks follow links; m_bCtrl comes from the key events below.
    if (!m_bCtrl || !m_mapView)
        return;
    CMapLabelItem *hotSpot = m_mapView->HotSpotOf(point);
    if (!hotSpot)
        return;
    // Handled after the click is over: the map under the pointer may change
    // or the hot spot go.
    QPointer<CMapLabelItem> guarded(hotSpot);
    QPointer<CMapView> view(m_mapView);
    QMetaObject::invokeMethod(
        this,
        [this, guarded, view]() {
            // On delivery, the hot spot must still exist, the view must still be the page's view,
            // and the hot spot must still be one of its hot spots.
            if (!guarded || !view || view != m_mapView || !m_mapView->HotSpotOf(guarded.data()))
                return;
            TiXmlElement *node = guarded->GetNode();
            int id = 0;
            // Only map links (IIMG with an id) are followed; device hot spots are ignored.
            if (!node || node->ValueStr() != "IIMG" || node->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
                return;
            if (TiXmlElement *picture = m_mapView->FindMapSource(id)) {
                OpenPicture(picture, "Emap.Get map's name failed!");
                return;
            }
            TipsDlg tips;
            // Answer 1 means the user agreed to remove the dangling link.
            if (tips.ShowMessage(CatalogueText("Tip.Map source error!"), CatalogueText("System.Prompt"), false, 0) != 1)
                return;
            // Checked again because the modal tip runs events that may have replaced the view or
            // removed the hot spot.
            if (guarded && view == m_mapView)
                if (CMapScene *scene = qobject_cast<CMapScene *>(guarded->scene()))
                    scene->removeItem(static_cast<QGraphicsItem *>(guarded.data()));
        },
        Qt::QueuedConnection);
}

void CEMapEditPage::onMapChanged()
{
    m_bChanged = true;
}

void CEMapEditPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        m_bCtrl = true;
    QWidget::keyPressEvent(event);
}

void CEMapEditPage::keyReleaseEvent(QKeyEvent *event)
{
    // Any key release clears the Ctrl state, not only Ctrl's.
    m_bCtrl = false;
    QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- saving

void CEMapEditPage::PostEditLog()
{
    PROCESS_MSG message;
    message.nKind = MSG_NOTIFY;
    OperationLogMsg entry;
    // Seconds from m_clock, so a clock set by SetClock fixes the logged time.
    entry.time = int(m_clock->NowSecs());
    entry.text = CatalogueText("Tip.Edit emap configure!").toUtf8();
    entry.To(message);
    CAppContext::Instance()->PostEvent(&message);
}

bool CEMapEditPage::Save()
{
    if (!m_file)
        return false;
    QString aside;
    // A damaged map.info has to be moved aside first; if that fails, no write is attempted.
    bool saved = m_file->SetDamagedFileAside(&aside);
    if (!aside.isEmpty())
        qCWarning(lcEMapEdit) << "map.info that did not load was kept as" << aside;
    saved = saved && m_file->Save() == XmlResult::Ok;
    // On failure the page stays changed and tracked copies are kept, so the user can retry or
    // discard.
    if (!saved) {
        TipsDlg tips;
        tips.ShowMessage(CatalogueText("Tip.Failed to save the e-map!"), CatalogueText("System.Prompt"), true, 0);
        return false;
    }
    m_bChanged = false;
    // Only after a good write, so a copy is deleted only when the saved document does not name it.
    RemoveUnnamedCopies();
    // The e-map window reloads map.info on this signal.
    emit sig_updateMap();
    PostEditLog();
    return true;
}

void CEMapEditPage::on_saveBtn_clicked()
{
    Save();
}

void CEMapEditPage::on_clearBtn_clicked()
{
    // Clears only the scene now shown; with no scene it is not marked changed.
    if (!m_mapView || !m_mapView->CurrentScene())
        return;
    m_mapView->CurrentScene()->removeAll();
    m_bChanged = true;
}

void CEMapEditPage::Recover()
{
    // Zero when there is no view or no map shown, in which case no map is reopened.
    const int shown = m_mapView ? m_mapView->CurrentMapId() : 0;
    if (m_mapView) {
        m_mapviewLayout->removeWidget(m_mapView);
        delete m_mapView;
        m_mapView = nullptr;
    }
    // After the view, which points into this document.
    m_file.reset();
    m_leMapName->clear();
    Load();
    // Against the reloaded document, so copies added since the last save are deleted.
    RemoveUnnamedCopies();
    // If the map no longer exists on disk, ShowMapName finds another id current and leaves the
    // name empty.
    if (shown > 0) {
        m_mapView->ShowScene(shown);
        ShowMapName(shown, "get map's name failed!");
    }
    m_bChanged = false;
}

void CEMapEditPage::on_backBtn_clicked()
{
    Recover();
}

void CEMapEditPage::on_cancelBtn_clicked()
{
}

void CEMapEditPage::RemoveUnnamedCopies()
{
    // Collects the image names of every IMG entry. Example: tracked copies {a.png, b.png} with
    // only a.png named deletes b.png alone.
    QSet<QString> named;
    if (TiXmlElement *imgInfo = m_file ? m_file->ImgInfo() : nullptr)
        for (TiXmlElement *e = imgInfo->FirstChildElement("IMG"); e; e = e->NextSiblingElement("IMG"))
            named.insert(AttributeText(e, "image"));
    const QString folder = m_file ? m_file->MapsFolder() : QString();
    for (const QString &copy : qAsConst(m_copiedPictures)) {
        // Bare names only: a copy never lies outside the maps folder.
        if (folder.isEmpty() || named.contains(copy) || copy.contains(QLatin1Char('/'))
            || copy.startsWith(QLatin1Char('.')))
            continue;
        // A file already gone is not logged; only one that failed to delete and remains is.
        if (!QFile::remove(folder + copy) && QFile::exists(folder + copy))
            qCWarning(lcEMapEdit) << "the picture copy" << copy << "that no map names could not be removed";
    }
    // Cleared in every case, so a copy is looked at once only.
    m_copiedPictures.clear();
}

UNSAVED_ANSWER CEMapEditPage::AskAboutChanges(bool offerCancel)
{
    const QString text = CatalogueText("Tip.The map setting has changed,do you want to save now?");
    const QString title = CatalogueText("System.Prompt");
    // With offerCancel the question has three answers. Without it, answer 1 of the tip means save
    // and any other means discard.
    int answer = CSaveQuestion::kCancel;
    if (offerCancel) {
        CSaveQuestion question;
        answer = question.Ask(text, title);
    } else {
        TipsDlg tips;
        answer = tips.ShowMessage(text, title, false, 0) == 1 ? CSaveQuestion::kSave : CSaveQuestion::kDiscard;
    }
    switch (answer) {
    case CSaveQuestion::kSave:
        // A failed save is told and leaves the page changed.
        return Save() ? UNSAVED_ANSWER::Saved : UNSAVED_ANSWER::Cancelled;
    case CSaveQuestion::kDiscard:
        // Discarding reloads from disk and deletes unsaved copies.
        Recover();
        return UNSAVED_ANSWER::Discarded;
    default:
        return UNSAVED_ANSWER::Cancelled;
    }
}

void CEMapEditPage::onShowWaringMesaage()
{
    // Asks only when changed and offers no cancel.
    if (!m_bChanged)
        return;
    AskAboutChanges(false);
}

UNSAVED_ANSWER CEMapEditPage::AskAboutUnsavedChanges()
{
    // Nothing to lose, so callers may go on as after a save.
    if (!m_bChanged)
        return UNSAVED_ANSWER::Saved;
    return AskAboutChanges(true);
}

void CEMapEditPage::DiscardUnsavedChanges()
{
    // Also covers a copied picture that never got a list entry, which leaves m_bChanged false.
    if (m_bChanged || !m_copiedPictures.isEmpty())
        Recover();
}
