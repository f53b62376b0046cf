// The playback window over the playback front (its posts tapped): the tabs
// and the rights, the page switch, devices going off line, full screen and
// maximise, and what the message thread hands it (replies and events
// queued to the GUI thread). The record-query replies: tst_devrecordsearch.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "devicelayer/protocol/PlaybackMessages.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "playback/DownloadList.h"
#include "playback/PlayBackDlg.h"
#include "support/PlaybackTestSupport.h"
#include "support/FrontTestSupport.h"
#include "support/TextContrast.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <thread>

namespace {

using playbacktest::Drain;
using playbacktest::OnOtherThread;
using playbacktest::Text;

// Builds a record-file entry that spans `start` to `end` in seconds, with every other field
// zeroed; each file made here carries record type 3.
RECORD_FILE_INFO File(uint32_t start, uint32_t end)
{
    RECORD_FILE_INFO f = {};
    f.tmStart = start;
    f.tmEnd = end;
    f.byRecordType = 3;
    return f;
}

} // namespace

// Each private slot is one Qt Test case. initTestCase runs once, and init and cleanup run around
// every case, so each case starts with a fresh fixture and a dialog of its own.
class TestPlaybackDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabsFollowRights_data();
    void tabsFollowRights();
    void tabCaptionsRead();
    void otherTabClosesAndHides();
    void downloadItemSwapsTheCentre();
    void deviceOffLineClosesItsWindows_data();
    void deviceOffLineClosesItsWindows();
    void fullScreenEdgesAndMaximise();
    void sidePanelRight();
    void decodeErrorMessage();
    void positionsAndFileEnd();
    void seekReply();
    void sliderSeekKeepsThePosition();
    void picturesGoWithTheWindow();

private:
    // A device playback by file of `device` in `window`, two files.
    unsigned PlayFile(int window, int device);

    // Built once and shared by every case; init puts back the fields that the cases change (the
    // active pane and the side-panel side).
    std::unique_ptr<CAppContext> m_ctx;
    // Set up again for each case over the shared context; it supplies the playback front the cases
    // drive and the tap that records what that front posts.
    playbacktest::CFrontFixture m_fixture;
    // A case creates it and cleanup deletes it, so a case that deletes the dialog itself must set
    // this back to null, as picturesGoWithTheWindow does.
    CPlayBackDlg *m_dlg = nullptr;
    // Installed once; collects the prompt texts the dialog raises, and init clears them between
    // cases.
    playbacktest::CPromptLog m_prompts;
};

void TestPlaybackDlg::initTestCase()
{
    // The context is rooted at the folder of the test executable.
    m_ctx = std::make_unique<CAppContext>(QCoreApplication::applicationDirPath());
    m_prompts.Install();
}

void TestPlaybackDlg::init()
{
    // A row of tabsFollowRights logs in as "bob" with a rights mask, so every case starts again as
    // "admin".
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(QStringLiteral("admin"));
    m_fixture.SetUp(m_ctx.get());
    // sidePanelRight sets nLeftRight to 1, and other cases send edge events that assume the panel
    // is on the left, so both fields go back to 0 here.
    m_ctx->nActivePlaybackWnd = 0;
    m_ctx->nLeftRight = 0;
    m_prompts.texts.clear();
}

void TestPlaybackDlg::cleanup()
{
    // Deleting null is a no-op, which covers cases that never built a dialog. The dialog goes
    // before the fixture is torn down.
    delete m_dlg;
    m_dlg = nullptr;
    m_fixture.TearDown();
}

// Starts a device playback by file through the front. The two files follow each other (1000-2000
// and 2000-3000), so the end of the first leads to the second. Returns the task id the front
// stored on the pane; position events must carry that id to reach the pane.
unsigned TestPlaybackDlg::PlayFile(int window, int device)
{
    Series_Play_Info_t task;
    task.nDeviceId = device;
    task.nPlayWnd = window;
    task.files = {File(1000, 2000), File(2000, 3000)};
    m_fixture.front->StartFilePlayback(task);
    return unsigned(m_ctx->GetPlaybackWindow(window)->nTaskId);
}

void TestPlaybackDlg::tabsFollowRights_data()
{
    // Each row gives a user, a rights mask and the tabs expected to show.
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("power");
    QTest::addColumn<QString>("visible");  // one letter per tab: monitor .. system
    QTest::newRow("administrator") << "admin" << 0 << "MPUDBS";
    // The mask (1 << 1) | (1 << 4) is 2 + 16 = 18, and the row expects the Playback and Devices
    // tabs. The first and last tabs show in every row, even with no rights.
    QTest::newRow("playback and devices") << "bob" << ((1 << 1) | (1 << 4)) << "MP-D-S";
    // The mask 1 << 6 is 64, and this single right is expected to show the fifth tab.
    QTest::newRow("business by right 6") << "bob" << (1 << 6) << "M---BS";
    // "admin" shows all six tabs with a mask of 0, while "bob" with the same mask shows only the
    // first and last, so the user name decides alone for the administrator.
    QTest::newRow("no rights") << "bob" << 0 << "M----S";
}

void TestPlaybackDlg::tabsFollowRights()
{
    QFETCH(QString, user);
    QFETCH(int, power);
    QFETCH(QString, visible);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->SetUserName(user);
    // The rights are set before the dialog is constructed. The visibility checked below is
    // whatever construction made of them.
    dc->GetUserInfo()->UserPower = power;
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    QString shown;
    // Builds a string shaped like `visible`: '-' for a hidden tab, the expected letter for a shown
    // one, and '?' when a tab shows though it should be hidden. A failed compare therefore points
    // at the tab that differs.
    for (int i = 0; i < 6; ++i)
        shown += m_dlg->TabButton(i)->isHidden() ? QLatin1Char('-') : visible.at(i) == QLatin1Char('-') ? QLatin1Char('?') : visible.at(i);
    QCOMPARE(shown, visible);
    QCOMPARE(m_dlg->TabButton(1)->text(), CInitLanguage::Instance()->GetString(QStringLiteral("Playback.Playback")));
}

// Every tab caption, the checked Playback tab's included, reads on the top
// bar as the window draws it.
void TestPlaybackDlg::tabCaptionsRead()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    // The window must be exposed before grab(), so that the captured image is what was actually
    // painted, including the checked style of tab 1.
    m_dlg->ShowAt(QRect(10, 10, 1046, 772), false);
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QVERIFY(m_dlg->TabButton(1)->isChecked());
    const QImage window = m_dlg->grab().toImage();
    for (int i = 0; i < 6; ++i) {
        QToolButton *tab = m_dlg->TabButton(i);
        // The tab's rectangle in the window's coordinates, which is the area of the grabbed image
        // that holds its caption.
        const QRect place(tab->mapTo(m_dlg, QPoint(0, 0)), tab->size());
        const double ratio = contrasttest::TextContrast(window, place);
        // 4.5 is the minimum ratio of text to background contrast that each caption must reach.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("tab \"%1\" reads at %2").arg(tab->text()).arg(ratio, 0, 'f', 2)));
    }
}

void TestPlaybackDlg::otherTabClosesAndHides()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    m_dlg->ShowAt(QRect(10, 10, 1046, 772), false);
    QVERIFY(m_dlg->isVisible());
    // Two panes play at once (pane 0 on device 3, pane 2 on device 4), so switching away must
    // close both.
    PlayFile(0, 3);
    PlayFile(2, 4);
    QSignalSpy pages(m_dlg, &CPlayBackDlg::sig_changeMainPage);

    // The Playback tab itself does nothing.
    m_dlg->TabButton(1)->click();
    QVERIFY(m_dlg->isVisible());
    // The two codes are the posts made by the two PlayFile calls; clicking the current tab adds
    // none.
    QCOMPARE(m_fixture.tap->Codes(), QStringLiteral("403 403"));
    QCOMPARE(pages.size(), 0);

    m_dlg->TabButton(3)->click();
    // Switching to tab 3 adds one post per playing pane, both panes go idle and the window hides.
    QCOMPARE(m_fixture.tap->Codes(), QStringLiteral("403 403 404 404"));
    QCOMPARE(m_ctx->GetPlaybackWindow(0)->nState, 0);
    QCOMPARE(m_ctx->GetPlaybackWindow(2)->nState, 0);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(pages.size(), 1);
    // The page change carries the index of the clicked tab.
    QCOMPARE(pages.first().first().toInt(), 3);
    // The Playback tab is checked again, so the window shows on its own tab the next time it
    // opens.
    QVERIFY(m_dlg->TabButton(1)->isChecked());
}

void TestPlaybackDlg::downloadItemSwapsTheCentre()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    // The window must be shown for the isVisible checks below to mean anything.
    m_dlg->show();
    QCOMPARE(m_dlg->CentralWidget(), m_dlg->Grid());
    // Accordion item 2 puts the download list in the centre, and the widget that is not central is
    // hidden. Item 0 brings the grid back.
    m_dlg->Accordion()->setCurrentItem(2);
    QCOMPARE(m_dlg->CentralWidget(), m_dlg->DownloadList());
    QVERIFY(m_dlg->DownloadList()->isVisible());
    QVERIFY(!m_dlg->Grid()->isVisible());
    m_dlg->Accordion()->setCurrentItem(0);
    QCOMPARE(m_dlg->CentralWidget(), m_dlg->Grid());
    QVERIFY(m_dlg->Grid()->isVisible());
    QVERIFY(!m_dlg->DownloadList()->isVisible());
}

void TestPlaybackDlg::deviceOffLineClosesItsWindows_data()
{
    QTest::addColumn<bool>("multiplay");
    // One digit per pane, giving nState after the device goes off line; 2 is the state of a
    // playing pane.
    QTest::addColumn<QString>("left");  // window states after, windows 0-2
    // Only panes 0 and 1 play device 3, so pane 2 (device 4) keeps playing.
    QTest::newRow("single") << false << "002";
    QTest::newRow("multiplay closes all") << true << "000";
}

void TestPlaybackDlg::deviceOffLineClosesItsWindows()
{
    QFETCH(bool, multiplay);
    QFETCH(QString, left);
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    PlayFile(0, 3);
    PlayFile(1, 3);
    PlayFile(2, 4);
    // An empty call puts the front into multiplay (all-windows) mode, which makes the device's
    // going off line close every pane.
    if (multiplay)
        m_fixture.front->StartTimePlaybacks({});
    QSignalSpy resets(m_dlg, &CPlayBackDlg::sig_ResetWndBtnStatus);
    m_dlg->slot_DelGroupDev(3, 1, 1);
    QString states;
    for (int i = 0; i < 3; ++i)
        states += QString::number(m_ctx->GetPlaybackWindow(i)->nState);
    QCOMPARE(states, left);
    // Stops: two for the panes of device 3 alone, or three when multiplay closes every busy pane.
    QCOMPARE(m_fixture.tap->Of(CMD_STOP_PLAYBACK).size(), multiplay ? 3 : 2);
    // In multiplay all nine panes are reset, busy or not; otherwise only the two that closed are
    // reset.
    QCOMPARE(resets.size(), multiplay ? 9 : 2);
}

void TestPlaybackDlg::fullScreenEdgesAndMaximise()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    const QRect normal(20, 30, 1046, 772);
    m_dlg->ShowAt(normal, false);
    // The window buttons sit at the bar's right edge, centred in its height.
    auto *buttons = m_dlg->findChild<QWidget *>(QStringLiteral("sysButton"));
    QVERIFY(buttons);
    QWidget *bar = buttons->parentWidget();
    // QTRY_COMPARE waits for the layout to settle after the show. The buttons end 2 pixels short
    // of the bar's right edge.
    QTRY_COMPARE(buttons->geometry().right(), bar->width() - 2);
    // The buttons are centred vertically by integer halving of the spare height.
    QCOMPARE(buttons->y(), (bar->height() - buttons->height()) / 2);
    m_dlg->MaxButton()->click();
    QVERIFY(m_dlg->MaxButton()->isChecked());
    m_dlg->MaxButton()->click();
    // Maximising and then restoring returns exactly the normal rectangle.
    QCOMPARE(m_dlg->geometry(), normal);

    m_dlg->SetFullScreen(true);
    QVERIFY(m_dlg->IsFullScreenMode());
    QVERIFY(m_dlg->FullScreenButton()->isChecked());
    QVERIFY(m_dlg->SidePanel()->isHidden());
    // The top bar is hidden by hand, so the next move can show that touching the top edge brings
    // it back.
    m_dlg->TopBar()->hide();
    // A move at y = 1, at the top edge, shows only the top bar.
    QMouseEvent top(QEvent::MouseMove, QPointF(200, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg, &top);
    QVERIFY(!m_dlg->TopBar()->isHidden());
    QVERIFY(m_dlg->SidePanel()->isHidden());
    // A move at x = 1, at the left edge, shows the side panel, which is on the left because init
    // set nLeftRight to 0.
    QMouseEvent edge(QEvent::MouseMove, QPointF(1, 300), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg, &edge);
    QVERIFY(!m_dlg->SidePanel()->isHidden());
    // Leaving each panel hides it again while in full screen.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_dlg->TopBar(), &leave);
    QApplication::sendEvent(m_dlg->SidePanel(), &leave);
    QVERIFY(m_dlg->TopBar()->isHidden());
    QVERIFY(m_dlg->SidePanel()->isHidden());

    m_dlg->SetFullScreen(false);
    QVERIFY(!m_dlg->FullScreenButton()->isChecked());
    QVERIFY(!m_dlg->SidePanel()->isHidden());
    QVERIFY(!m_dlg->TopBar()->isHidden());
    // Out of full screen, leaving the bar hides nothing.
    QApplication::sendEvent(m_dlg->TopBar(), &leave);
    QVERIFY(!m_dlg->TopBar()->isHidden());
}

void TestPlaybackDlg::sidePanelRight()
{
    // The side must be set before the dialog is constructed, because construction places the
    // panel.
    m_ctx->nLeftRight = 1;
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    auto *layout = qobject_cast<QGridLayout *>(m_dlg->layout());
    QVERIFY(layout);
    int row = 0, column = 0, rows = 0, columns = 0;
    layout->getItemPosition(layout->indexOf(m_dlg->SidePanel()), &row, &column, &rows, &columns);
    // Row 1, column 1 puts the panel to the right of the centre.
    QCOMPARE(row, 1);
    QCOMPARE(column, 1);
}

void TestPlaybackDlg::decodeErrorMessage()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    const QString text = QStringLiteral("enter the key");
    PlayFile(3, 3);
    // The message is set from a non-GUI thread, as the message thread would set it. Drain runs the
    // queued call so the grid shows the text.
    OnOtherThread([this, text] { m_dlg->SetWndMessage(3, text); });
    QVERIFY(Drain(m_dlg));
    QCOMPARE(m_dlg->Grid()->Message(3), text);
    m_fixture.front->CloseWindow(3);
    // A message that arrives after the pane has closed leaves the pane without text.
    OnOtherThread([this, text] { m_dlg->SetWndMessage(3, text); });
    QVERIFY(Drain(m_dlg));
    QCOMPARE(m_dlg->Grid()->Message(3), QString());
}

void TestPlaybackDlg::positionsAndFileEnd()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    const unsigned task = PlayFile(0, 3);
    PlayFile(1, 3);
    // Packs a position event into a PROCESS_MSG, hands it over from another thread and drains the
    // queue, so each call applies one position before the next check.
    auto position = [this](unsigned id, int value) {
        PlaybackEventMsg m;
        m.event = PLAYBACK_EVENT_POSITION;
        m.taskType = PLAYBACK_TASK_FILE;
        m.taskId = id;
        m.value = value;
        PROCESS_MSG msg;
        m.To(msg);
        OnOtherThread([this, msg] { m_dlg->HandlePlaybackNotify(msg); });
        QVERIFY(Drain(m_dlg));
    };
    position(task, 250);
    // Pane 0 is the active pane (set in init), so its progress follows the event.
    QCOMPARE(m_dlg->Grid()->ProgressValue(0), 250);
    // Another pane's position moves nothing of the active pane's.
    position(unsigned(m_ctx->GetPlaybackWindow(1)->nTaskId), 700);
    // Pane 1 is not active, so its position of 700 leaves its progress at 0.
    QCOMPARE(m_dlg->Grid()->ProgressValue(1), 0);
    // Within two seconds after a seek the slider stays.
    m_ctx->GetPlaybackWindow(0)->seekTime = QDateTime::currentSecsSinceEpoch();
    position(task, 300);
    QCOMPARE(m_dlg->Grid()->ProgressValue(0), 250);
    m_ctx->GetPlaybackWindow(0)->seekTime = 0;

    // The end of the first file starts the second; the end of the second
    // ends the task.
    position(task, PLAYBACK_POSITION_FINISHED);
    // The end of the first file adds two posts (a stop, then a start of the next file), and the
    // pane's begin time becomes the second file's start, 2000.
    QCOMPARE(m_fixture.tap->Codes(), QStringLiteral("403 403 404 403"));
    QCOMPARE(m_ctx->GetPlaybackWindow(0)->beginTime, qint64(2000));
    position(task, PLAYBACK_POSITION_FINISHED);
    // The end of the last file adds only a stop, and the pane goes idle.
    QCOMPARE(m_fixture.tap->Codes(), QStringLiteral("403 403 404 403 404"));
    QCOMPARE(m_ctx->GetPlaybackWindow(0)->nState, 0);
    // The stop reply resets the pane's buttons.
    const PROCESS_MSG stop = m_fixture.tap->Posted().last();
    // The reply is the posted stop marked as a response, which is how the dialog pairs a request
    // with its answer.
    PROCESS_MSG reply = stop;
    reply.nKind = MSG_RESPONSE;
    QSignalSpy resets(m_dlg, &CPlayBackDlg::sig_ResetWndBtnStatus);
    OnOtherThread([this, stop, reply] { m_dlg->HandlePlaybackResponse(stop, reply); });
    QVERIFY(Drain(m_dlg));
    QCOMPARE(resets.size(), 1);
    QCOMPARE(resets.first().first().toInt(), 0);
}

void TestPlaybackDlg::seekReply()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    PlayFile(2, 3);
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(2);
    // Sets the pane as if it were playing fast and paused (a nPlayStatus of 2 is what a pause
    // sets), so the reply has something to put back.
    wnd->nSpeed = 4096;
    wnd->nPlayStatus = 2;
    QVERIFY(m_fixture.front->SeekWindow(2, 500));
    // The pane counts as seeking from the request until the reply arrives.
    QVERIFY(wnd->seeking);
    const PROCESS_MSG seek = m_fixture.tap->Of(CMD_SEEK_PLAYBACK).first();
    QCOMPARE(PlaybackSeekMsg::From(seek).position, 500);
    PROCESS_MSG reply = seek;
    reply.nKind = MSG_RESPONSE;
    // The pause button is marked as set, to show that the reply clears it.
    m_dlg->Grid()->SetWndBtnState(2, BTN_PAUSE, 1);
    OnOtherThread([this, seek, reply] { m_dlg->HandlePlaybackResponse(seek, reply); });
    QVERIFY(Drain(m_dlg));
    // The seek's reply returns the pane to normal speed (1024, shown as "1X") and playing status
    // 1, and ends the seek.
    QCOMPARE(wnd->nSpeed, 1024);
    QCOMPARE(wnd->nPlayStatus, 1);
    QVERIFY(!wnd->seeking);
    QCOMPARE(m_dlg->Grid()->SpeedText(2), QStringLiteral("1X"));
    QCOMPARE(m_dlg->Grid()->WndBtnState(2, BTN_PAUSE), 0);
}

void TestPlaybackDlg::sliderSeekKeepsThePosition()
{
    // The operator lets the slider go at 70%: it stays there through the
    // seek's reply instead of jumping back to the last reported position.
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    PlayFile(2, 3);
    // Pane 2 must be active for the shared slider to drive it.
    m_dlg->slot_onActiveWnd(2);
    CVideoWnd *grid = m_dlg->Grid();
    // 100 is the last position reported for the pane; the slider is then let go at 700.
    grid->SetProgressValue(2, 100);
    grid->ProgressSlider()->setValue(700);
    // The slider's release is what posts the seek, so exactly one seek for 700 is expected.
    emit grid->sig_SliderMoved(2, 700);
    const QList<PROCESS_MSG> seeks = m_fixture.tap->Of(CMD_SEEK_PLAYBACK);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(PlaybackSeekMsg::From(seeks.first()).position, 700);
    PROCESS_MSG reply = seeks.first();
    reply.nKind = MSG_RESPONSE;
    const PROCESS_MSG seek = seeks.first();
    OnOtherThread([this, seek, reply] { m_dlg->HandlePlaybackResponse(seek, reply); });
    QVERIFY(Drain(m_dlg));
    // After the reply both the pane's progress and the slider stay at 700 rather than falling back
    // to 100.
    QCOMPARE(grid->ProgressValue(2), 700);
    QCOMPARE(grid->ProgressSlider()->value(), 700);
}

// Generates main(), which runs every private slot in order of declaration.
QTEST_MAIN(TestPlaybackDlg)
// Pictures fetched for showing get names of their own in the window's
// folder under the temporary folder, which goes with the window.
void TestPlaybackDlg::picturesGoWithTheWindow()
{
    m_dlg = new CPlayBackDlg(nullptr, m_ctx.get());
    // Two calls give two different names in one folder under the system temporary folder.
    const QString first = m_dlg->NextPicturePath();
    const QString second = m_dlg->NextPicturePath();
    QVERIFY(first != second);
    const QString folder = QFileInfo(first).absolutePath();
    QCOMPARE(QFileInfo(second).absolutePath(), folder);
    QVERIFY(folder.startsWith(QDir::tempPath() + QLatin1Char('/')));
    // A file is written so the folder is not empty when the dialog goes.
    QFile picture(first);
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("jpeg");
    picture.close();
    // Deleting the dialog removes its folder with its content. m_dlg is set to null so cleanup
    // does not delete it a second time.
    delete m_dlg;
    m_dlg = nullptr;
    QVERIFY(!QFileInfo::exists(folder));
}

#include "tst_playbackdlg.moc"
