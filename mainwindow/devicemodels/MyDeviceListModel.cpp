/*
 * Builds the shared plain device tree. Instance creates the one model on first use, and the
 * constructor's BuildTree call fills it. The overrides give group, device and channel rows their
 * one-letter filter kind, flags and labels. Channel rows are made under each device from the
 * stored channel names, and RefreshChildNames relabels the existing channel rows in place without
 * adding or removing any.
 */
#include "mainwindow/devicemodels/MyDeviceListModel.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/records/DeviceInfo.h"
#include "mainwindow/devicemodels/ChannelNames.h"

CMyDeviceListModel *CMyDeviceListModel::s_instance = nullptr;

// Created lazily on the first call, with no parent; the pointer stays set until DestroyInstance or
// the model's own destructor clears it.
CMyDeviceListModel *CMyDeviceListModel::Instance()
{
    if (!s_instance)
        s_instance = new CMyDeviceListModel();
    return s_instance;
}

void CMyDeviceListModel::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CMyDeviceListModel::CMyDeviceListModel(QObject *parent) : CDeviceTreeModelBase(parent)
{
    setColumnCount(1);
    BuildTree();
}

CMyDeviceListModel::~CMyDeviceListModel()
{
    // Clearing only when the dying model is the shared one lets a separately made instance go
    // without touching the pointer, and a direct delete of the shared model leaves no dangling
    // pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

QStandardItem *CMyDeviceListModel::MakeGroupRow(const ORG_INFO &group) const
{
    QStandardItem *item = CDeviceTreeModelBase::MakeGroupRow(group);
    item->setData(QStringLiteral("R"), DEVICE_FILTER_ROLE);
    return item;
}

QStandardItem *CMyDeviceListModel::MakeDeviceRow(const DEVICE_INFO &device) const
{
    QStandardItem *item = DeviceRow(device);
    item->setData(device.nDevType == DEVICE_TYPE_DECODER ? QStringLiteral("D") : QStringLiteral("E"),
                  DEVICE_FILTER_ROLE);
    // Editable and selectable but without ItemIsDragEnabled, so device rows cannot be dragged,
    // unlike channel rows.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    return item;
}

void CMyDeviceListModel::CreateChildItems(QStandardItem *deviceItem, const DEVICE_INFO &device)
{
    const CChannelNames names(device.nID);
    const QString channel = CatalogueText("Channel");
    // Rows are collected first and appended afterwards; a device whose nTotalChannel is zero or
    // less gets no children.
    QList<QStandardItem *> rows;
    for (int i = 0; i < device.nTotalChannel; ++i) {
        QString text = names.Name(i);
        if (text.isEmpty())
            text = channel + QString::number(i + 1);
        auto *item = new QStandardItem(TreeIcon(2, 0), text);
        Tree_Item_Node node;
        node.type = TREE_NODE_CHANNEL;
        node.id = device.nID;
        node.index = i;
        item->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
        item->setData(QStringLiteral("C"), DEVICE_FILTER_ROLE);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        rows.append(item);
    }
    for (QStandardItem *row : rows)
        deviceItem->appendRow(row);
}

void CMyDeviceListModel::RefreshChildNames(QStandardItem *deviceItem, const DEVICE_INFO &device)
{
    const CChannelNames names(device.nID);
    const QString fallback = CatalogueText("Playback.Channel");
    // Only the text of each existing child changes; the row count and node data stay as they were,
    // and the child at row i is taken to be channel i.
    for (int i = 0; i < deviceItem->rowCount(); ++i) {
        QStandardItem *child = deviceItem->child(i);
        // A names record that cannot be read labels every row with the Playback.Channel catalogue
        // text and number; a readable one without an entry for i uses the Channel text instead.
        if (!names.Read())
            child->setText(fallback + QString::number(i + 1));
        else if (names.Has(i))
            child->setText(names.Name(i));
        else
            child->setText(CatalogueText("Channel") + QString::number(i + 1));
    }
}
