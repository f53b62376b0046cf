/*
 * Drives the sliding notice. The constructor builds the text body, records the primary screen's
 * available area and the start time on the notice's clock, and starts the 100 ms timer. Each tick
 * turns the elapsed clock time into a step, raises the notice by that step's share of its height,
 * and closes it once the hold is over and the mouse is away. Selecting in the text opens the
 * folder of the path. The m_bClosed flag makes whichever closing comes first the only one.
 */
#include "uikit/TipMessage.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTipMessage, "ovx.uikit.tipmessage", QtWarningMsg)

CTipMessageWidget::UrlOpener &CTipMessageWidget::Opener()
{
    // A function-local static, so every notice shares one opener, built on first use and empty
    // until SetUrlOpener.
    static UrlOpener opener;
    return opener;
}

void CTipMessageWidget::SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

CTipMessageWidget::CTipMessageWidget(QWidget *parent, std::shared_ptr<CClock> clock)
    : CTitleDialog(parent)
    , m_clock(clock ? std::move(clock) : CClock::System())
{
    QWidget *body = new QWidget(this);
    body->resize(300, 160);
    body->setMinimumSize(300, 160);
    body->setStyleSheet(QString());
    body->setWindowTitle(QStringLiteral("CTipMessageWidget"));
    m_textEdit = new QTextEdit(body);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setGeometry(0, 30, 300, 80);
    m_textEdit->setMinimumSize(300, 80);
    m_textEdit->setMaximumSize(300, 80);
    m_textEdit->setStyleSheet(QStringLiteral("border:0px;\nbackground:rgba(221, 218, 217, 0)"));

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);

    m_textEdit->setAlignment(Qt::AlignJustify);
    m_bodyLayout->addWidget(body, 0);

    m_nStep = 1;
    m_bMouseIn = false;
    connect(&m_timer, &QTimer::timeout, this, &CTipMessageWidget::slot_TimerOut);
    connect(m_textEdit, &QTextEdit::selectionChanged, this, &CTipMessageWidget::slot_OpenUrl);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_rcDesktop = screen->availableGeometry();

    m_startMs = m_clock->NowMs();
    if (!m_timer.isActive())
        m_timer.start(kTickMs);
}

CTipMessageWidget::~CTipMessageWidget()
{
    m_timer.stop();
}

void CTipMessageWidget::SetMessage(const QString &path)
{
    // Filling the text must not look like the user selecting in it.
    const QSignalBlocker blocker(m_textEdit);
    m_textEdit->setFontUnderline(true);
    m_textEdit->setTextColor(Qt::blue);
    // A path holds device and channel names: shown as it stands, never as markup.
    m_textEdit->setPlainText(path);
}

void CTipMessageWidget::slot_TimerOut()
{
    if (m_bClosed)
        return;
    qint64 elapsed = m_clock->NowMs() - m_startMs;
    if (elapsed < 0) {
        // The clock went back: count on from where the notice stands.
        m_startMs = m_clock->NowMs() - qint64(m_nStep - 1) * kTickMs;
        elapsed = qint64(m_nStep - 1) * kTickMs;
    }
    // The step this tick stands for; a tick a little early still counts.
    const qint64 step = (elapsed + kTickMs / 2) / kTickMs;
    if (m_nStep <= kSlideSteps && step >= 1) {
        const int shown = int(qMin<qint64>(step, kSlideSteps));
        // With a height of 200, each step raises the notice 10 px, and at step 20 it stands whole
        // above the bottom edge.
        move(m_rcDesktop.right() - m_rcSelf.width(), m_rcDesktop.bottom() - (m_rcSelf.height() / kSlideSteps) * shown);
    }
    // The step never goes down, and the cap keeps it within int. Closing needs step 60 or more,
    // which is about 5950 ms.
    m_nStep = int(qMin<qint64>(qMax<qint64>(step + 1, m_nStep), kCloseStep * 1000));
    if (m_nStep <= kCloseStep)
        return;
    // While the mouse is over the notice it stays; the first tick after leaveEvent closes it.
    if (m_bMouseIn)
        return;
    m_bClosed = true;
    setVisible(false);
    m_timer.stop();
    QDialog::accept();
    emit sig_TipMessageClose();
}

void CTipMessageWidget::slot_OpenUrl()
{
    if (m_bClosed)
        return;
    const QString text = m_textEdit->toPlainText();
    // A text without "/" makes left(-1) return the whole text: "/data/rec/a.mp4" opens
    // "/data/rec".
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    const QString folder = text.left(slash);
    const QUrl url = QUrl::fromLocalFile(folder);
    if (Opener())
        Opener()(url);
    else
        QDesktopServices::openUrl(url);
    m_bClosed = true;
    m_timer.stop();
    // Ends with result 0 and, unlike the other closings, emits no sig_TipMessageClose.
    QDialog::done(0);
}

void CTipMessageWidget::slot_Closewindow()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    m_timer.stop();
    setVisible(false);
    QDialog::done(0);
    emit sig_TipMessageClose();
}

void CTipMessageWidget::enterEvent(QEvent *e)
{
    m_bMouseIn = true;
    qCDebug(lcTipMessage) << "Mouse in";
    CTitleDialog::enterEvent(e);
}

void CTipMessageWidget::leaveEvent(QEvent *e)
{
    qCDebug(lcTipMessage) << "--Mouse out";
    m_bMouseIn = false;
    CTitleDialog::leaveEvent(e);
}

void CTipMessageWidget::resizeEvent(QResizeEvent *)
{
    // The slide uses this size; until the first resize it is empty, so moves use width and height
    // 0.
    m_rcSelf = geometry();
}
