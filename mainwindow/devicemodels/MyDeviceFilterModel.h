#pragma once
// CMyDeviceFilterModel: a proxy over the shared device model that keeps only
// the kinds of rows a view asks for, by the one-letter kind of role 42:
// flag 1 "R" groups, 2 "E" encoders, 4 "D" decoders, 8 "C" channels. A row
// whose parent is filtered out is not shown, so views that want devices or
// channels include flag 1. Until the first SetFilterFlags every row shows.
//
// Threads: GUI thread only.

#include <QSortFilterProxyModel>

class CMyDeviceFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum FilterFlag : int {
        FILTER_GROUP = 1,
        FILTER_ENCODER = 2,
        FILTER_DECODER = 4,
        FILTER_CHANNEL = 8,
    };

    // The one proxy, over CMyDeviceListModel::Instance(), made on first use.
    static CMyDeviceFilterModel *Instance();
    static void Release();

    // Keeps the rows whose kind letter is one of the flags' letters; flags 0
    // keep no row.
    void SetFilterFlags(int flags);

private:
    CMyDeviceFilterModel();
    ~CMyDeviceFilterModel() override;

    static CMyDeviceFilterModel *s_instance;
};
