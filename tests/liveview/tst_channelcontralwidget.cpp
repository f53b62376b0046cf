// The channel control panel: its state follows the window record it is given,
// and its controls emit the pane-button and volume requests of the window it
// serves.

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "liveview/ChannelContralWidget.h"
#include "uikit/Buttons.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Resets the shared record first so no field from an earlier test survives, then sets only these
// fields; nState 1 is what sets this record apart from a reset window, which the tests treat as
// having no video, so each panel state checked below comes from these values alone.
void Live(int window, bool recording, bool sound)
{
    // The records are held by the application-wide singleton and outlive each test, which is why
    // init resets windows 0 to 3 before every test function and data row.
    CPlayWndInfo *wnd = CAppContext::Instance()->GetWindow(window);
    wnd->Reset();
    wnd->nState = 1;
    wnd->nDeviceId = 7;
    wnd->nChannel = 1;
    wnd->bRecording = recording;
    wnd->bSound = sound;
}

} // namespace

class TestChannelContralWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void stateFromTheRecord_data();
    void stateFromTheRecord();
    void windowWithoutVideoKeepsTheServedOne();
    void controlsAskForTheServedWindow_data();
    void controlsAskForTheServedWindow();
    void volume();

private:
    bool AllEnabled(bool enabled) const;
    std::unique_ptr<CChannelContralWidget> m_panel;
};

// The windows are reset and the active window set to 0 before the panel is built, so each panel
// starts from a record with no video. Registering Btn_type_EX lets QSignalSpy store that signal
// argument as a QVariant.
void TestChannelContralWidget::init()
{
    qRegisterMetaType<Btn_type_EX>("Btn_type_EX");
    CAppContext *ctx = CAppContext::Instance();
    for (int i = 0; i < 4; ++i)
        ctx->GetWindow(i)->Reset();
    ctx->nActiveLiveWnd = 0;
    m_panel = std::make_unique<CChannelContralWidget>();
}

// True only when each of the four buttons matches `enabled`; the volume slider is checked on its
// own because its enabled state follows the sound flag, not the video.
bool TestChannelContralWidget::AllEnabled(bool enabled) const
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_panel->m_btnRecord, m_panel->m_btnScreenshot,
                                                       m_panel->m_btnListenning, m_panel->m_btnStop})
        if (w->isEnabled() != enabled)
            return false;
    return true;
}

void TestChannelContralWidget::stateFromTheRecord_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("sound");
    QTest::newRow("quiet, not recording") << false << false;
    QTest::newRow("recording") << true << false;
    QTest::newRow("sound on") << false << true;
    QTest::newRow("both") << true << true;
}

void TestChannelContralWidget::stateFromTheRecord()
{
    QFETCH(bool, recording);
    QFETCH(bool, sound);
    // Made while the active window has no video: all off.
    QVERIFY(AllEnabled(false));
    QVERIFY(!m_panel->m_SlidermVolume->isEnabled());
    Live(2, recording, sound);
    // Switching to window 2 must both change the served window and re-read that record. For
    // example, the row "recording" gives all buttons enabled, record checked, listen unchecked and
    // the slider disabled.
    m_panel->SetActiveWnd(2);
    QCOMPARE(m_panel->Window(), 2);
    QVERIFY(AllEnabled(true));
    QCOMPARE(m_panel->m_btnRecord->isChecked(), recording);
    QCOMPARE(m_panel->m_btnListenning->isChecked(), sound);
    QCOMPARE(m_panel->m_SlidermVolume->isEnabled(), sound);
}

void TestChannelContralWidget::windowWithoutVideoKeepsTheServedOne()
{
    Live(1, true, true);
    m_panel->SetActiveWnd(1);
    QVERIFY(m_panel->m_btnRecord->isChecked());
    // Window 3 was reset by init, and -1 and 64 are indexes outside the windows reset here; each
    // must leave Window() at 1 while every control shows off and unchecked.
    for (int window : {3, -1, 64}) {
        m_panel->SetActiveWnd(window);
        QCOMPARE(m_panel->Window(), 1);
        QVERIFY(AllEnabled(false));
        QVERIFY(!m_panel->m_SlidermVolume->isEnabled());
        QVERIFY(!m_panel->m_btnRecord->isChecked());
        QVERIFY(!m_panel->m_btnListenning->isChecked());
    }
}

void TestChannelContralWidget::controlsAskForTheServedWindow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("button");
    // Pairs each button's object name with the button id its click must carry.
    QTest::newRow("stop") << "m_btnStop" << int(BTN_CLOSE);
    QTest::newRow("record") << "m_btnRecord" << int(BTN_RECORD);
    QTest::newRow("snapshot") << "m_btnScreenshot" << int(BTN_SNAPSHOT);
    QTest::newRow("listen") << "m_btnListenning" << int(BTN_SOUND);
}

void TestChannelContralWidget::controlsAskForTheServedWindow()
{
    QFETCH(QString, control);
    QFETCH(int, button);
    Live(3, false, false);
    m_panel->SetActiveWnd(3);
    QSignalSpy asked(m_panel.get(), &CChannelContralWidget::sig_videowndmessage);
    // Looked up by objectName, so a renamed member breaks this lookup before any signal is
    // checked.
    auto *widget = m_panel->findChild<QToolButton *>(control);
    QVERIFY(widget);
    widget->click();
    QCOMPARE(asked.count(), 1);
    // Argument 0 is the served window index (3 here), argument 1 the button type.
    QCOMPARE(asked.at(0).at(0).toInt(), 3);
    QCOMPARE(int(asked.at(0).at(1).value<Btn_type_EX>()), button);
}

void TestChannelContralWidget::volume()
{
    Live(0, false, true);
    m_panel->SetActiveWnd(0);
    QSignalSpy voice(m_panel.get(), &CChannelContralWidget::sig_setVoice);
    // Set from outside: shown, nothing asked.
    m_panel->slot_SetPose(4);
    QCOMPARE(m_panel->m_SlidermVolume->value(), 4);
    QCOMPARE(m_panel->m_lbVolumeValue->text(), QStringLiteral("4"));
    QCOMPARE(voice.count(), 0);
    // Moved by the operator: the served window's volume.
    m_panel->m_SlidermVolume->setSliderDown(true);
    m_panel->m_SlidermVolume->setSliderPosition(7);
    m_panel->m_SlidermVolume->setSliderDown(false);
    QCOMPARE(voice.count(), 1);
    QCOMPARE(voice.at(0), (QList<QVariant>{0, 7}));
    QCOMPARE(m_panel->m_lbVolumeValue->text(), QStringLiteral("7"));
}

QTEST_MAIN(TestChannelContralWidget)
#include "tst_channelcontralwidget.moc"
