#include "uikit/TitleDialog.h"

#include "core/appcontext/AppContext.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Presses above this line (in the widget's own coordinates) start a drag.
constexpr int kDragZoneHeight = 50;
// The title bar's height, taller only when its title's font needs it, and
// the room above and below the title and the close button.
constexpr int kBarHeight = 23;
constexpr int kBarMargin = 1;

// A widget the operator types a value into or picks one in.
bool IsField(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (qobject_cast<const QComboBox *>(w))
        return true;
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

// `w` takes the keyboard by Tab in `dialog` as it is about to show.
bool TakesTabFocus(const QWidget *dialog, const QWidget *w)
{
    return w->isEnabled() && w->isVisibleTo(dialog) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Return or Enter as OK takes them: unmodified, or Enter on the keypad.
bool IsReturnKey(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return)
        return e->modifiers() == Qt::NoModifier;
    if (e->key() == Qt::Key_Enter)
        return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return false;
}

// A widget that has a use of its own for a Return it passes on: an item
// view (its item) or a button other than OK (pressed by Space only).
bool KeepsReturn(const QWidget *w, const QAbstractButton *ok)
{
    if (qobject_cast<const QAbstractItemView *>(w))
        return true;
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    return button && button != ok;
}

} // namespace

CTitleDialog::CTitleDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CTitleDialog"));

    const CAppContext *ctx = CAppContext::Instance();
    const QString oemFile = QStringLiteral("OEMStyle.conf");
    const QString popBackground = ctx->GetStyleValue(QStringLiteral("/MultiView/POP_BKGround"), oemFile);
    const QString border = ctx->strBorderStyle;

    // Multi-argument arg(): a "%n" inside a fragment read from the skin is
    // never expanded again.
    setStyleSheet(QStringLiteral("QDialog#CTitleDialog{border: 1px solid %1;border-radius:1px;%2}")
                      .arg(border, popBackground));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setAlignment(Qt::AlignTop);
    m_mainLayout->addWidget(&m_titleBar, 0);

    QFrame *body = new QFrame(this);
    body->setObjectName(QStringLiteral("background"));
    body->setStyleSheet(QStringLiteral("QFrame#background{border: 1px solid %1;border-top:0px;"
                                       "border-bottom-left-radius:0px;border-bottom-right-radius:0px;%2}")
                            .arg(border, popBackground));
    m_mainLayout->addWidget(body, 0);
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);

    QHBoxLayout *barLayout = new QHBoxLayout(&m_titleBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    m_titleBar.setObjectName(QStringLiteral("titlebar"));
    m_titleBar.setStyleSheet(
        QStringLiteral("QFrame#titlebar{border: 0px outset gray;border-bottom: 0px solid #cccccc;"
                       "border-top-left-radius:0px;border-top-right-radius:0px;%1}"
                       "QToolButton{border:0px;border-radius:3px;}QToolButton:hover{border:1px solid #cccccc;}")
            .arg(ctx->GetStyleValue(QStringLiteral("/MultiView/TITLE_POPBKGround"), oemFile)));
    barLayout->setContentsMargins(6, kBarMargin, 1, kBarMargin);

    m_closeButton.setFixedSize(21, 21);
    // For the mouse only: the keyboard never lands on it.
    m_closeButton.setFocusPolicy(Qt::NoFocus);
    m_closeButton.setIcon(QIcon(ctx->GetIconPath(QStringLiteral("close_gray"), QStringLiteral("MainWnd"))));

    m_titleLabel.setTextFormat(Qt::PlainText);
    barLayout->addWidget(&m_titleLabel, 0);
    barLayout->addWidget(&m_closeButton, 0);
    FitTitleBar();
    m_titleLabel.installEventFilter(this);

    connect(&m_closeButton, &QToolButton::clicked, this, &CTitleDialog::slot_Closewindow);
    m_bDragging = false;
}

void CTitleDialog::SetTitle(const QString &text)
{
    m_titleLabel.setText(text);
    FitTitleBar();
}

void CTitleDialog::FitTitleBar()
{
    // The label's own font (a style sheet may give it one of its own).
    const int title = m_titleLabel.fontMetrics().height() + 2 * (m_titleLabel.frameWidth() + m_titleLabel.margin());
    const int content = std::max(title, m_closeButton.height());
    m_titleBar.setFixedHeight(std::max(kBarHeight, content + 2 * kBarMargin));
}

bool CTitleDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == &m_titleLabel && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange))
        FitTitleBar();
    return QDialog::eventFilter(watched, e);
}

QWidget *CTitleDialog::FirstField() const
{
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && IsField(w) && TakesTabFocus(this, w))
            return w;
    return nullptr;
}

void CTitleDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    // A field the dialog or the operator put the focus in keeps it; a button
    // left with it from an earlier showing does not.
    QWidget *current = focusWidget();
    if (current && current != this && IsField(current) && TakesTabFocus(this, current))
        return;
    if (QWidget *field = FirstField())
        field->setFocus(Qt::OtherFocusReason);
}

void CTitleDialog::keyPressEvent(QKeyEvent *e)
{
    // A key reaches the dialog only when its focus widget passed it on: a
    // text edit or an open list has already taken Return.
    if (m_okButton && IsReturnKey(e)) {
        QWidget *focus = focusWidget();
        if (!(focus && KeepsReturn(focus, m_okButton))) {
            e->accept();
            if (m_okButton->isVisible() && m_okButton->isEnabled())
                m_okButton->click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

void CTitleDialog::SetCloseButtonVisible(bool visible)
{
    m_closeButton.setVisible(visible);
}

void CTitleDialog::slot_Closewindow()
{
    hide();
}

void CTitleDialog::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (e->pos().y() < kDragZoneHeight)
        m_bDragging = true;
    m_windowPosAtPress = pos();
    m_cursorPosAtPress = e->globalPos();
}

void CTitleDialog::mouseMoveEvent(QMouseEvent *e)
{
    if (m_bDragging)
        move(m_windowPosAtPress + (e->globalPos() - m_cursorPosAtPress));
}

void CTitleDialog::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    QWidget::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- CTopMoveWiget

CTopMoveWiget::CTopMoveWiget(QWidget *parent)
    : QFrame(parent)
{
}

QWidget *CTopMoveWiget::MovedWindow() const
{
    QWidget *parent = parentWidget();
    return parent ? parent->parentWidget() : nullptr;
}

void CTopMoveWiget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (e->pos().y() < kDragZoneHeight)
        m_bDragging = true;
    if (QWidget *window = MovedWindow())
        m_windowPosAtPress = window->pos();
    m_cursorPosAtPress = e->globalPos();
}

void CTopMoveWiget::mouseMoveEvent(QMouseEvent *e)
{
    QWidget *window = MovedWindow();
    if (m_bDragging && window && !window->isFullScreen())
        window->move(m_windowPosAtPress + (e->globalPos() - m_cursorPosAtPress));
}

void CTopMoveWiget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    QWidget::mouseReleaseEvent(e);
}
