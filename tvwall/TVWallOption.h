#pragma once
// The TV-wall section's left-hand pane and the tour form's list of sources.
//
// CTVWallOption: two mode buttons (TV-wall configuration, tour configuration)
// over a device tree from which the operator drags: decoders onto monitors
// in TV-wall configuration, video channels onto the tour list in tour
// configuration. A mode button switches the tree's model and emits
// editModeChanged, also when it was already checked.
//
// CMyTreeForChTour: the list of a decoder channel's remote-channel
// configurations. It takes drops of device-tree nodes from the client's own
// views (MyMimeData::DroppedTreeNodes) only while its page allows them (after
// a good tour read) and turns each channel into itemDroped, in the order of
// the dragged rows; a device row counts only for an IP camera, as its
// channel 0. The page fills its rows.
//
// GUI thread only.

#include "core/records/TreeItemNode.h"

#include <QTreeWidget>
#include <QWidget>

#include <memory>

class CMyDeviceListModeModel;
class QToolButton;
class QTreeView;

enum EDITMODE : int {
    TVWALL_CONFIG_MODE = 0,
    TOUR_CONFIG_MODE = 1,
};

class CTVWallOption : public QWidget
{
    Q_OBJECT
public:
    explicit CTVWallOption(QWidget *parent = nullptr);
    ~CTVWallOption() override;

    QToolButton *wallModeButton() const { return m_TVWallEditModeBtn; }
    QToolButton *tourModeButton() const { return m_MonitorPlanModeBtn; }
    QTreeView *deviceTree() const { return m_deviceTree; }
    CMyDeviceListModeModel *decoderModel() const { return m_decoderModel.get(); }
    CMyDeviceListModeModel *channelModel() const { return m_channelModel.get(); }

signals:
    void editModeChanged(EDITMODE mode);

private slots:
    void on_m_TVWallEditModeBtn_clicked();
    void on_m_MonitorPlanModeBtn_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *m_TVWallEditModeBtn;
    QToolButton *m_MonitorPlanModeBtn;
    QTreeView *m_deviceTree;
    std::unique_ptr<CMyDeviceListModeModel> m_decoderModel;
    std::unique_ptr<CMyDeviceListModeModel> m_channelModel;
};

class CMyTreeForChTour : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CMyTreeForChTour(QWidget *parent = nullptr);

    bool m_bDropEnabled = false;

signals:
    void itemDroped(const Tree_Item_Node &node);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

Q_DECLARE_METATYPE(EDITMODE)
