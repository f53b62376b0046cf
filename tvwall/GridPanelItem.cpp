/*
 * Builds one TV-wall monitor and routes its input. The constructor lays out a title bar and four
 * screen labels inside the resize frame, hides the handles and accepts drops. A mouse drag becomes
 * a needMoveTo request, and a finished handle resize is reported with itemSizeChanged; the panel
 * may refuse either. The Delete key and the close button ask for removal through itemRemoved. A
 * decoder drop first asks the canvas whether another monitor holds that decoder, then emits
 * decoderSeted before m_decoderId changes.
 */
#include "tvwall/GridPanelItem.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "tvwall/GridPanel.h"
#include "tvwall/TVWall.h"
#include "uikit/MyMimeData.h"
#include "uikit/TipsDlg.h"

#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A screen's border is grey normally and light green while it has focus.
const char *const kGreyBorder = "QLabel{border:1px solid gray;}";
const char *const kFocusBorder = "QLabel{border:1px solid lightgreen;}";

QIcon Icon(const char *name)
{
    return QIcon(CAppContext::Instance()->GetIconPath(QString::fromLatin1(name), QStringLiteral("MainWnd")));
}

// A node that names a device: the device row itself or one of its channels.
bool NamesDevice(const Tree_Item_Node &node)
{
    return node.type == TREE_NODE_DEVICE || node.type == TREE_NODE_CHANNEL;
}

// A copy of the decoder the node names; false for anything else.
bool DecoderOf(const Tree_Item_Node &node, DEVICE_INFO *out)
{
    // Short-circuit: CopyDevice runs only for device and channel nodes, and it fills `out` before
    // the type test.
    return NamesDevice(node) && CDataCenter::GetInstance()->CopyDevice(node.id, out)
           && out->nDevType == DEVICE_TYPE_DECODER;
}

QString Field(const char *text, std::size_t capacity)
{
    // Reads a fixed-size char field as UTF-8, up to its first NUL or all `capacity` bytes when
    // there is none.
    return QString::fromUtf8(text, int(qstrnlen(text, uint(capacity))));
}

} // namespace

CMyLabel::CMyLabel(QWidget *parent) : QLabel(parent)
{
    // An output shows the names of the channels on it as they stand.
    setTextFormat(Qt::PlainText);
}

void CMyLabel::setFocusMode(Qt::FocusPolicy policy)
{
    // Only NoFocus resets the border; ClickFocus keeps whatever border the label has now.
    if (policy == Qt::NoFocus)
        setStyleSheet(QString::fromLatin1(kGreyBorder));
    setFocusPolicy(policy);
}

void CMyLabel::focusInEvent(QFocusEvent *event)
{
    setStyleSheet(QString::fromLatin1(kFocusBorder));
    QLabel::focusInEvent(event);
}

void CMyLabel::focusOutEvent(QFocusEvent *event)
{
    setStyleSheet(QString::fromLatin1(kGreyBorder));
    QLabel::focusOutEvent(event);
}

CGridPanelItem::CGridPanelItem(QWidget *panel) : FormResizer(panel)
{
    // Click focus lets the monitor receive the Delete key and lose focus, which hides its handles.
    setFocusPolicy(Qt::ClickFocus);
    // The base constructor showed the handles, so a monitor starts with them hidden.
    setState(SizeHandleRect::HIDDEN);
    setAcceptDrops(true);
    buildForm();
    // Handle drags reach the panel through the two-rectangle slot, which adds the monitor and its
    // real geometry.
    connect(this, &FormResizer::formWindowSizeChanged, this,
            static_cast<void (CGridPanelItem::*)(QRect, QRect)>(&CGridPanelItem::itemSizeChanged));
}

CGridPanelItem::~CGridPanelItem()
{
    // While the canvas itself is being destroyed its parts are no longer
    // what they were, and the casts find nothing.
    CGridPanel *panel = qobject_cast<CGridPanel *>(parentWidget());
    CTVWall *wall = panel ? qobject_cast<CTVWall *>(panel->ownerWall()) : nullptr;
    if (wall)
        wall->forgetMonitor(m_decoderId, this);
}

void CGridPanelItem::buildForm()
{
    m_form = new QFrame(this);
    m_form->setObjectName(QStringLiteral("CWallMonitorItem"));
    m_form->setStyleSheet(QStringLiteral("QFrame#CWallMonitorItem{border: 1px solid #cccccc;border-radius:6px;"
                                         "background:rgba(241, 242, 243, 255);}"));
    setFormWindow(m_form);

    auto *vbox = new QVBoxLayout(m_form);
    vbox->setContentsMargins(0, 0, 0, 0);
    vbox->setSpacing(0);
    vbox->setAlignment(Qt::AlignTop);

    auto *titleBar = new QFrame(m_form);
    titleBar->setObjectName(QStringLiteral("titlebar"));
    titleBar->setFixedHeight(23);
    titleBar->setStyleSheet(QStringLiteral(
        "QFrame#titlebar{border: 0px outset gray;border-bottom: 1px solid #cccccc;border-top-left-radius:6px;"
        "border-top-right-radius:6px;background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, 255));}"
        "QToolButton{border:0px;border-radius:3px;}QToolButton:hover{border:1px solid #cccccc;}"));
    auto *hbox = new QHBoxLayout(titleBar);
    hbox->setSpacing(0);
    hbox->setAlignment(Qt::AlignLeft);
    hbox->setContentsMargins(6, 1, 1, 2);

    m_title = new QLabel(QStringLiteral("Monitor"), titleBar);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("QLabel{color:#333333}"));
    hbox->addWidget(m_title, 1);
    m_screenBtn = new QToolButton(titleBar);
    m_screenBtn->setFixedSize(21, 21);
    m_screenBtn->setCheckable(true);
    m_screenBtn->setIcon(Icon("div1"));
    hbox->addWidget(m_screenBtn);
    m_closeBtn = new QToolButton(titleBar);
    m_closeBtn->setFixedSize(21, 21);
    m_closeBtn->setIcon(Icon("close_gray"));
    // The filter turns a release on the close button into removal while in edit mode.
    m_closeBtn->installEventFilter(this);
    hbox->addWidget(m_closeBtn);
    vbox->addWidget(titleBar);

    m_screenGrid = new QGridLayout;
    m_screenGrid->setContentsMargins(1, 1, 1, 1);
    m_screenGrid->setSpacing(1);
    for (int i = 0; i < kScreens; ++i) {
        auto *screen = new CMyLabel(m_form);
        screen->setAlignment(Qt::AlignCenter);
        screen->setStyleSheet(QString::fromLatin1(kGreyBorder));
        screen->setText(CatalogueText("TVWall.NO Message"));
        screen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        screen->setIndex(i);
        screen->installEventFilter(this);
        m_screens[i] = screen;
        // Screens sit two per row: 0 and 1 on top, 2 and 3 below.
        m_screenGrid->addWidget(screen, i / 2, i % 2);
    }
    vbox->addLayout(m_screenGrid);

    // Starts with one screen and the button disabled, and emits nothing.
    setScreenNum(0);
    // An operator click goes through the one-argument overload and so sends the new count.
    connect(m_screenBtn, &QToolButton::clicked, this,
            static_cast<void (CGridPanelItem::*)(bool)>(&CGridPanelItem::changeScreenNum));
}

void CGridPanelItem::showDeviceTitle(const QString &name, const QString &address)
{
    m_title->setText(name.isEmpty() ? address : name);
}

void CGridPanelItem::setDecoder(unsigned long id)
{
    DEVICE_INFO device;
    // Ids above INT_MAX are refused, since CopyDevice takes an int; id 0 is refused outright.
    if (id != 0 && id <= unsigned(INT_MAX) && CDataCenter::GetInstance()->CopyDevice(int(id), &device)
        && device.nDevType == DEVICE_TYPE_DECODER) {
        showDeviceTitle(Field(device.szDevName, sizeof device.szDevName),
                        Field(device.szAddress, sizeof device.szAddress));
        m_decoderId = id;
        return;
    }
    m_title->setText(CatalogueText("TVWall.No Device"));
    m_decoderId = 0;
}

void CGridPanelItem::setScreenNum(int division)
{
    m_screenBtn->setEnabled(division == 1 || division == 4);
    m_screenBtn->setChecked(division == 4);
    // bSend is false, so a count set from outside is not sent back through screenNumChanged.
    changeScreenNum(m_screenBtn->isChecked(), false);
}

void CGridPanelItem::changeScreenNum(bool div, bool bSend)
{
    // Screen 0 is always visible.
    for (int i = 1; i < kScreens; ++i)
        m_screens[i]->setVisible(div);
    m_screenNum = div ? 4 : 1;
    m_screenBtn->setIcon(Icon(div ? "div4" : "div1"));
    if (bSend && m_decoderId != 0)
        emit screenNumChanged(m_decoderId, m_screenNum);
}

void CGridPanelItem::setEditable(bool editable)
{
    m_editable = editable;
    // Handles are hidden in both modes; a press in edit mode shows them again.
    setState(SizeHandleRect::HIDDEN);
    for (CMyLabel *screen : m_screens)
        screen->setFocusMode(editable ? Qt::NoFocus : Qt::ClickFocus);
}

void CGridPanelItem::setScreenText(const QString &text, int screen)
{
    if (screen >= 0 && screen < kScreens)
        m_screens[screen]->setText(text);
}

void CGridPanelItem::itemSizeChanged(QRect oldGeo, QRect newGeo)
{
    Q_UNUSED(newGeo)
    emit itemSizeChanged(this, oldGeo, geometry());
}

void CGridPanelItem::deleteSelfClicked()
{
    emit itemRemoved(this);
}

void CGridPanelItem::mousePressEvent(QMouseEvent *event)
{
    // Presses on the monitor never reach the panel, which would draw.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Both points are in panel coordinates, so the offset does not shift as the monitor moves
    // under the mouse.
    m_pressItemPos = pos();
    m_pressMousePos = mapToParent(event->pos());
    m_dragging = m_editable;
    if (m_editable)
        setState(SizeHandleRect::ACTIVE);
}

void CGridPanelItem::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragging)
        return;
    const QPoint p = mapToParent(event->pos());
    // Example: the monitor was pressed at (40, 20) with the mouse at (55, 30). With the mouse now
    // at (83, 47), this asks for (68, 37), which the panel snaps to (60, 20).
    QRect wanted(m_pressItemPos + (p - m_pressMousePos), size());
    emit needMoveTo(this, wanted);
}

void CGridPanelItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    // The base handler leaves the release ignored; accepting it afterwards keeps it from reaching
    // the panel.
    FormResizer::mouseReleaseEvent(event);
    event->accept();
}

void CGridPanelItem::keyPressEvent(QKeyEvent *event)
{
    // Every key stops here and never reaches the panel.
    event->accept();
}

void CGridPanelItem::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    // A held Delete key sends auto-repeated releases; only the final real release asks for
    // removal.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat())
        emit itemRemoved(this);
}

void CGridPanelItem::focusInEvent(QFocusEvent *event)
{
    FormResizer::focusInEvent(event);
}

void CGridPanelItem::focusOutEvent(QFocusEvent *event)
{
    // Losing focus, for example to another monitor, hides the handles.
    setState(SizeHandleRect::HIDDEN);
    FormResizer::focusOutEvent(event);
}

void CGridPanelItem::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<Tree_Item_Node> nodes = MyMimeData::DroppedTreeNodes(event);
    if (nodes.isEmpty()) {
        event->ignore();
        return;
    }
    DEVICE_INFO device;
    // One node that is not a decoder refuses the whole drag.
    for (const Tree_Item_Node &node : nodes) {
        if (!DecoderOf(node, &device)) {
            event->ignore();
            return;
        }
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CGridPanelItem::dragMoveEvent(QDragMoveEvent *event)
{
    // Move events arrive only after dragEnterEvent accepted, so the nodes are not checked again.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CGridPanelItem::dropEvent(QDropEvent *event)
{
    const QList<Tree_Item_Node> nodes = MyMimeData::DroppedTreeNodes(event);
    if (nodes.isEmpty()) {
        event->ignore();
        return;
    }
    // Nodes are handled in turn, so the last accepted one is the decoder that stays. A refusal
    // stops the loop and keeps the earlier nodes.
    for (const Tree_Item_Node &node : nodes) {
        const unsigned long id = unsigned(node.id);
        CGridPanel *panel = qobject_cast<CGridPanel *>(parentWidget());
        CTVWall *wall = panel ? qobject_cast<CTVWall *>(panel->ownerWall()) : nullptr;
        CGridPanelItem *holder = wall && NamesDevice(node) ? wall->monitorOfDecoder(id) : nullptr;
        if (holder && holder != this) {
            // The dialog runs its own event loop, during which the monitor may be deleted;
            // QPointer detects that.
            QPointer<CGridPanelItem> self(this);
            TipsDlg tips;
            const int answer =
                tips.ShowMessage(CatalogueText("TVWall.This device has been occupied by other window!"),
                    CatalogueText("Prompt"), false, 0);
            if (!self)
                return; // removed while the question was open
            // Any answer other than 1 leaves the decoder where it is.
            if (answer != 1) {
                event->ignore();
                return;
            }
        }
        DEVICE_INFO device;
        // Checked again after the question, and for nodes that no monitor held.
        if (!DecoderOf(node, &device)) {
            event->ignore();
            return;
        }
        showDeviceTitle(Field(device.szDevName, sizeof device.szDevName),
                        Field(device.szAddress, sizeof device.szAddress));
        // The data center's flag becomes the division; values other than 1 and 4 leave one screen
        // with the button disabled.
        const int division = CDataCenter::GetInstance()->GetDeviceFlagByState(node.id);
        const unsigned long oldId = m_decoderId;
        // Emitted while m_decoderId still holds the old id, which is also passed as oldId.
        emit decoderSeted(id, oldId, this);
        m_decoderId = id;
        setScreenNum(division);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool CGridPanelItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_closeBtn) {
        // Consumed, so the button never sees this release. Outside edit mode the event passes on
        // to the button unchanged.
        if (event->type() == QEvent::MouseButtonRelease && m_editable) {
            deleteSelfClicked();
            return true;
        }
        return FormResizer::eventFilter(watched, event);
    }
    // Not consumed, so the screen still takes click focus and its green border.
    if (event->type() == QEvent::MouseButtonPress && !m_editable) {
        auto *screen = qobject_cast<CMyLabel *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (screen && mouse->button() == Qt::LeftButton)
            emit channelFocused(int(m_decoderId), screen->index());
    }
    return FormResizer::eventFilter(watched, event);
}
