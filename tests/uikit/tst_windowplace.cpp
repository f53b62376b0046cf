// A window the client places stands where it was placed, also when the
// window system, as the window comes up, reports it at another place (under
// a window manager Qt can read the position of the manager's frame before
// the frame is in its place): the place is asked for again. A window the
// client never placed, and a drop-down list, keep the place the window
// system gives them.
//
// The report is made as the window system makes it, before the window's
// first exposure: a filter of the application, in front of the watch, holds
// that exposure back and has the window's native window report the other
// place instead, which brings a new exposure behind it.

#include "uikit/WindowPlace.h"
#include "support/EventRound.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>
#include <QtTest>

namespace {

const QPoint kReported(40, 50);

// Reports `window` at kReported in place of its first exposure after a show.
class CLateReport : public QObject
{
public:
    explicit CLateReport(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);   // in front of the watch
    }
    ~CLateReport() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || m_reported || !m_window || watched != m_window->windowHandle()
            || !m_window->windowHandle()->isExposed())
            return false;
        m_reported = true;
        m_window->windowHandle()->setPosition(kReported);
        return true;
    }
    bool Reported() const { return m_reported; }

private:
    QPointer<QWidget> m_window;
    bool m_reported = false;
};

// A window that places itself as it is shown, as a dialog centres itself
// over its parent.
class CSelfPlacing : public QWidget
{
public:
    CSelfPlacing()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
    }
    QPoint place;

protected:
    void showEvent(QShowEvent *event) override
    {
        move(place);
        QWidget::showEvent(event);
    }
};

} // namespace

class TestWindowPlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { windowplace::KeepPlacesOfShownWindows(); }
    void reportedElsewhereAsItComesUp_data();
    void reportedElsewhereAsItComesUp();
};

void TestWindowPlace::reportedElsewhereAsItComesUp_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<QPoint>("expected");
    const QPoint placed(300, 200);
    QTest::newRow("placed before its show") << "placed" << false << placed;
    QTest::newRow("placed as it is shown") << "self-placing" << false << placed;
    QTest::newRow("shown before, hidden, placed elsewhere, shown again") << "placed" << true << placed;
    QTest::newRow("never placed: the window system places it") << "unplaced" << false << kReported;
    QTest::newRow("a window with a frame") << "framed" << false << kReported;
}

void TestWindowPlace::reportedElsewhereAsItComesUp()
{
    QFETCH(QString, kind);
    QFETCH(bool, shownBefore);
    QFETCH(QPoint, expected);
    const QPoint placed(300, 200);
    CSelfPlacing selfPlacing;
    QWidget plain(nullptr, kind == "framed" ? Qt::Window : Qt::Window | Qt::FramelessWindowHint);
    QWidget *window = kind == "self-placing" ? static_cast<QWidget *>(&selfPlacing) : &plain;
    window->resize(200, 100);
    selfPlacing.place = placed;
    window->winId();   // its native window made ahead of the placing
    if (shownBefore) {
        window->move(10, 10);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->hide();
        QVERIFY(eventround::Settle());
    }
    if (kind == "placed" || kind == "framed")
        window->move(placed);

    CLateReport report(window);
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return report.Reported() && window->windowHandle()->isExposed(); }, 10000));
    QVERIFY(eventround::Settle());
    QCOMPARE(window->geometry().topLeft(), expected);
    QCOMPARE(window->windowHandle()->position(), expected);
}

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
