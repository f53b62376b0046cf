#pragma once
// CMonitorPlanTable: the channels of one window of a monitor task, one row
// per channel (device id, device name, channel number from 1, stay seconds,
// stream type), with the device's vendor, address and port in each row's
// details. Channels come in by dropping device-tree rows on the table; a
// row's delete button removes it. Both are refused with a prompt while the
// task runs (editable false). Every added or removed row is reported by
// sig_itemChanged, and the owner (the plan editor) writes the rows back into
// its task.
//
// GUI thread only; no locks.

#include "plans/CtrlTable.h"

class XMLTask;
class XMLWindow;
struct Tree_Item_Node;

// What a channel table asks its owner for the channels dropped next.
class IPlanChannelDefaults
{
public:
    virtual ~IPlanChannelDefaults() = default;
    // The stay time as decimal seconds.
    virtual QString GetStayTime() const = 0;
    // 1 main stream, 2 sub stream.
    virtual int GetStreamType() const = 0;
};

class CMonitorPlanTable : public CMyCtrlTable
{
    Q_OBJECT
public:
    // `parent` is also the owner that gives the defaults of dropped channels
    // (when it implements IPlanChannelDefaults).
    explicit CMonitorPlanTable(QWidget *parent = nullptr);

    // Empties the table and fills it from the task's window of this table's
    // number (nothing more for a null task or window number 0).
    void LoadWindow(XMLTask *task, int windowCount);
    // Appends one row per channel whose device the data center knows.
    void FillWindow(XMLWindow *window);
    // Adds the rows of dropped tree nodes as a drop does (the editable check
    // included); the number of rows added.
    int AddDroppedNodes(const QList<Tree_Item_Node> &nodes);

    // The Stream Type cell names the stream in the catalogue's words (main or
    // sub stream); MonitorScheme.xml keeps the plan's numbering (0 main, 1 sub).
    static QString StreamCell(int subStream);
    static int StoredStream(const QString &cell);

    int windowNumber = 0;
    bool editable = true;

signals:
    void sig_show(CMonitorPlanTable *table);
    void sig_itemChanged();

public slots:
    bool remove(int index, bool &sucess) override;

protected:
    void showEvent(QShowEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    // Adds a row for the channel of the device; false when the device is gone.
    bool AddChannelRow(int deviceId, int channel, const QString &stay, const QString &stream);
    void RefuseWhileRunning();
};
