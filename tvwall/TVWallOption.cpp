/*
 * Builds the TV-wall section's left pane and the drop target of the tour form's remote-channel
 * list. The pane owns two device-list models, one of decoders and one of encoders and video
 * channels. Its tree shows one model at a time, picked by the checked mode button on each click
 * and again whenever the pane is shown. CMyTreeForChTour accepts drags only from the client's own
 * views. At the drop, while its owner has set m_bDropEnabled, it turns each dragged channel, or
 * each IP-camera device as channel 0, into an itemDroped signal.
 */
#include "tvwall/TVWallOption.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "uikit/MyMimeData.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"
#include "uikit/TreeWidth.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QToolButton>
#include <QTreeView>


// The models are owned through unique_ptr rather than through a Qt parent, so they exist before
// the tree is built.
CTVWallOption::CTVWallOption(QWidget *parent)
    : QWidget(parent)
    , m_decoderModel(std::make_unique<CMyDeviceListModeModel>(CMyDeviceListModeModel::MODE_DECODER))
    , m_channelModel(std::make_unique<CMyDeviceListModeModel>(CMyDeviceListModeModel::MODE_ENCODER
                                                            | CMyDeviceListModeModel::MODE_VIDEO_CHANNEL))
{
    // Registering the name lets editModeChanged carry its argument through queued connections.
    qRegisterMetaType<EDITMODE>("EDITMODE");
    setObjectName(QStringLiteral("CTVWallOption"));
    resize(195, 300);
    setStyleSheet(QStringLiteral(
        "QToolButton{max-width:253px;padding:0px 3px;border:1px outset rgb(158, 158, 158);"
        "background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(250, 250, 250, 255), "
        "stop:1 rgba(197, 197, 197, 255));}"
        "QToolButton:hover{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgba(67, 168, 208, 255), stop:1 rgba(52, 105, 178, 255));}"
        "QToolButton:checked{border:1px inset rgb(158, 158, 158);background:qlineargradient(spread:pad, x1:0, y1:0, "
        "x2:0, y2:1, stop:0 rgba(50, 150, 190, 255), stop:1 rgba(40, 90, 150, 255));}"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_TVWallEditModeBtn = new QToolButton(this);
    m_TVWallEditModeBtn->setObjectName(QStringLiteral("m_TVWallEditModeBtn"));
    m_TVWallEditModeBtn->setCheckable(true);
    m_TVWallEditModeBtn->setChecked(true);
    m_TVWallEditModeBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_TVWallEditModeBtn->setText(CatalogueText("TVWall.TVWallConfig"));
    grid->addWidget(m_TVWallEditModeBtn, 0, 0);

    m_MonitorPlanModeBtn = new QToolButton(this);
    m_MonitorPlanModeBtn->setObjectName(QStringLiteral("m_MonitorPlanModeBtn"));
    m_MonitorPlanModeBtn->setCheckable(true);
    m_MonitorPlanModeBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_MonitorPlanModeBtn->setText(CatalogueText("TVWall.TourConfig"));
    grid->addWidget(m_MonitorPlanModeBtn, 0, 1);

    m_deviceTree = new QTreeView(this);
    m_deviceTree->setObjectName(QStringLiteral("m_deviceTree"));
    m_deviceTree->setDragEnabled(true);
    m_deviceTree->setDragDropMode(QAbstractItemView::DragOnly);
    m_deviceTree->setHeaderHidden(true);
    m_deviceTree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The names fill the pane's width: a longer one is cut with an ellipsis
    // and shown whole as a tool tip.
    treewidth::FillViewWidth(m_deviceTree);
    namefit::ShowCutNameTips(m_deviceTree);
    grid->addWidget(m_deviceTree, 1, 0, 1, 2);
    m_deviceTree->setModel(m_decoderModel.get());

    // Links the on_<objectName>_clicked slots by the object names set above, so a renamed button
    // loses its slot.
    QMetaObject::connectSlotsByName(this);
}

// The unique_ptr members are destroyed right after this body, before the QWidget base deletes the
// tree as a child. Without unsetting the model, the tree would still point at freed models.
CTVWallOption::~CTVWallOption()
{
    // The view lets go of the models before they go.
    m_deviceTree->setModel(nullptr);
}

// The clicked button is set checked again even if the click unchecked it, so exactly one button
// stays checked.
void CTVWallOption::on_m_TVWallEditModeBtn_clicked()
{
    m_TVWallEditModeBtn->setChecked(true);
    m_MonitorPlanModeBtn->setChecked(false);
    m_deviceTree->setModel(m_decoderModel.get());
    emit editModeChanged(TVWALL_CONFIG_MODE);
}

void CTVWallOption::on_m_MonitorPlanModeBtn_clicked()
{
    m_TVWallEditModeBtn->setChecked(false);
    m_MonitorPlanModeBtn->setChecked(true);
    m_deviceTree->setModel(m_channelModel.get());
    emit editModeChanged(TOUR_CONFIG_MODE);
}

void CTVWallOption::showEvent(QShowEvent *event)
{
    // The model is chosen again from the button state on each show.
    m_deviceTree->setModel(m_TVWallEditModeBtn->isChecked() ? m_decoderModel.get() : m_channelModel.get());
    QWidget::showEvent(event);
}

// The list only takes drops; it starts no drags of its own.
CMyTreeForChTour::CMyTreeForChTour(QWidget *parent) : QTreeWidget(parent)
{
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

// Both enter and move must accept, or Qt never delivers the drop to dropEvent.
void CMyTreeForChTour::dragEnterEvent(QDragEnterEvent *event)
{
    // Refused drops are told at the drop itself.
    if (MyMimeData::IsFromClient(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMyTreeForChTour::dragMoveEvent(QDragMoveEvent *event)
{
    if (MyMimeData::IsFromClient(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

// When drops are disabled the prompt replaces the drop. An empty node list is ignored without a
// prompt. A drop that yields no itemDroped at all is still accepted as a move.
void CMyTreeForChTour::dropEvent(QDropEvent *event)
{
    if (!m_bDropEnabled) {
        event->ignore();
        TipsDlg tips;
        tips.ShowMessage(CatalogueText("Tip.Please select a channel!"), CatalogueText("Prompt"), true, 0);
        return;
    }
    const QList<Tree_Item_Node> nodes = MyMimeData::DroppedTreeNodes(event);
    if (nodes.isEmpty()) {
        event->ignore();
        return;
    }
    CDataCenter *dc = CDataCenter::GetInstance();
    // Each node is taken by value, so setting index changes only the emitted copy.
    for (Tree_Item_Node node : nodes) {
        if (node.type == TREE_NODE_DEVICE) {
            DEVICE_INFO device;
            if (!dc->CopyDevice(node.id, &device) || !IsIpCameraType(device.nDevType))
                continue;
            // A device row stands for its first channel, and only when its copy is found and it is
            // an IP camera.
            node.index = 0;
        } else if (node.type != TREE_NODE_CHANNEL) {
            continue;
        }
        emit itemDroped(node);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
