#pragma once
// CTipMessageWidget: a small notice that slides up at the bottom-right corner
// of the primary screen's available area, stands a few seconds and closes by
// itself. It shows a written path as an underlined blue text; clicking into
// the text opens the path's folder in the desktop's file browser.
//
// Timing, counted on the notice's clock from its construction: during the
// first 2 s it rises by one twentieth of its height every 100 ms, then it
// stands; at the first tick from 6 s on at which the mouse is not over it, it
// closes (hidden, accepted, sig_TipMessageClose). A tick that comes late
// catches up with the clock instead of slowing the slide down.
//
// Expected use: construct with the main window as parent, SetMessage(path),
// move(available.right(), available.bottom()), setVisible(true). The notice
// deletes itself when it closes.
//
// GUI thread only; the slide timer is a GUI-thread timer.

#include "core/util/Clock.h"
#include "uikit/TitleDialog.h"

#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>

class QTextEdit;
class QUrl;

class CTipMessageWidget : public CTitleDialog
{
    Q_OBJECT
public:
    // Interval of the slide timer, and the steps of the slide and the hold.
    static constexpr int kTickMs = 100;
    static constexpr int kSlideSteps = 20;
    static constexpr int kCloseStep = 60;

    explicit CTipMessageWidget(QWidget *parent = nullptr,
                               std::shared_ptr<CClock> clock = CClock::System());
    ~CTipMessageWidget() override;

    // Underlined blue text of the path.
    void SetMessage(const QString &path);

    // The folder opener (QDesktopServices::openUrl by default); process-wide,
    // meant for tests. An empty function restores the default.
    using UrlOpener = std::function<void(const QUrl &)>;
    static void SetUrlOpener(UrlOpener opener);

    // The available desktop area taken at construction, and the current step
    // (1 at construction, one more for each 100 ms that passed at the last
    // tick).
    QRect AvailableArea() const { return m_rcDesktop; }
    int Step() const { return m_nStep; }
    QTextEdit *TextEdit() const { return m_textEdit; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

signals:
    void sig_TipMessageClose();

public slots:
    void slot_Closewindow() override;
    void slot_TimerOut();
    void slot_OpenUrl();

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    static UrlOpener &Opener();

    QTextEdit *m_textEdit = nullptr;
    QTimer m_timer;
    int m_nStep = 1;
    QRect m_rcDesktop;
    QRect m_rcSelf;
    bool m_bMouseIn = false;
    std::shared_ptr<CClock> m_clock;
    qint64 m_startMs = 0;
    bool m_bClosed = false;
};
