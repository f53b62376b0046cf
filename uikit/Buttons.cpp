/*
 * Button classes for the skinned interface. CPictureButton shows one of up to eight pictures as
 * its background: states 0 to 3 are normal, hovered, pressed and disabled, and 4 to 7 are the same
 * states while CheckedMode() holds. Its mouse, hover, toggle and resize handlers each pick the
 * state from the m_bHovered and m_bPressed flags. CPushButton bolds its text while pressed or
 * checked and reports presses as command clicks. CMyToolButton paints its own text and lets its
 * owner decide checking. CItemButtonBox keeps one current item among the widgets it stacks.
 */
#include "uikit/Buttons.h"

#include "core/appcontext/AppContext.h"
#include "core/skin/SkinText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

// ---------------------------------------------------------------- CPictureButton

CPictureButton::CPictureButton(QWidget *parent)
    : QToolButton(parent)
{
}

void CPictureButton::SetImages(const QStringList &images)
{
    m_images = images;
    m_bCheckable = isCheckable();
    // UniqueConnection keeps repeated SetImages calls from connecting twice. Checkability is read
    // here, so a button made checkable later gets no toggle handling.
    if (m_bCheckable)
        connect(this, &QAbstractButton::toggled, this, &CPictureButton::slot_Toggled, Qt::UniqueConnection);
    ShowState(CheckedMode() ? 4 : 0);
}

void CPictureButton::SetFontColors(const QStringList &colours)
{
    m_fontColors = colours;
    // The colours take effect at the next ShowState.
    m_bFontColoring = true;
}

void CPictureButton::SetSkinFixedSize(int width, int height)
{
    setMinimumSize(width, height);
    setMaximumSize(width, height);
}

void CPictureButton::ShowState(int state)
{
    // With fewer than four pictures nothing is drawn. A state beyond the list, such as 5 with only
    // four pictures, just repaints the current background.
    if (m_images.size() < 4)
        return;
    if (state < 0 || state > 7 || state >= m_images.size()) {
        update();
        return;
    }
    if (m_bFontColoring) {
        // The colour follows the state for 0 to 3; every checked state uses colour 2.
        const int colourIndex = state <= 3 ? state : 2;
        if (colourIndex < m_fontColors.size())
            setStyleSheet(QStringLiteral("QToolButton{ border:0px;}QToolButton{color:") + m_fontColors.at(colourIndex)
                          + QLatin1Char('}'));
    }
    const QPixmap picture(m_images.at(state));
    if (!picture.isNull()) {
        QPalette pal = palette();
        // The picture is scaled to the current size each time, which is why resizeEvent shows the
        // state again.
        pal.setBrush(backgroundRole(),
                     QBrush(picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    update();
}

void CPictureButton::SetEnabled(bool enable)
{
    // The picture for the new state is set before the widget is enabled or disabled.
    if (CheckedMode())
        ShowState(enable ? 4 : 7);
    else
        ShowState(enable ? 0 : 3);
    QWidget::setEnabled(enable);
}

void CPictureButton::enterEvent(QEvent *e)
{
    m_bHovered = true;
    if (isEnabled())
        ShowState(CheckedMode() ? 5 : 1);
    QToolButton::enterEvent(e);
}

void CPictureButton::leaveEvent(QEvent *e)
{
    m_bHovered = false;
    if (isEnabled()) {
        if (CheckedMode())
            ShowState(m_bPressed ? 6 : 4);
        else
            ShowState(m_bPressed ? 2 : 0);
    }
    QToolButton::leaveEvent(e);
}

void CPictureButton::mousePressEvent(QMouseEvent *e)
{
    m_bPressed = true;
    QToolButton::mousePressEvent(e);
}

void CPictureButton::mouseReleaseEvent(QMouseEvent *e)
{
    m_bPressed = false;
    if (isEnabled()) {
        if (CheckedMode())
            ShowState(m_bHovered ? 5 : 4);
        else
            ShowState(m_bHovered ? 1 : 0);
    }
    // The base handler may toggle the button; the toggle rule then shows the
    // new state.
    QToolButton::mouseReleaseEvent(e);
}

void CPictureButton::slot_Toggled(bool checked)
{
    if (checked)
        ShowState(m_bPressed ? 6 : (m_bHovered ? 5 : 4));
    else
        ShowState(m_bPressed ? 2 : (m_bHovered ? 1 : 0));
}

void CPictureButton::resizeEvent(QResizeEvent *e)
{
    const bool disabled = !isEnabled();
    if (CheckedMode())
        ShowState(disabled ? 7 : (m_bPressed ? 6 : (m_bHovered ? 5 : 4)));
    else
        ShowState(disabled ? 3 : (m_bPressed ? 2 : (m_bHovered ? 1 : 0)));
    // This calls QWidget's handler, not QToolButton's.
    QWidget::resizeEvent(e);
}

// ---------------------------------------------------------------- CPushButton

CPushButton::CPushButton(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // EmitChecked sets the check through this connection, so any other receiver of sig_btnChecked
    // hears the same value.
    connect(this, &CPushButton::sig_btnChecked, this, &CPushButton::setChecked);
}

void CPushButton::SetCommand(int id)
{
    m_nCommand = id;
    m_bCommandSet = true;
}

void CPushButton::SetToggleMode(bool on)
{
    m_bToggleMode = on;
}

void CPushButton::EmitChecked(bool checked)
{
    emit sig_btnChecked(checked);
}

void CPushButton::setChecked(bool bcheck)
{
    QFont f = font();
    f.setBold(bcheck);
    setFont(f);
    QAbstractButton::setChecked(bcheck);
}

void CPushButton::enterEvent(QEvent *)
{
    // These handlers only track the flag and pass nothing to the base.
    m_bHovered = true;
}

void CPushButton::leaveEvent(QEvent *)
{
    m_bHovered = false;
}

void CPushButton::mousePressEvent(QMouseEvent *e)
{
    QToolButton::mousePressEvent(e);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // A plain command button reports 0 on press and 1 on release. A toggle button reports only on
    // release.
    if (m_bCommandSet && !m_bToggleMode)
        emit sig_btnClick(m_nCommand, 0);
}

void CPushButton::mouseReleaseEvent(QMouseEvent *e)
{
    // The base release runs first, so in toggle mode isChecked already holds the new state: 0 when
    // now checked, 1 when unchecked.
    QToolButton::mouseReleaseEvent(e);
    QFont f = font();
    f.setBold(false);
    setFont(f);
    if (!m_bCommandSet)
        return;
    if (m_bToggleMode)
        emit sig_btnClick(m_nCommand, isChecked() ? 0 : 1);
    else
        emit sig_btnClick(m_nCommand, 1);
}

// ---------------------------------------------------------------- CMyToolButton

CMyToolButton::CMyToolButton(const QString &text, QWidget *attached)
    : QToolButton(nullptr)
    , m_text(text)
    , m_attached(attached)
{
    const CAppContext *ctx = CAppContext::Instance();
    m_rgbNormal = ctx->rgbSubSideItem;
    m_rgbSelected = ctx->rgbSubSideItemSel;
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheetParam(ctx->nSubSideItemBorder, ctx->rgbSubSideItemBorder, m_rgbNormal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFixedHeight(30);
}

void CMyToolButton::SetText(const QString &text)
{
    m_text = text;
    update();
}

void CMyToolButton::setChecked(bool bcheck)
{
    if (m_attached)
        m_attached->setVisible(bcheck);
    QFont f = font();
    f.setBold(bcheck);
    setFont(f);
    QAbstractButton::setChecked(bcheck);
}

void CMyToolButton::setWidget(QWidget *widget)
{
    m_attached = widget;
    if (m_attached)
        m_attached->hide();
}

void CMyToolButton::setStyleSheetParam(int nBorderWidth, QRgb nBorderColor, QRgb nFontColor)
{
    setStyleSheet(QStringLiteral("QToolButton{border:%1px solid %2;color:%3;}")
                      .arg(QString::number(nBorderWidth), SkinText::RgbToCss(nBorderColor),
                           SkinText::RgbToCss(nFontColor)));
}

void CMyToolButton::paintEvent(QPaintEvent *e)
{
    // The base draws the frame. The text is m_text, drawn here with an ellipsis when it is wider
    // than TextRect, and in the selected colour while checked or hovered.
    QToolButton::paintEvent(e);
    QPainter painter(this);
    const bool selected = isChecked() || m_bHovered;
    painter.setPen(selected ? QColor(m_rgbSelected) : palette().color(foregroundRole()));
    const QRect rect = TextRect();
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_text, Qt::ElideRight, rect.width()));
}

QRect CMyToolButton::TextRect() const
{
    // 10 pixels are kept free at each side.
    return QRect(10, 0, width() - 20, height());
}

void CMyToolButton::mousePressEvent(QMouseEvent *e)
{
    // The owner decides whether the button becomes checked.
    if (e->button() == Qt::LeftButton)
        emit pressed(this);
}

void CMyToolButton::enterEvent(QEvent *)
{
    m_bHovered = true;
    update();
}

void CMyToolButton::leaveEvent(QEvent *)
{
    m_bHovered = false;
    update();
}

// ---------------------------------------------------------------- CItemButton

CItemButton::CItemButton(QWidget *parent)
    : QToolButton(parent)
{
}

CItemButton::CItemButton(const QString &text, QWidget *parent)
    : QToolButton(parent)
{
    setText(text);
}

void CItemButton::SetFixedSize(int width, int height)
{
    setFixedSize(width, height);
}

void CItemButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit pressed(this);
    QToolButton::mousePressEvent(e);
}

// ---------------------------------------------------------------- CItemButtonBox

CItemButtonBox::CItemButtonBox(QWidget *parent)
    : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setAlignment(Qt::AlignTop);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void CItemButtonBox::AddItem(const QString &text)
{
    AddWidget(new CItemButton(text, this));
}

void CItemButtonBox::AddWidget(QWidget *widget)
{
    if (!widget || m_items.contains(widget))
        return;
    m_layout->addWidget(widget);
    m_items.append(widget);
    // Any widget that reports its presses the way item buttons do becomes
    // selectable by pressing it.
    if (widget->metaObject()->indexOfSignal("pressed(QWidget*)") >= 0)
        connect(widget, SIGNAL(pressed(QWidget*)), this, SLOT(setCurrentItem(QWidget*)));
    // An item deleted by someone else leaves the box. The pointers are kept
    // from now: the object is no longer a widget when destroyed() arrives.
    QAbstractButton *button = qobject_cast<QAbstractButton *>(widget);
    connect(widget, &QObject::destroyed, this, [this, widget, button]() {
        m_items.removeAll(widget);
        if (button && m_current == button)
            m_current = nullptr;
    });
}

CItemButtonBox::~CItemButtonBox()
{
    // The items are children and die after this object's members; they must
    // not report back into the box any more.
    for (QWidget *item : qAsConst(m_items))
        disconnect(item, nullptr, this, nullptr);
}

int CItemButtonBox::CurrentIndex() const
{
    return m_current ? m_items.indexOf(m_current) : -1;
}

QWidget *CItemButtonBox::Item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void CItemButtonBox::setCurrentItem(QWidget *item)
{
    // Only items of this box can become current.
    const int index = m_items.indexOf(item);
    if (!item || index < 0)
        return;
    emit currentItemChanging(CurrentIndex());
    SetButtonChecked(m_current, false);
    // An item that is not a button is still reported by its index, but no button becomes current,
    // so CurrentIndex then returns -1.
    m_current = qobject_cast<QAbstractButton *>(item);
    SetButtonChecked(m_current, true);
    emit currentItemChanged(index);
}

void CItemButtonBox::setCurrentItem(int index)
{
    if (index >= 0) {
        if (index < m_items.size())
            setCurrentItem(m_items.at(index));
        return;
    }
    // A negative index only unchecks the current button: m_current stays and no signal is sent.
    SetButtonChecked(m_current, false);
}

void CItemButtonBox::SetButtonChecked(QAbstractButton *button, bool checked)
{
    // Through the meta-object, so that a button class with its own
    // setChecked slot (CMyToolButton shows its attached widget) runs it.
    if (button)
        QMetaObject::invokeMethod(button, "setChecked", Qt::DirectConnection, Q_ARG(bool, checked));
}
