/*
 * Builds the selectable entry lists. CMyListItem draws its close mark and reports a click on it
 * through close. CMyCtrlList keeps three views of the entries in step: m_items for rows, the
 * layout for placement and the exclusive button group for the checked entry. The group's checked
 * button is the true selection, and m_nCurrentIndex is re-read from it after each removal.
 * CListManageBase moves its add button after every add, removal, clear and resize, so it follows
 * the entries' total height.
 */
#include "uikit/ButtonLists.h"

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "uikit/PlainTexts.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// ---------------------------------------------------------------- CMyListItem

CMyListItem::CMyListItem(const QString &text, QWidget *attached)
    : CMyToolButton(text, attached)
{
    // Without tracking, mouseMoveEvent arrives only while a button is held, and hovering over the
    // close mark would not light it up.
    setMouseTracking(true);
    const QString picturePath =
        CAppContext::Instance()->GetIconPath(QStringLiteral("subItem"), QStringLiteral("bus_subitem"));
    // The entry takes its list's width (the picture is stretched to it),
    // so a longer name has room before the close mark.
    const QPixmap picture(picturePath);
    if (!picture.isNull())
        setFixedHeight(picture.height());
    setStyleSheet(QStringLiteral("QToolButton{border:0px;background:rgba(255,255,255,0);text-align:left;"
                                 "padding-left:22px;color:black;}\t\t\t"
                                 "QToolButton:hover{border-image:url(%1);color:white;}\t\t\t"
                                 "QToolButton:checked{border-image:url(%1);color:white;}")
                      .arg(picturePath));
    // Hovered and checked the entry lies on the dark entry picture: its
    // text is drawn white there, as the rules above say.
    SetSelectedTextColor(qRgb(255, 255, 255));
}

CMyListItem::CMyListItem(QWidget *attached)
    : CMyToolButton(QString(), attached)
{
}

void CMyListItem::SetData(int role, const QVariant &value)
{
    m_data.insert(role, value);
}

QVariant CMyListItem::Data(int role) const
{
    return m_data.value(role);
}

void CMyListItem::resizeEvent(QResizeEvent *e)
{
    // For a width of 200 the mark covers x 180 to 189. TextRect then ends at 177, giving the text
    // 173 pixels.
    m_rcClose = QRect(width() - 20, 8, 10, 10);
    CMyToolButton::resizeEvent(e);
    UpdateToolTip();
}

QRect CMyListItem::TextRect() const
{
    // From near the left edge up to a gap before the close mark, which
    // never covers the text.
    if (m_rcClose.isNull())
        return CMyToolButton::TextRect();   // an entry that draws no close mark
    const int left = 4;
    return QRect(left, 0, std::max(0, m_rcClose.left() - 3 - left), height());
}

void CMyListItem::UpdateToolTip()
{
    // A name longer than the entry is shown cut with an ellipsis; the tip
    // holds it whole.
    const bool cut = fontMetrics().horizontalAdvance(Text()) > TextRect().width();
    setToolTip(cut ? PlainTexts::ToolTip(Text()) : QString());
}

void CMyListItem::paintEvent(QPaintEvent *e)
{
    UpdateToolTip();   // the text may have changed since the last resize
    CMyToolButton::paintEvent(e);
    QPainter painter(this);
    // The cross is drawn on every entry; a pressed mark gets a 2-pixel pen, and hover adds a
    // translucent amber box 3 pixels wider than the mark.
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen = painter.pen();
    if (m_bClosePressed) {
        pen.setWidth(2);
        painter.setPen(pen);
    }
    painter.drawLine(m_rcClose.topLeft(), m_rcClose.bottomRight());
    painter.drawLine(m_rcClose.topRight(), m_rcClose.bottomLeft());
    if (m_bOverClose) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 190, 0, 70));
        painter.drawRoundedRect(m_rcClose.adjusted(-3, -3, 2, 2), 3, 3);
    }
}

void CMyListItem::mouseMoveEvent(QMouseEvent *e)
{
    m_bOverClose = m_rcClose.contains(e->pos());
    update();
}

void CMyListItem::mousePressEvent(QMouseEvent *e)
{
    if (m_rcClose.contains(e->pos())) {
        // The press stops here, so the button is neither pressed nor clicked and the entry does
        // not become current.
        m_bClosePressed = true;
        return;
    }
    // The plain button press (not CMyToolButton's), so the group sees the click.
    QToolButton::mousePressEvent(e);
}

void CMyListItem::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_bClosePressed && m_rcClose.contains(e->pos())) {
        // close is sent only when both the press and the release hit the mark. A release elsewhere
        // drops the pending close.
        emit close(this);
        return;
    }
    m_bClosePressed = false;
    QToolButton::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- CMyCtrlList

CMyCtrlList::CMyCtrlList(QWidget *parent)
    : QScrollArea(parent)
{
    QWidget *inner = new QWidget;
    inner->setObjectName(QStringLiteral("widget"));
    inner->setStyleSheet(QStringLiteral("QWidget#widget{border:0px;background-color:transparent;}"));
    m_layout = new QVBoxLayout(inner);
    // Entries take the shown width from the left edge (FitEntries).
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The inner widget is never squeezed below its entries, so the list
    // scrolls to the last one.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    setWidget(inner);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // The group gives buttons added without an id ids of its own. buttonClicked maps an id back
    // through the group, so rows never depend on ids.
    connect(m_group, &QButtonGroup::idClicked, this, &CMyCtrlList::buttonClicked);
}

CMyCtrlList::~CMyCtrlList()
{
    // The entries die with the inner widget, after this object's members.
    for (CMyListItem *item : qAsConst(m_items))
        disconnect(item, nullptr, this, nullptr);
}

CMyListItem *CMyCtrlList::AddNewItem(const QString &text)
{
    CMyListItem *item = new CMyListItem(text, nullptr);
    AddItem(item);
    return item;
}

int CMyCtrlList::AddItem(CMyListItem *item)
{
    if (!item)
        return -1;
    // Adding an entry already in the list only returns its row.
    const int existing = m_items.indexOf(item);
    if (existing >= 0)
        return existing;
    // The layout reparents the entry to the inner widget, so entries made with no parent belong to
    // the list.
    m_layout->addWidget(item);
    m_items.append(item);
    m_group->addButton(item);
    // Only the current viewport width is applied here; later resizes go through FitEntries.
    item->setMaximumWidth(viewport()->width());
    connect(item, &CMyListItem::close, this, &CMyCtrlList::removeItem);
    return m_items.size() - 1;
}

void CMyCtrlList::Detach(CMyListItem *item)
{
    disconnect(item, nullptr, this, nullptr);
    m_layout->removeWidget(item);
    m_group->removeButton(item);
    // The entry stays a child of the inner widget until it is deleted or reparented, so it must be
    // hidden or it would still show at its old place.
    item->hide();
}

void CMyCtrlList::SyncCurrentIndex()
{
    m_nCurrentIndex = IndexOf(CurrentItem());
}

void CMyCtrlList::SelectAfterRemoval(int row)
{
    // The rows after the removed one have shifted, so the stored index is re-read from the group
    // first. Removing a checked entry from the group leaves no checked button, which gives -1.
    SyncCurrentIndex();
    // Any removal moves the selection. With three entries, removing row 0 selects the former row 1
    // (now row 0); removing row 2 selects row 1.
    SetCurrentIndex(row < m_items.size() ? row : row - 1);
}

void CMyCtrlList::RemoveItemAt(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    CMyListItem *item = m_items.at(row);
    const bool wasCurrent = item->isChecked();
    Detach(item);
    m_items.removeAt(row);
    // Later: the entry may be the sender of the signal that removes it.
    item->deleteLater();
    // The signals go out after m_items has shrunk, so handlers see the new count.
    // currentItemRemoved comes before itemRemoved.
    if (wasCurrent)
        emit currentItemRemoved(row);
    emit itemRemoved(row);
    SelectAfterRemoval(row);
}

QList<CMyListItem *>::iterator CMyCtrlList::EraseItem(QList<CMyListItem *>::iterator it)
{
    if (it == m_items.end())
        return it;
    const int row = int(it - m_items.begin());
    CMyListItem *item = *it;
    const bool wasCurrent = item->isChecked();
    Detach(item);
    // Without a parent the entry no longer dies with the inner widget; the caller must delete it.
    item->setParent(nullptr);
    m_items.removeAt(row);
    if (wasCurrent)
        emit currentItemRemoved(row);
    SelectAfterRemoval(row);
    // A fresh iterator is built from the row because removeAt invalidates it.
    return m_items.begin() + row;
}

void CMyCtrlList::RemoveAllItems()
{
    // The list is emptied before any entry is detached, so nothing that runs during the loop sees
    // stale rows.
    const QList<CMyListItem *> items = m_items;
    m_items.clear();
    for (CMyListItem *item : items) {
        Detach(item);
        item->deleteLater();
    }
    m_nCurrentIndex = -1;
}

void CMyCtrlList::SetCurrentIndex(int row)
{
    if (m_items.isEmpty()) {
        m_nCurrentIndex = -1;
        emit currentItemChanged(static_cast<CMyListItem *>(nullptr));
        emit currentItemChanged(-1);
        return;
    }
    // The row is clamped, so with three entries 5 selects row 2 and -1 selects row 0.
    if (row < 0)
        row = 0;
    if (row >= m_items.size())
        row = m_items.size() - 1;
    if (m_nCurrentIndex >= 0 && m_nCurrentIndex < m_items.size())
        m_items.at(m_nCurrentIndex)->setChecked(false);
    CMyListItem *item = m_items.at(row);
    item->setChecked(true);
    m_nCurrentIndex = row;
    emit currentItemChanged(item);
    emit currentItemChanged(row);
}

void CMyCtrlList::SetCurrentItem(CMyListItem *item, bool notify)
{
    if (item && m_items.contains(item)) {
        if (m_nCurrentIndex >= 0 && m_nCurrentIndex < m_items.size())
            m_items.at(m_nCurrentIndex)->setChecked(false);
        item->setChecked(true);
        SyncCurrentIndex();
    }
    if (notify) {
        emit currentItemChanged(item);
        emit currentItemChanged(m_nCurrentIndex);
    }
}

CMyListItem *CMyCtrlList::CurrentItem() const
{
    // The group's checked button is read rather than m_nCurrentIndex, so the answer holds even
    // right after a removal.
    return qobject_cast<CMyListItem *>(m_group->checkedButton());
}

int CMyCtrlList::CurrentIndex() const
{
    return IndexOf(CurrentItem());
}

CMyListItem *CMyCtrlList::ItemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

int CMyCtrlList::IndexOf(CMyListItem *item) const
{
    return item ? m_items.indexOf(item) : -1;
}

void CMyCtrlList::removeItem(CMyListItem *item)
{
    RemoveItemAt(IndexOf(item));
}

void CMyCtrlList::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    FitEntries();
}

void CMyCtrlList::FitEntries()
{
    for (CMyListItem *item : m_items)
        item->setMaximumWidth(viewport()->width());
}

void CMyCtrlList::buttonClicked(int id)
{
    CMyListItem *item = qobject_cast<CMyListItem *>(m_group->button(id));
    const int row = IndexOf(item);
    // A click on the entry that is already current emits nothing.
    if (row < 0 || row == m_nCurrentIndex)
        return;
    emit itemClicked(item);
    emit itemClicked(row);
    SetCurrentIndex(row);
}

// ---------------------------------------------------------------- CListManageBase

CListManageBase::CListManageBase(QWidget *parent)
    : CMyCtrlList(parent)
{
    const CAppContext *ctx = CAppContext::Instance();
    setObjectName(QStringLiteral("listmanage"));
    setStyleSheet(QStringLiteral("QWidget#listmanage{border:-5px solid #cccccc;%1}")
                      .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/MAIN_BKGround"),
                                              QStringLiteral("OEMStyle.conf"))));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    m_btnAdd = new CPushButton(this);
    m_btnAdd->setFocusPolicy(Qt::NoFocus);
    int width = 0;
    int height = 0;
    // GetToolButtonStyle reports the picture's size through width and height. A size of zero keeps
    // the button's own size.
    m_btnAdd->setStyleSheet(ctx->GetToolButtonStyle(QStringLiteral("Bus_addTourItem"), &width, &height, false, false,
                                                    QStringLiteral("PicSetting.Conf")));
    if (width > 0 && height > 0)
        m_btnAdd->setFixedSize(width, height);
    // Kept for centring the button once the list first has a width (resizeEvent).
    m_nAddBtnWidth = width;

    connect(m_btnAdd, &QAbstractButton::clicked, this, &CListManageBase::newItem);
    // Only removals that emit itemRemoved move the button. EraseItem emits none, so after it the
    // button keeps its place until the next add or resize.
    connect(this, &CMyCtrlList::itemRemoved, this, &CListManageBase::listItemRemoved);
}

void CListManageBase::newItem()
{
    // itemCreated is sent before the entry exists.
    emit itemCreated();
    CMyListItem *item = CreateItem(CInitLanguage::Instance()->GetString(QStringLiteral("List.new Item")));
    SetCurrentItem(item, true);
}

CMyListItem *CListManageBase::CreateItem(const QString &name)
{
    CMyListItem *item = AddNewItem(name);
    PlaceAddButton();
    return item;
}

void CListManageBase::listItemRemoved(int)
{
    PlaceAddButton();
}

void CListManageBase::ClearItems()
{
    RemoveAllItems();
    PlaceAddButton();
}

void CListManageBase::SetAddButtonText(const QString &text)
{
    m_btnAdd->setText(text);
}

int CListManageBase::EntriesHeight() const
{
    // Counted here: an entry just added shows, and counts in the layout,
    // only later.
    const QLayout *stack = widget()->layout();
    int height = 0;
    for (int row = 0; row < Count(); ++row) {
        const CMyListItem *item = ItemAt(row);
        // Each entry is counted at its size hint bounded by its minimum and maximum height. Three
        // entries 30 high with spacing 1 give 92.
        height += qBound(item->minimumHeight(), item->sizeHint().height(), item->maximumHeight())
                  + (row > 0 ? stack->spacing() : 0);
    }
    return height;
}

QSize CListManageBase::sizeHint() const
{
    // As a scroll area's hint, at most 24 lines high.
    const int room = EntriesHeight() + m_btnAdd->height() + 2 * kButtonGap + qMax(0, 2 * frameWidth());
    // The add button, a gap above and below it, and the frame on both sides are added before the
    // cap of 24 text lines.
    return QSize(CMyCtrlList::sizeHint().width(), qMin(room, 24 * fontMetrics().height()));
}

void CListManageBase::PlaceAddButton()
{
    // The viewport's extent without the strip (the list's frame and scroll
    // bars left out).
    const QRect shown = viewport()->geometry();
    const int oldMargin = viewportMargins().bottom();
    const int top = shown.top();
    // The old bottom margin is added back, so the test is made against the full area and not
    // against a viewport the last call shrank.
    const int bottom = shown.bottom() + 1 + oldMargin;
    const int below = top + EntriesHeight() + (Count() > 0 ? kButtonGap : 0);
    int margin = 0;
    int y = below;
    // For example, with the viewport from 0 to 200, entries 154 high and a button 24 high, the
    // button floats at 157. With entries 216 high it does not fit: the strip becomes 30 high and
    // the button sits at 173.
    if (below + m_btnAdd->height() > bottom) {
        margin = m_btnAdd->height() + 2 * kButtonGap;
        y = bottom - margin + kButtonGap;
    }
    if (margin != oldMargin) {
        setViewportMargins(0, 0, 0, margin);
        // The scroll range follows the viewport's new height.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }
    m_btnAdd->move(m_nAddBtnX, qMax(0, y));
    // Raised so that the viewport, a sibling under the scroll area, cannot hide the button.
    m_btnAdd->raise();
    // The size hint depends on the entries, so the parent layout is asked to look at it again.
    updateGeometry();
}

void CListManageBase::resizeEvent(QResizeEvent *e)
{
    CMyCtrlList::resizeEvent(e);
    // A viewport of 300 pixels gives 300 / 26 - 1 = 10.
    m_nCapacity = maximumViewportSize().height() / kCapacityStep - 1;
    if (m_nAddBtnX == 0)
        m_nAddBtnX = (width() - m_nAddBtnWidth) / 2;
    PlaceAddButton();
}
