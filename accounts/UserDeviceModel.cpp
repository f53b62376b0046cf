/*
 * Turns every group and device row of the base tree into a checkable row that starts unchecked,
 * and clears all ticks by walking each top-level row and its descendants depth first.
 */
#include "accounts/UserDeviceModel.h"

#include "core/records/DeviceInfo.h"

namespace {

// setFlags replaces a row's flags wholesale, so any flag not listed here, editable among them, is
// dropped from the rows built below.
constexpr Qt::ItemFlags kCheckRowFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;

void SetCheckedRecursive(QStandardItem *item, bool checked)
{
    if (!item)
        return;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < item->rowCount(); ++i)
        SetCheckedRecursive(item->child(i), checked);
}

} // namespace

CUserDeviceModel::CUserDeviceModel(QObject *parent) : CDeviceTreeModelBase(parent)
{
    BuildTree();
}

void CUserDeviceModel::UncheckAll()
{
    for (int i = 0; i < rowCount(); ++i)
        SetCheckedRecursive(item(i), false);
}

QStandardItem *CUserDeviceModel::ChildItem(QStandardItem *item, int row)
{
    if (!item || row < 0 || row >= item->rowCount())
        return nullptr;
    return item->child(row, 0);
}

QStandardItem *CUserDeviceModel::MakeGroupRow(const ORG_INFO &group) const
{
    QStandardItem *row = CDeviceTreeModelBase::MakeGroupRow(group);
    row->setFlags(kCheckRowFlags);
    row->setCheckState(Qt::Unchecked);
    return row;
}

QStandardItem *CUserDeviceModel::MakeDeviceRow(const DEVICE_INFO &device) const
{
    // Built with DeviceRow, then given the same checkable flags and unchecked state as a group
    // row.
    QStandardItem *row = DeviceRow(device);
    row->setFlags(kCheckRowFlags);
    row->setCheckState(Qt::Unchecked);
    return row;
}
