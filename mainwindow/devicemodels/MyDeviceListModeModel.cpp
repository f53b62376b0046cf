/*
 * A device tree model whose rows follow a mode bit set. Decoders are shown with MODE_DECODER,
 * other devices with MODE_ENCODER or MODE_VIDEO_CHANNEL. Under each device come video channel rows
 * (MODE_VIDEO_CHANNEL), named from CChannelNames, and then alarm-input rows (MODE_ALARM_CHANNEL).
 * The base class builds and updates the tree through the hooks here, and changing the mode clears
 * and rebuilds it. node.state tells video rows (1) from alarm-input rows (0).
 */
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"

#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "mainwindow/devicemodels/ChannelNames.h"

#include <algorithm>

CMyDeviceListModeModel::CMyDeviceListModeModel(int mode, QObject *parent)
    : CDeviceTreeModelBase(parent), m_mode(mode)
{
    setColumnCount(1);
    // Called from this constructor, once m_mode is set, so the hooks BuildTree uses reach this
    // class's overrides.
    BuildTree();
}

CMyDeviceListModeModel::~CMyDeviceListModeModel() = default;

void CMyDeviceListModeModel::slot_changeListMode(int mode)
{
    // The same mode leaves the tree unchanged, with no rebuild.
    if (mode == m_mode)
        return;
    m_mode = mode;
    ClearTree();
    BuildTree();
}

bool CMyDeviceListModeModel::IsDeviceShown(const DEVICE_INFO &device) const
{
    if (device.nDevType == DEVICE_TYPE_DECODER)
        return (m_mode & MODE_DECODER) != 0;
    return (m_mode & (MODE_ENCODER | MODE_VIDEO_CHANNEL)) != 0;
}

QStandardItem *CMyDeviceListModeModel::MakeDeviceRow(const DEVICE_INFO &device) const
{
    QStandardItem *item = DeviceRow(device);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

int CMyDeviceListModeModel::VideoRowCount(const DEVICE_INFO &device) const
{
    // A negative channel count is taken as 0.
    return (m_mode & MODE_VIDEO_CHANNEL) ? std::max(0, device.nTotalChannel) : 0;
}

void CMyDeviceListModeModel::CreateChildItems(QStandardItem *deviceItem, const DEVICE_INFO &device)
{
    CreateVideoChannelItems(deviceItem, device);
    CreateAlarmChannelItems(deviceItem, device);
}

void CMyDeviceListModeModel::CreateVideoChannelItems(QStandardItem *deviceItem, const DEVICE_INFO &device)
{
    if (!(m_mode & MODE_VIDEO_CHANNEL))
        return;
    const CChannelNames names(device.nID);
    const QString channel = CatalogueText("Channel");
    for (int i = 0; i < device.nTotalChannel; ++i) {
        QString text = names.Name(i);
        // An unnamed channel gets the catalogue label and its 1-based number, e.g. index 0 gives
        // the label followed by "1".
        if (text.isEmpty())
            text = channel + QString::number(i + 1);
        auto *item = new QStandardItem(TreeIcon(2, 0), text);
        Tree_Item_Node node;
        node.type = TREE_NODE_CHANNEL;
        node.id = device.nID;
        node.index = i;
        // State 1 marks a video channel row; RefreshChildNames renames only these.
        node.state = 1;
        item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        deviceItem->appendRow(item);
    }
}

void CMyDeviceListModeModel::CreateAlarmChannelItems(QStandardItem *deviceItem, const DEVICE_INFO &device)
{
    if (device.nAlarmInChannel <= 0 || !(m_mode & MODE_ALARM_CHANNEL))
        return;
    const QString label = CatalogueText("AlarmChannel");
    for (int i = 0; i < device.nAlarmInChannel; ++i) {
        auto *item = new QStandardItem(TreeIcon(5, 0), label + QString::number(i + 1));
        Tree_Item_Node node;
        node.type = TREE_NODE_CHANNEL;
        node.id = device.nID;
        node.index = i;
        node.state = 0;
        item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        deviceItem->appendRow(item);
    }
}

bool CMyDeviceListModeModel::ChildCountChanged(const QStandardItem *deviceItem, const DEVICE_INFO &device) const
{
    // Example: video and alarm bits set, 4 channels and 2 alarm inputs: the row is expected to
    // have 6 children.
    const int alarms = (m_mode & MODE_ALARM_CHANNEL) ? std::max(0, device.nAlarmInChannel) : 0;
    return deviceItem->rowCount() != VideoRowCount(device) + alarms;
}

void CMyDeviceListModeModel::RefreshChildNames(QStandardItem *deviceItem, const DEVICE_INFO &device)
{
    const CChannelNames names(device.nID);
    const QString channel = CatalogueText("Channel");
    for (int i = 0; i < deviceItem->rowCount(); ++i) {
        QStandardItem *child = deviceItem->child(i);
        const Tree_Item_Node node = NodeOf(child);
        // Alarm-input rows keep their own labels.
        if (node.type != TREE_NODE_CHANNEL || node.state != 1)
            continue;
        // An index beyond the name record gets the catalogue label with its 1-based number.
        child->setText(CChannelNames::Has(node.index) ? names.Name(node.index)
                                                      : channel + QString::number(node.index + 1));
    }
}
