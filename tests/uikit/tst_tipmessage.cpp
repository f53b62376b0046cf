#include "core/appcontext/AppContext.h"
#include "uikit/TipMessage.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

namespace {

// Lets deleteLater() run.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Send(QWidget *w, QEvent::Type type)
{
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}

// A notice on a manual clock with a fixed size, placed where its creator puts it.
struct Notice
{
    std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>(1000);
    QPointer<CTipMessageWidget> tip;

    explicit Notice(int height = 183)
    {
        tip = new CTipMessageWidget(nullptr, clock);
        tip->setFixedSize(300, height);
        tip->SetMessage(QStringLiteral("/data/records/cam1.mp4"));
        const QRect area = tip->AvailableArea();
        tip->move(area.right(), area.bottom());
        tip->setVisible(true);
    }
    ~Notice()
    {
        delete tip.data();
        FlushDeletes();
    }
    // The tick at `ms` after construction.
    void TickAt(int ms)
    {
        clock->SetMs(1000 + ms);
        tip->slot_TimerOut();
    }
};

} // namespace

class TestTipMessage : public QObject
{
    Q_OBJECT
private slots:
    void init() { CTipMessageWidget::SetUrlOpener({}); }
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void buildsTheForm();
    void slidesUpInTwentySteps_data();
    void slidesUpInTwentySteps();
    void lateTickCatchesUp();
    void closesAfterSixSeconds();
    void staysWhileTheMouseRests();
    void closeButtonEmitsClose();
    void selectingTheTextOpensTheFolder_data();
    void selectingTheTextOpensTheFolder();
};

void TestTipMessage::buildsTheForm()
{
    Notice n;
    QTextEdit *edit = n.tip->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(edit);
    QCOMPARE(edit->geometry(), QRect(0, 30, 300, 80));
    QCOMPARE(edit->toPlainText(), QStringLiteral("/data/records/cam1.mp4"));
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    QVERIFY(cursor.charFormat().fontUnderline());
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::blue));
    QVERIFY(n.tip->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(n.tip->IsTimerRunning());
    QCOMPARE(n.tip->Step(), 1);
    QVERIFY(!n.tip->AvailableArea().isEmpty());
}

// Height 183: each step raises 9 pixels, the last leaves the lowest 2 rows
// below the area; height 180: 9 pixels, one free row below it.
void TestTipMessage::slidesUpInTwentySteps_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("rise");
    QTest::newRow("183 first tick") << 183 << 100 << 9;
    QTest::newRow("183 tenth tick") << 183 << 1000 << 90;
    QTest::newRow("183 last step") << 183 << 2000 << 180;
    QTest::newRow("183 standing") << 183 << 3000 << 180;
    QTest::newRow("180 last step") << 180 << 2000 << 180;
    QTest::newRow("early tick counts") << 183 << 960 << 90;
}

void TestTipMessage::slidesUpInTwentySteps()
{
    QFETCH(int, height);
    QFETCH(int, ms);
    QFETCH(int, rise);
    Notice n(height);
    const QRect area = n.tip->AvailableArea();
    // Walk the ticks up to `ms` as the timer would.
    for (int t = 100; t < ms; t += 100)
        n.TickAt(t);
    n.TickAt(ms);
    QCOMPARE(n.tip->pos(), QPoint(area.right() - 300, area.bottom() - rise));
    // The rightmost column of the area stays free; the notice's lowest row
    // lies (height - 1 - rise) rows below the area's bottom row.
    QCOMPARE(n.tip->geometry().right(), area.right() - 1);
    QCOMPARE(n.tip->geometry().bottom() - area.bottom(), height - 1 - rise);
    QVERIFY(n.tip->isVisible());
}

void TestTipMessage::lateTickCatchesUp()
{
    Notice n;
    const QRect area = n.tip->AvailableArea();
    n.TickAt(300);
    QCOMPARE(n.tip->y(), area.bottom() - 27);
    // A stalled GUI thread: the next tick comes at 2.5 s and places the
    // notice at its end position at once.
    n.TickAt(2500);
    QCOMPARE(n.tip->y(), area.bottom() - 180);
    QCOMPARE(n.tip->Step(), 26);
    // Ticks at an unchanged clock change nothing.
    n.tip->slot_TimerOut();
    QCOMPARE(n.tip->Step(), 26);
}

void TestTipMessage::closesAfterSixSeconds()
{
    Notice n;
    QSignalSpy closed(n.tip.data(), &CTipMessageWidget::sig_TipMessageClose);
    n.TickAt(5900);
    QVERIFY(n.tip->isVisible());
    QCOMPARE(closed.count(), 0);
    n.TickAt(6000);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!n.tip->isVisible());
    QVERIFY(!n.tip->IsTimerRunning());
    QCOMPARE(n.tip->result(), int(QDialog::Accepted));
    FlushDeletes();
    QVERIFY(n.tip.isNull());
}

void TestTipMessage::staysWhileTheMouseRests()
{
    Notice n;
    QSignalSpy closed(n.tip.data(), &CTipMessageWidget::sig_TipMessageClose);
    Send(n.tip, QEvent::Enter);
    n.TickAt(6000);
    n.TickAt(9000);
    QVERIFY(n.tip->isVisible());
    QCOMPARE(closed.count(), 0);
    Send(n.tip, QEvent::Leave);
    n.TickAt(9100);
    QCOMPARE(closed.count(), 1);
    FlushDeletes();
    QVERIFY(n.tip.isNull());
}

void TestTipMessage::closeButtonEmitsClose()
{
    Notice n;
    QSignalSpy closed(n.tip.data(), &CTipMessageWidget::sig_TipMessageClose);
    n.tip->CloseButton()->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!n.tip->isVisible());
    QVERIFY(!n.tip->IsTimerRunning());
    // A tick that still comes before the deletion closes nothing twice.
    n.TickAt(7000);
    QCOMPARE(closed.count(), 1);
    FlushDeletes();
    QVERIFY(n.tip.isNull());
}

void TestTipMessage::selectingTheTextOpensTheFolder_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("folder");
    QTest::newRow("path") << "/data/records/cam1.mp4" << "/data/records";
    QTest::newRow("no slash opens the whole text") << "cam1.mp4" << "cam1.mp4";
    QTest::newRow("backslashes only") << "D:\\rec\\cam1.mp4" << "D:\\rec\\cam1.mp4";
}

void TestTipMessage::selectingTheTextOpensTheFolder()
{
    QFETCH(QString, message);
    QFETCH(QString, folder);
    QList<QUrl> opened;
    CTipMessageWidget::SetUrlOpener([&opened](const QUrl &url) { opened << url; });
    Notice n;
    n.tip->SetMessage(message);
    QCOMPARE(opened.size(), 0); // filling the text is no selection
    QSignalSpy closed(n.tip.data(), &CTipMessageWidget::sig_TipMessageClose);
    QTextCursor cursor = n.tip->TextEdit()->textCursor();
    cursor.select(QTextCursor::Document);
    n.tip->TextEdit()->setTextCursor(cursor);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), QUrl::fromLocalFile(folder));
    QVERIFY(!n.tip->isVisible());
    QCOMPARE(closed.count(), 0);
    FlushDeletes();
    QVERIFY(n.tip.isNull());
    CTipMessageWidget::SetUrlOpener({});
}

QTEST_MAIN(TestTipMessage)
#include "tst_tipmessage.moc"
