#pragma once
// The TV-wall canvas tests: decoders and a recorder put into the data center,
// mouse drags with the button held (QTest's own move does not hold one),
// drags of device-tree rows from the client's own decoder model, and an
// answerer for the common prompt box that keeps what it was shown. Header
// only; GUI thread.

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "support/DeviceTreeFixture.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>

namespace walltest {

constexpr int kLobby = 1;   // decoder "Lobby"
constexpr int kNameless = 2; // decoder without name, address 10.0.0.9
constexpr int kRecorder = 3; // recorder "Front DVR"

inline QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromUtf8(key));
}

inline void AddDevices()
{
    treetest::AddGroup(1, 1, "Site");
    treetest::AddDevice({kLobby, 1, "Lobby", 4, DEVICE_TYPE_DECODER});
    treetest::AddDevice({kNameless, 1, "", 4, DEVICE_TYPE_DECODER, 0, 0, 0, "10.0.0.9"});
    treetest::AddDevice({kRecorder, 1, "Front DVR", 4, DEVICE_TYPE_DVR});
}

// Logged in with a known division (1 or 4), or logged out.
inline void SetLoggedIn(int device, int division)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetDeviceState(device, division ? DEVICE_STATE_LOGGED_IN : 0);
    if (division)
        dc->SetDecoderScreenDivision(device, division);
}

// Mouse input in widget coordinates; a move carries the left button held.
inline void Press(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, Qt::NoModifier, pos);
}
inline void Move(QWidget *w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    qApp->notify(w, &move);
}
inline void Release(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(w, button, Qt::NoModifier, pos);
}
inline void Drag(QWidget *w, QPoint from, QPoint to)
{
    Press(w, from);
    Move(w, to);
    Release(w, to);
}

// The rows of a device-tree model whose node matches, depth first.
inline QModelIndexList TreeRows(const QStandardItemModel &model, const std::function<bool(const Tree_Item_Node &)> &match)
{
    QModelIndexList rows;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex i = model.index(r, 0, parent);
            if (match(treetest::Node(i.data(TREE_NODE_ROLE))))
                rows << i;
            walk(i);
        }
    };
    walk(QModelIndex());
    return rows;
}

// The row of channel `index` (from 0) of a device.
inline QModelIndexList ChannelRow(const QStandardItemModel &model, int device, int index)
{
    return TreeRows(model, [device, index](const Tree_Item_Node &n) {
        return n.type == TREE_NODE_CHANNEL && n.id == device && n.index == index;
    });
}

// The drag data of the given device rows of the client's own model.
inline std::unique_ptr<QMimeData> DragRows(const QStandardItemModel &model, const QList<int> &deviceIds)
{
    QModelIndexList indexes;
    for (int id : deviceIds)
        indexes << TreeRows(model, [id](const Tree_Item_Node &n) { return n.type == TREE_NODE_DEVICE && n.id == id; });
    return std::unique_ptr<QMimeData>(model.mimeData(indexes));
}

// Delivers a drag entering `w` and, when it is accepted, its drop: true when
// the drop was taken.
inline bool DropOn(QWidget *w, QMimeData *data)
{
    const QPoint pos = w->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

// Answers every prompt box with `answer` and keeps texts and titles.
class Prompts
{
public:
    explicit Prompts(int answer = 1) : m_answer(answer)
    {
        TipsDlg::SetAnswerer([this](TipsDlg &box) {
            texts << box.TextLabel()->text();
            titles << box.TitleLabel()->text();
            return m_answer;
        });
    }
    ~Prompts() { TipsDlg::SetAnswerer(TipsDlg::Answerer()); }
    Prompts(const Prompts &) = delete;
    Prompts &operator=(const Prompts &) = delete;
    void SetAnswer(int answer) { m_answer = answer; }

    QStringList texts;
    QStringList titles;

private:
    int m_answer;
};

// Runs what is queued so far, deferred deletions included.
inline void Settle()
{
    bool done = false;
    QMetaObject::invokeMethod(qApp, [&done]() { done = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(done);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace walltest
