// The channel-name dialog: pages for 8 and 20 channels, what OK sends (the
// whole record, once), a shorter name leaving nothing of the old one, the
// 32-character limit, Cancel, a failed read and the bounded wait, which
// leaves the dialog answering input.
#include "liveview/ChannelNameWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// A configuration front that answers through the event loop, as the real
// front's queued signal does, or not at all.
class FakeFront : public IChannelNameFront
{
public:
    // The dialog that receives the answers; set after the dialog is constructed, because the
    // dialog needs the front first.
    CChannelNameWidget *dialog = nullptr;
    ZR_CHANNELNAME_CFG names;
    // Result code passed to onGetChannelName; any non-zero value sends a zeroed record instead of
    // `names`.
    int result = 0;
    // False makes GetChannelNames record the read and never reply, which drives the timeout test.
    bool answer = true;
    QList<int> reads;
    QList<QPair<int, ZR_CHANNELNAME_CFG>> writes;

    // Zeroed so entries that SetName never fills have empty names and zero channel numbers.
    FakeFront() { std::memset(&names, 0, sizeof(names)); }

    void GetChannelNames(int deviceId) override
    {
        reads << deviceId;
        if (answer) {
            // A zero-delay timer with the dialog as context delivers the answer only after
            // LoadNames has returned, and drops it if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [this]() {
                ZR_CHANNELNAME_CFG cfg;
                std::memset(&cfg, 0, sizeof(cfg));
                if (result == 0)
                    cfg = names;
                dialog->onGetChannelName(cfg, result);
            });
        }
    }
    void SetChannelNames(int deviceId, const ZR_CHANNELNAME_CFG &cfg) override { writes.append({deviceId, cfg}); }

    void SetName(int entry, const char *name)
    {
        // The 100 + entry pattern lets tests see that channel numbers pass through OK untouched,
        // for example entry 19 goes back as 119.
        names.stChannel[entry].nChannel = 100 + entry;
        // strncpy zero-pads up to CHANNEL_NAME_TEXT_SIZE - 1 bytes and never writes the last byte,
        // so it stays zero from the memset and each name keeps a terminator.
        std::strncpy(names.stChannel[entry].szName, name, CHANNEL_NAME_TEXT_SIZE - 1);
    }
};

QString NameOf(const ZR_CHANNELNAME_CFG &cfg, int entry)
{
    // Reads up to the first zero byte as UTF-8.
    return QString::fromUtf8(cfg.stChannel[entry].szName);
}

} // namespace

class TestChannelNameWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eightChannels();
    void twentyChannelsTwoPages();
    void okOnPageTwoSendsWholeRecordOnce();
    void shorterNameLeavesNothingOfTheOld();
    void thirtyThirdCharacterRefused();
    void cancelSendsNothing();
    void failedReadKeepsOkDisabled();
    void waitIsBounded();

private:
    // Asks for the names of a device and waits for the end of the read;
    // true when it ended as `ok` says.
    bool Load(int device, int channels, bool ok = true);

    std::unique_ptr<FakeFront> m_front;
    std::unique_ptr<CChannelNameWidget> m_dlg;
};

bool TestChannelNameWidget::Load(int device, int channels, bool ok)
{
    // The spy exists before LoadNames so the answer, queued by the front, cannot arrive unseen.
    // The function fails if LoadNames refuses, if no signal comes within 10 s, or if more than one
    // comes.
    QSignalSpy loaded(m_dlg.get(), &CChannelNameWidget::sig_namesLoaded);
    if (!m_dlg->LoadNames(device, channels))
        return false;
    if (!loaded.wait(10000) || loaded.size() != 1)
        return false;
    // The signal's first argument must match `ok`, and the waiting state must have ended along
    // with it.
    return loaded.first().first().toBool() == ok && !m_dlg->IsWaiting();
}

void TestChannelNameWidget::init()
{
    m_front = std::make_unique<FakeFront>();
    m_dlg = std::make_unique<CChannelNameWidget>(nullptr, m_front.get());
    m_front->dialog = m_dlg.get();
    for (int i = 0; i < 32; ++i)
        m_front->SetName(i, QByteArray("Cam ").append(QByteArray::number(i + 1)).constData());
    m_dlg->show();
}

void TestChannelNameWidget::cleanup()
{
    // The dialog is destroyed before the front whose pointer it was given.
    m_dlg.reset();
    m_front.reset();
}

void TestChannelNameWidget::eightChannels()
{
    QVERIFY(Load(7, 8));
    QCOMPARE(m_front->reads, QList<int>{7});
    QVERIFY(m_dlg->m_btnPre->isHidden());
    QVERIFY(m_dlg->m_btnNext->isHidden());
    QVERIFY(m_dlg->m_btnOK->isEnabled());
    // Each page has 16 rows; with 8 channels the rows are still labelled 9 to 16 but their edits
    // are disabled.
    for (int k = 0; k < 16; ++k) {
        QCOMPARE(m_dlg->RowLabel(k)->text(), QString::number(k + 1));
        QCOMPARE(m_dlg->NameEdit(k)->isEnabled(), k < 8);
    }
    QCOMPARE(m_dlg->NameEdit(0)->text(), QStringLiteral("Cam 1"));
    QCOMPARE(m_dlg->NameEdit(7)->text(), QStringLiteral("Cam 8"));
}

void TestChannelNameWidget::twentyChannelsTwoPages()
{
    QVERIFY(Load(7, 20));
    QVERIFY(!m_dlg->m_btnPre->isHidden());
    QVERIFY(!m_dlg->m_btnNext->isHidden());
    QVERIFY(!m_dlg->m_btnPre->isEnabled());
    for (int k = 0; k < 16; ++k)
        QVERIFY(m_dlg->NameEdit(k)->isEnabled());
    m_dlg->NameEdit(1)->setText(QStringLiteral("Front door"));

    QTest::mouseClick(m_dlg->m_btnNext, Qt::LeftButton);
    QVERIFY(!m_dlg->IsFirstPage());
    QVERIFY(m_dlg->m_btnPre->isEnabled());
    QVERIFY(!m_dlg->m_btnNext->isEnabled());
    for (int k = 0; k < 16; ++k) {
        QCOMPARE(m_dlg->RowLabel(k)->text(), QString::number(17 + k));
        // The second page is labelled 17 to 32, and only 20 - 16 = 4 of its rows are editable; row
        // 3 here is entry 19.
        QCOMPARE(m_dlg->NameEdit(k)->isEnabled(), k < 4);
    }
    QCOMPARE(m_dlg->NameEdit(0)->text(), QStringLiteral("Cam 17"));
    m_dlg->NameEdit(3)->setText(QStringLiteral("Yard"));

    QTest::mouseClick(m_dlg->m_btnPre, Qt::LeftButton);
    QVERIFY(m_dlg->IsFirstPage());
    QCOMPARE(m_dlg->RowLabel(0)->text(), QStringLiteral("1"));
    QCOMPARE(m_dlg->NameEdit(1)->text(), QStringLiteral("Front door"));
    m_dlg->NameEdit(0)->setText(QStringLiteral("Gate"));

    // A single write must carry the edits from both pages, not only those of the page being shown.
    QTest::mouseClick(m_dlg->m_btnOK, Qt::LeftButton);
    QCOMPARE(m_front->writes.size(), 1);
    const ZR_CHANNELNAME_CFG &sent = m_front->writes.at(0).second;
    QCOMPARE(m_front->writes.at(0).first, 7);
    QCOMPARE(NameOf(sent, 0), QStringLiteral("Gate"));
    QCOMPARE(NameOf(sent, 1), QStringLiteral("Front door"));
    QCOMPARE(NameOf(sent, 19), QStringLiteral("Yard"));
    QCOMPARE(NameOf(sent, 16), QStringLiteral("Cam 17"));
    QCOMPARE(NameOf(sent, 25), QStringLiteral("Cam 26"));  // beyond the count: as received
    QCOMPARE(sent.stChannel[19].nChannel, 119);           // the first 4 bytes as received
    QVERIFY(m_dlg->isHidden());
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
}

void TestChannelNameWidget::okOnPageTwoSendsWholeRecordOnce()
{
    QVERIFY(Load(9, 20));
    m_dlg->NameEdit(2)->setText(QStringLiteral("Hall"));
    QTest::mouseClick(m_dlg->m_btnNext, Qt::LeftButton);
    m_dlg->NameEdit(1)->setText(QStringLiteral("Roof"));
    QTest::mouseClick(m_dlg->m_btnOK, Qt::LeftButton);
    QCOMPARE(m_front->writes.size(), 1);
    const ZR_CHANNELNAME_CFG &sent = m_front->writes.at(0).second;
    QCOMPARE(NameOf(sent, 2), QStringLiteral("Hall"));
    // Row 1 of the second page is entry 17; the "Hall" edit made on the first page survives the
    // page change and the OK clicked on page two.
    QCOMPARE(NameOf(sent, 17), QStringLiteral("Roof"));
    QCOMPARE(NameOf(sent, 16), QStringLiteral("Cam 17"));
}

void TestChannelNameWidget::shorterNameLeavesNothingOfTheOld()
{
    m_front->SetName(0, "A rather long old name");
    QVERIFY(Load(7, 8));
    m_dlg->NameEdit(0)->setText(QStringLiteral("ab"));
    QTest::mouseClick(m_dlg->m_btnOK, Qt::LeftButton);
    QCOMPARE(m_front->writes.size(), 1);
    const char *name = m_front->writes.at(0).second.stChannel[0].szName;
    QCOMPARE(QByteArray(name), QByteArray("ab"));
    // Index 2 is the terminator after "ab"; every byte from there to the end of the field must be
    // zero, so no tail of the 22-character old name is sent.
    for (int i = 2; i < CHANNEL_NAME_TEXT_SIZE; ++i)
        QCOMPARE(int(name[i]), 0);
}

void TestChannelNameWidget::thirtyThirdCharacterRefused()
{
    QVERIFY(Load(7, 8));
    QLineEdit *edit = m_dlg->NameEdit(0);
    edit->clear();
    // Typing 33 keys must leave 32 characters, so the limit is applied as keys arrive.
    QTest::keyClicks(edit, QString(33, QLatin1Char('x')));
    QCOMPARE(edit->text().size(), 32);
    // 32 characters of three bytes each still fit the field.
    const QString wide(32, QChar(0x20AC));
    // setText is cut to 32 characters as well. The limit counts characters: these 32 make 96 UTF-8
    // bytes, and they are sent unchanged.
    edit->setText(wide + QChar(0x20AC));
    QCOMPARE(edit->text(), wide);
    QTest::mouseClick(m_dlg->m_btnOK, Qt::LeftButton);
    QCOMPARE(NameOf(m_front->writes.at(0).second, 0), wide);
}

void TestChannelNameWidget::cancelSendsNothing()
{
    QVERIFY(Load(7, 8));
    m_dlg->NameEdit(0)->setText(QStringLiteral("Changed"));
    // Edits are discarded, and reloading device 7 shows "Cam 1" again instead of "Changed".
    QTest::mouseClick(m_dlg->m_btnCancel, Qt::LeftButton);
    QVERIFY(m_front->writes.isEmpty());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    // The next opening shows what the device holds again.
    m_dlg->show();
    QVERIFY(Load(7, 8));
    QCOMPARE(m_dlg->NameEdit(0)->text(), QStringLiteral("Cam 1"));
}

void TestChannelNameWidget::failedReadKeepsOkDisabled()
{
    QVERIFY(Load(7, 8));
    // A failed read of device 8 follows a good read of device 7, so the failure must disable OK
    // that the earlier read had enabled.
    m_front->result = -1;
    QVERIFY(Load(8, 8, false));
    QVERIFY(!m_dlg->m_btnOK->isEnabled());
    // Called directly, bypassing the disabled button; the slot itself must also refuse to write
    // after a failed read.
    m_dlg->slot_onOkClick();
    QVERIFY(m_front->writes.isEmpty());
    m_front->result = 0;
    // A later good read enables OK again.
    QVERIFY(Load(8, 8));
    QVERIFY(m_dlg->m_btnOK->isEnabled());
}

void TestChannelNameWidget::waitIsBounded()
{
    auto clock = std::make_shared<CManualClock>();
    // A manual clock is injected so the bound is reached by AdvanceMs, not by real time; assigning
    // the new dialog destroys the one made in init.
    m_dlg = std::make_unique<CChannelNameWidget>(nullptr, m_front.get(), clock);
    m_front->dialog = m_dlg.get();
    m_front->answer = false;
    m_dlg->show();
    QSignalSpy loaded(m_dlg.get(), &CChannelNameWidget::sig_namesLoaded);
    QVERIFY(m_dlg->LoadNames(7, 8));
    // The read waits without holding the dialog: it says so, and input
    // reaches it meanwhile.
    QVERIFY(m_dlg->IsWaiting());
    QVERIFY(!m_dlg->StatusLabel()->isHidden());
    QVERIFY(!m_dlg->LoadNames(7, 8));  // one read at a time
    // The page change is handled while the read is still pending, which shows that input still
    // reaches the dialog.
    QTest::mouseClick(m_dlg->m_btnNext, Qt::LeftButton);
    QVERIFY(!m_dlg->IsFirstPage());
    QCOMPARE(loaded.size(), 0);

    // Just before the bound nothing has ended; at the bound the read has.
    clock->AdvanceMs(kChannelNameWaitMs - 1);
    bool marker = false;  // queued behind the dialog's look at the move
    QMetaObject::invokeMethod(m_dlg.get(), [&marker] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(marker, 5000);
    // One millisecond short of the bound, no end of the read has been signalled.
    QCOMPARE(loaded.size(), 0);
    clock->AdvanceMs(1);
    QVERIFY(loaded.wait(5000));
    // The timeout reports the read as failed, clears the waiting state, keeps OK disabled and
    // leaves a message in the status label.
    QCOMPARE(loaded.first().first().toBool(), false);
    QVERIFY(!m_dlg->IsWaiting());
    QVERIFY(!m_dlg->m_btnOK->isEnabled());
    QVERIFY(!m_dlg->StatusLabel()->text().isEmpty());
    // Reaching the bound does not trigger a second read.
    QCOMPARE(m_front->reads.size(), 1);

    // An answer after the bound changes nothing.
    m_dlg->onGetChannelName(m_front->names, 0);
    QVERIFY(!m_dlg->m_btnOK->isEnabled());
    QCOMPARE(loaded.size(), 1);
}

QTEST_MAIN(TestChannelNameWidget)
#include "tst_channelnamewidget.moc"
