#pragma once
// Devices, a data directory and helpers for the alarm source list and the
// alarm-linkage page tests: the data center's rules are written to
// <temp>/admin/alarmlink.xml, prompts are recorded instead of shown.
// Header only; GUI thread.

#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/AlarmLinkConfig.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "support/DeviceTreeFixture.h"
#include "uikit/TipsDlg.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace linktest {

constexpr int kRecorder = 2;     // DVR "Yard": 12 channels, 2 alarm inputs
constexpr int kCamera = 3;       // IPC "Lobby": 1 channel
constexpr int kWallA = 4;        // decoder "a:b": 4 outputs
constexpr int kWallB = 5;        // decoder "Wall": 4 outputs
constexpr int kGate = 10;        // DVR "Gate": 4 channels, 2 alarm inputs

inline void StoreDevices()
{
    auto add = [](int id, const QByteArray &name, int type, int channels, int inputs) {
        treetest::DeviceSpec d;
        d.id = id;
        d.name = name;
        d.type = type;
        d.channels = channels;
        d.alarmIn = inputs;
        d.address = "10.0.0." + QByteArray::number(id);
        treetest::AddDevice(d);
    };
    treetest::AddGroup(0, 0, "Root");
    add(kRecorder, "Yard", DEVICE_TYPE_DVR, 12, 2);
    add(kCamera, "Lobby", DEVICE_TYPE_IPC, 1, 0);
    add(kWallA, "a:b", DEVICE_TYPE_DECODER, 4, 0);
    add(kWallB, "Wall", DEVICE_TYPE_DECODER, 4, 0);
    add(kGate, "Gate", DEVICE_TYPE_DVR, 4, 2);
}

struct Rules
{
    Rules()
    {
        QDir(dir.path()).mkpath(QStringLiteral("admin"));
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->SetUserName(QStringLiteral("admin"));
        dc->SetDataDirectory(dir.path() + QStringLiteral("/admin"));
        Replace(nullptr);
        TipsDlg::SetAnswerer([this](TipsDlg &box) {
            prompts << box.objectName();
            return answer;
        });
    }
    ~Rules()
    {
        TipsDlg::SetAnswerer(nullptr);
        Replace(nullptr);
    }

    QString File() const { return dir.path() + QStringLiteral("/admin/alarmlink.xml"); }
    QByteArray FileBytes() const
    {
        QFile f(File());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Replaces the data center's rules by `config` (empty for null).
    static void Replace(const CAlarmLinkConfig *config)
    {
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->LockAlarmLink();
        if (config)
            dc->GetAlarmLinkConfig()->CopyFrom(config);
        else
            dc->GetAlarmLinkConfig()->ClearSources();
        dc->UnlockAlarmLink();
    }

    // A copy of the data center's rule; null when there is none.
    static std::unique_ptr<CAlarmTypeLinkage> Published(int device, int channel, int channelType, int type)
    {
        CDataCenter *dc = CDataCenter::GetInstance();
        dc->LockAlarmLink();
        const CAlarmLinkSource *source =
            dc->GetAlarmLinkConfig()->FindSource(device, short(channel), short(channelType));
        const CAlarmTypeLinkage *rule = source ? source->FindTypeLinkage(short(type)) : nullptr;
        std::unique_ptr<CAlarmTypeLinkage> copy = rule ? rule->Clone() : nullptr;
        dc->UnlockAlarmLink();
        return copy;
    }

    QTemporaryDir dir;
    QStringList prompts;
    int answer = 1;
};

// The index of the shared tree model's row that stands for `node`.
inline QModelIndex TreeIndex(const Tree_Item_Node &node)
{
    QAbstractItemModel *model = CMyDeviceListModel::Instance();
    QModelIndexList pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            Tree_Item_Node n;
            if (TreeNodeFromVariant(index.data(TREE_NODE_ROLE), &n) && n.type == node.type && n.id == node.id
                && n.index == node.index)
                return index;
            pending << index;
        }
    }
    return QModelIndex();
}

inline Tree_Item_Node Node(int type, int id, int index = 0)
{
    Tree_Item_Node n;
    n.type = type;
    n.id = id;
    n.index = index;
    return n;
}

} // namespace linktest
