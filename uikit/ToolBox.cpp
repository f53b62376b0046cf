/*
 * Builds two kinds of stacked sections on Qt widgets. CMyToolBox lays out each CToolBoxItem header
 * above its page in one vertical layout. A header's left press comes back through its pressed
 * signal to setCurrentItem, which unchecks the old header and checks the new one between the
 * changing and changed signals. CElasticWnd filters its title's left presses and double clicks to
 * show or hide the body unless it is pinned. A CEladticTitle title flips its own checked state
 * from the same press, because the filter does not consume it. Styles and pictures come from
 * CAppContext.
 */
#include "uikit/ToolBox.h"

#include "core/appcontext/AppContext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcToolBox, "ovx.uikit.toolbox", QtWarningMsg)

namespace {

const QString kPicSetting = QStringLiteral("PicSetting.Conf");
const QString kMainWnd = QStringLiteral("MainWnd");

} // namespace

// ---------------------------------------------------------------- CToolBoxItem

CToolBoxItem::CToolBoxItem(const QString &title, QWidget *page, int type)
    : QToolButton(nullptr)
    , m_page(page)
    , m_nType(type)
    , m_title(title)
{
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    // Set before the call because its address goes to GetCheckButtonStyle with the two colour
    // fields; whatever value is left there is where paintEvent starts the title.
    m_nFontStart = 10;
    setStyleSheet(CAppContext::Instance()->GetCheckButtonStyle(QStringLiteral("ItemTitle_type%1").arg(type),
                                                               &m_nFontStart, &m_rgbNormal, &m_rgbChecked,
                                                               kPicSetting));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CToolBoxItem::SetPage(QWidget *page)
{
    // The constructor stores the page but does not hide it; AddItem calls this so that each new
    // section starts closed.
    m_page = page;
    if (m_page)
        m_page->hide();
}

void CToolBoxItem::SetChecked(bool checked)
{
    if (m_page)
        m_page->setVisible(checked);
    // A QPainter on this widget uses the widget's font, so the bold shows in the self-drawn title.
    QFont f = font();
    f.setBold(checked);
    setFont(f);
    QAbstractButton::setChecked(checked);
}

void CToolBoxItem::paintEvent(QPaintEvent *e)
{
    QToolButton::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor::fromRgb(isChecked() || m_bHovered ? m_rgbChecked : m_rgbNormal));
    // The button has no text of its own, so this is the only title. Example: start 10 and width
    // 200 give a text box from x 10 to 190.
    painter.drawText(QRect(m_nFontStart, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

void CToolBoxItem::mousePressEvent(QMouseEvent *e)
{
    // The box decides which header is checked; the header never toggles itself.
    if (e->button() == Qt::LeftButton)
        emit pressed(this);
}

void CToolBoxItem::enterEvent(QEvent *e)
{
    m_bHovered = true;
    QToolButton::enterEvent(e);
}

void CToolBoxItem::leaveEvent(QEvent *e)
{
    m_bHovered = false;
    QToolButton::leaveEvent(e);
}

// ---------------------------------------------------------------- CMyToolBox

CMyToolBox::CMyToolBox(QWidget *parent)
    : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setAlignment(Qt::AlignTop);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

CToolBoxItem *CMyToolBox::AddItem(const QString &title, QWidget *page, int type)
{
    CToolBoxItem *item = new CToolBoxItem(title, page, type);
    item->SetPage(page);
    m_layout->addWidget(item);
    // A null page is allowed: nothing is added to the layout, but a null entry still goes into
    // m_pages, so it stays index-parallel with m_items.
    if (page)
        m_layout->addWidget(page);
    m_items.append(item);
    m_pages.append(page);
    connect(item, &CToolBoxItem::pressed, this, qOverload<QWidget *>(&CMyToolBox::setCurrentItem));
    return item;
}

int CMyToolBox::CurrentIndex() const
{
    return m_currentItem ? m_items.indexOf(m_currentItem) : -1;
}

QWidget *CMyToolBox::SyncCurrentPage()
{
    const int index = CurrentIndex();
    // With no current header, the last stored page is returned unchanged, and it may be null.
    if (index >= 0)
        m_currentPage = m_pages.at(index);
    return m_currentPage;
}

void CMyToolBox::setCurrentItem(QWidget *item)
{
    CToolBoxItem *header = qobject_cast<CToolBoxItem *>(item);
    // A widget that is not one of this box's headers, even a header of another box, is ignored and
    // no signal is sent.
    const int index = header ? m_items.indexOf(header) : -1;
    if (index < 0)
        return;
    // The changing signals carry the old page and the old index (-1 when there is none). Pressing
    // the current header again runs the whole sequence: its page hides and shows again, and all
    // four signals repeat the same index.
    emit currentItemChanging(m_currentPage);
    emit currentItemChanging(CurrentIndex());
    if (m_currentItem)
        m_currentItem->SetChecked(false);
    m_currentItem = header;
    m_currentPage = m_pages.at(index);
    m_currentItem->SetChecked(true);
    emit currentItemChanged(m_currentPage);
    emit currentItemChanged(index);
}

void CMyToolBox::setCurrentItem(int index)
{
    if (index >= 0) {
        if (index < m_items.size())
            setCurrentItem(m_items.at(index));
        return;
    }
    // No signal is sent, and CurrentIndex() keeps reporting this header.
    if (m_currentItem)
        m_currentItem->SetChecked(false);
}

// ---------------------------------------------------------------- CEladticTitle

CEladticTitle::CEladticTitle(QWidget *parent)
    : QLabel(parent)
{
    m_nMode = 1;
    m_bClickable = true;
    setStyleSheet(QStringLiteral("QLabel#title{font-size:12;color:#FFFFFF;}"));
    m_textLabel.setTextFormat(Qt::PlainText);
    QHBoxLayout *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_textLabel);
}

CEladticTitle::CEladticTitle(const QString &text, int mode)
    : QLabel(nullptr)
    , m_nMode(mode)
{
    m_textLabel.setTextFormat(Qt::PlainText);
    m_textLabel.setText(text);
    setObjectName(QStringLiteral("title"));
    int height = 20;
    if (mode == 0) {
        const QPixmap picture(CAppContext::Instance()->GetIconPath(QStringLiteral("eladtic"), kMainWnd));
        // Mode 0 fixes the height to the normal picture's height, and a missing picture gives
        // height 0; other modes are fixed at 20.
        height = picture.isNull() ? 0 : picture.height();
    } else {
        setStyleSheet(QStringLiteral("QFrame#title{font-size:12;color:#FFFFFF;}"));
    }
    setMinimumHeight(height);
    setMaximumHeight(height);
    m_bChecked = false;
    m_bClickable = true;
    QHBoxLayout *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 0, 0);
    layout->addWidget(&m_textLabel);
}

void CEladticTitle::SetText(const QString &text)
{
    // Switches to mode 1 even on a picture title, so from now on the arrow is drawn and setChecked
    // no longer swaps pictures.
    m_nMode = 1;
    m_textLabel.setText(text);
    QFont f = m_textLabel.font();
    f.setBold(true);
    m_textLabel.setFont(f);
    m_textLabel.adjustSize();
    // The text starts after the layout's left margin, and the fold arrow is
    // drawn in the last 16 pixels: the title keeps room for both.
    const int margin = layout() ? layout()->contentsMargins().left() : 0;
    // Example: with margin 10 and a text 60 wide, the fixed width is 10 + 60 + 20 = 90.
    setFixedWidth(margin + m_textLabel.width() + kFoldArrowRoom);
}

void CEladticTitle::SetClickable(bool clickable)
{
    m_bClickable = clickable;
}

void CEladticTitle::setChecked(bool checked)
{
    m_bChecked = checked;
    emit this->checked(checked);
    if (m_nMode == 0) {
        const QString picture = CAppContext::Instance()->GetIconPath(
            checked ? QStringLiteral("eladticck") : QStringLiteral("eladtic"), kMainWnd);
        // The selector QFrame#title matches because a QLabel is a QFrame and the second
        // constructor names it title.
        setStyleSheet(QStringLiteral("QFrame#title{background-image:url(%1);} QLabel{font-size:12;color:#FFFFFF;}")
                          .arg(picture));
    }
    update();
}

void CEladticTitle::paintEvent(QPaintEvent *e)
{
    if (m_nMode != 0) {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
        const int w = width();
        QPolygon arrow;
        // With width 90, the down arrow spans x 74 to 81 and the right arrow spans x 76 to 80.
        if (m_bChecked)
            arrow << QPoint(w - 16, 8) << QPoint(w - 9, 8) << QPoint(w - 13, 12);
        else
            arrow << QPoint(w - 10, 9) << QPoint(w - 14, 5) << QPoint(w - 14, 13);
        painter.drawPolygon(arrow);
    }
    // QLabel's own painting is skipped; the visible text is the child m_textLabel.
    QWidget::paintEvent(e);
}

void CEladticTitle::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_bClickable) {
        // Listeners see checked(bool) from setChecked first, then clicked().
        setChecked(!m_bChecked);
        emit clicked();
    }
}

// ---------------------------------------------------------------- CElasticWnd

CElasticWnd::CElasticWnd(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 0, 1, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
    qCDebug(lcToolBox) << "Eletic" << this;
}

CElasticWnd::~CElasticWnd()
{
    qCDebug(lcToolBox) << "delete Eletic" << this;
}

void CElasticWnd::SetTitleWidget(QWidget *title, bool isEladticTitle)
{
    if (title != m_title) {
        if (m_title) {
            m_layout->removeWidget(m_title);
            delete m_title.data();
        }
        m_title = title;
        if (m_title) {
            m_title->installEventFilter(this);
            // Inserted at index 0 so the title sits above a body that was set earlier.
            m_layout->insertWidget(0, m_title);
        }
    }
    // True only when requested and the widget really is a CEladticTitle, so a plain widget is
    // never cast and checked.
    m_bIsEladticTitle = isEladticTitle && qobject_cast<CEladticTitle *>(title);
}

void CElasticWnd::SetBodyWidget(QWidget *body)
{
    if (body == m_body)
        return;
    if (m_body) {
        m_layout->removeWidget(m_body);
        delete m_body.data();
    }
    m_body = body;
    if (m_body) {
        // Adding to the layout reparents the body; keep its own visibility.
        const bool hidden = m_body->isHidden();
        m_layout->addWidget(m_body);
        m_body->setHidden(hidden);
    }
}

void CElasticWnd::SetExpanded(bool expanded)
{
    if (m_body)
        m_body->setVisible(expanded);
    if (m_bIsEladticTitle)
        if (CEladticTitle *title = qobject_cast<CEladticTitle *>(m_title))
            title->setChecked(expanded);
    m_bExpanded = expanded;
}

// Neither stores m_bExpanded nor updates the title; eventFilter stores the result and relies on a
// clickable title flipping itself.
bool CElasticWnd::isExpanding(bool bExpand)
{
    if (m_body)
        m_body->setVisible(bExpand);
    if (bExpand)
        emit expanded(this);
    return bExpand;
}

void CElasticWnd::SetAlwaysExpanded(bool always)
{
    m_bAlwaysExpanded = always;
    // Unpinning changes nothing else: the body stays as it is, and a title made unclickable stays
    // unclickable.
    if (!always)
        return;
    SetExpanded(true);
    if (m_bIsEladticTitle)
        if (CEladticTitle *title = qobject_cast<CEladticTitle *>(m_title)) {
            title->setChecked(true);
            // The title now ignores presses, so it stays checked while the filter also stops
            // toggling the body.
            title->SetClickable(false);
        }
}

void CElasticWnd::SetSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void CElasticWnd::SetMargin(int margin)
{
    m_layout->setContentsMargins(margin, margin, margin, margin);
}

bool CElasticWnd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Example: on a collapsed panel, a press calls isExpanding(true), which shows the body and
        // emits expanded(this), and true is stored. When pinned, the body is left alone, but
        // sig_activeWidget still fires.
        if (!m_bAlwaysExpanded)
            m_bExpanded = isExpanding(!m_bExpanded);
        emit sig_activeWidget();
    }
    // Not consumed: a clickable title flips its own state in step.
    return QWidget::eventFilter(watched, event);
}
