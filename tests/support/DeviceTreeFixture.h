#pragma once
// Groups, devices and channel names put straight into the data center for the
// device tree tests. Header only; GUI thread.

#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/records/TreeItemNode.h"

#include <QByteArray>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace treetest {

inline void SetText(char *dst, std::size_t capacity, const QByteArray &text)
{
    std::memset(dst, 0, capacity);
    std::memcpy(dst, text.constData(), std::min<std::size_t>(capacity - 1, std::size_t(text.size())));
}

inline void AddGroup(int id, int parent, const QByteArray &name)
{
    ORG_INFO group;
    group.nID = id;
    group.nParentID = parent;
    SetText(group.szOrgName, sizeof group.szOrgName, name);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->StoreGroup(group);
    ORG_INFO parentGroup;
    if (parent != id && dc->GetGroup(parent, &parentGroup) == 0) {
        parentGroup.vecChildID.push_back(id);
        dc->StoreGroup(parentGroup);
    }
}

struct DeviceSpec
{
    int id = 0;
    int group = 0;
    QByteArray name;
    int channels = 0;
    int type = DEVICE_TYPE_DVR;
    int alarmIn = 0;
    int alarmOut = 0;
    int vendor = 0;
    QByteArray address = "10.0.0.1";
};

inline bool AddDevice(const DeviceSpec &spec)
{
    DEVICE_INFO device;
    device.nID = spec.id;
    device.nOrgID = spec.group;
    SetText(device.szDevName, sizeof device.szDevName, spec.name);
    SetText(device.szAddress, sizeof device.szAddress, spec.address);
    device.nTotalChannel = spec.channels;
    device.nDevType = spec.type;
    device.nAlarmInChannel = spec.alarmIn;
    device.nAlarmOutChannel = spec.alarmOut;
    device.nDevFac = spec.vendor;
    device.nPort = 8000;
    return CDataCenter::GetInstance()->StoreDevice(device);
}

// Stores names for the first channels (the rest of the 32 entries empty).
inline void SetChannelNames(int device, const QList<QByteArray> &names)
{
    ZR_CHANNELNAME_CFG cfg;
    std::memset(&cfg, 0, sizeof cfg);
    for (int i = 0; i < names.size() && i < CHANNEL_NAME_MAX_CHANNELS; ++i) {
        cfg.stChannel[i].nChannel = i;
        SetText(cfg.stChannel[i].szName, sizeof cfg.stChannel[i].szName, names.at(i));
    }
    CDataCenter::GetInstance()->SetChannelNames(device, &cfg);
}

inline Tree_Item_Node Node(const QVariant &value)
{
    Tree_Item_Node node;
    TreeNodeFromVariant(value, &node);
    return node;
}

// The rows of a model as "indent text" lines, depth first.
inline void Dump(const QStandardItem *item, int depth, QStringList *out)
{
    for (int i = 0; i < item->rowCount(); ++i) {
        const QStandardItem *child = item->child(i);
        out->append(QString(depth * 2, QLatin1Char(' ')) + child->text());
        Dump(child, depth + 1, out);
    }
}

inline QStringList Rows(QStandardItemModel *model)
{
    QStringList out;
    Dump(model->invisibleRootItem(), 0, &out);
    return out;
}

// Top group 1 ("Site") with sub-group 2 ("North"), which holds sub-group 3
// ("Gate"); group 4 ("South") under 1.
inline void StandardGroups()
{
    AddGroup(1, 1, "Site");
    AddGroup(2, 1, "North");
    AddGroup(3, 2, "Gate");
    AddGroup(4, 1, "South");
}

} // namespace treetest
