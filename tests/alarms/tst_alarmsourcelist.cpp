// The alarm source list and its add dialog: the channel choices, the
// refusals, key order after a refresh, adding, removing, and what reaches
// the data center and alarmlink.xml.

#include "alarms/AlarmSourceList.h"
#include "support/AlarmLinkFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace linktest;

namespace {

QStringList ItemTexts(CAlarmSourceList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.ItemAt(i)->Text();
    return out;
}

// Adds the source through the list's add button, choosing device and
// channel item in the dialog.
void AddThroughDialog(CAlarmSourceList &list, int device, int channelItem)
{
    list.SetAddDialogRunner([device, channelItem](CAddAlarmSourceDlg &dialog) {
        dialog.DeviceList()->setCurrentIndex(dialog.DeviceList()->findData(device));
        dialog.ChannelList()->setCurrentIndex(channelItem);
        dialog.slot_onOk();
        return dialog.result();
    });
    list.newItem();
}

} // namespace

class TestAlarmSourceList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogOffersChannelsThenInputsAndRefuses();
    void refusalLeavesTheListsWhole();
    void refreshListsByKeyAndDropsGoneDevices();
    void addedSourceIsPublishedAndShownEmpty();
    void removingPicksTheNeighbourAndSaves();
    void failedWriteIsToldAndRulesStay();
};

void TestAlarmSourceList::initTestCase()
{
    StoreDevices();
}

void TestAlarmSourceList::dialogOffersChannelsThenInputsAndRefuses()
{
    Rules rules;
    CAlarmLinkConfig existing;
    existing.AddSource(kGate, 0, SOURCE_VIDEO_CHANNEL);
    Rules::Replace(&existing);

    CAddAlarmSourceDlg dialog;
    QCOMPARE(dialog.DeviceList()->currentIndex(), -1);
    QCOMPARE(dialog.ChannelList()->count(), 0);
    dialog.slot_onOk();
    // The title and the sentence apart: no "Prompt:" glued into the sentence.
    QVERIFY(!dialog.MessageTitleLabel()->isHidden());
    QCOMPARE(dialog.MessageTitleLabel()->text(), QStringLiteral("System.Prompt"));
    QVERIFY(!dialog.MessageLabel()->isHidden());
    QCOMPARE(dialog.MessageLabel()->text(), QStringLiteral("Tip.Please select the device and channel!"));
    QCOMPARE(dialog.result(), 0);

    dialog.DeviceList()->setCurrentIndex(dialog.DeviceList()->findData(kGate));
    QCOMPARE(dialog.ChannelList()->count(), 6);
    QCOMPARE(dialog.ChannelList()->currentIndex(), -1);
    QCOMPARE(dialog.ChannelList()->itemText(4), QStringLiteral("Alarm.Alarm Channel1"));
    QCOMPARE(dialog.ChannelList()->itemData(4).toInt(), int(SOURCE_ALARM_INPUT));

    // A source the data center has keeps the dialog open.
    dialog.ChannelList()->setCurrentIndex(0);
    dialog.slot_onOk();
    QCOMPARE(dialog.MessageLabel()->text(),
             QStringLiteral("Tip.The alarm source is exist,please choose another source!"));
    QCOMPARE(dialog.result(), 0);

    // The fifth item: alarm input 0.
    dialog.ChannelList()->setCurrentIndex(4);
    dialog.slot_onOk();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.m_lDevId, long(kGate));
    QCOMPARE(dialog.m_nChannel, 0);
    QCOMPARE(dialog.m_nChannelType, int(SOURCE_ALARM_INPUT));
}

// The refusal shown in the open dialog takes room of its own: the device
// and channel lists keep their height and the message shows whole.
void TestAlarmSourceList::refusalLeavesTheListsWhole()
{
    CAddAlarmSourceDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int listHeight = dialog.DeviceList()->height();
    dialog.slot_onOk();
    QCoreApplication::processEvents();
    QLabel *message = dialog.MessageLabel();
    QVERIFY(message->isVisible());
    QLabel *title = dialog.MessageTitleLabel();
    QVERIFY(title->isVisible());
    QVERIFY(dialog.rect().contains(QRect(title->mapTo(&dialog, QPoint(0, 0)), title->size())));
    QVERIFY(title->mapTo(&dialog, QPoint(0, 0)).y() + title->height() <= message->mapTo(&dialog, QPoint(0, 0)).y());
    for (QComboBox *list : {dialog.DeviceList(), dialog.ChannelList()})
        QVERIFY2(list->height() >= std::min(listHeight, list->minimumSizeHint().height()),
                 qPrintable(QString::number(list->height())));
    QVERIFY(message->height() >= message->sizeHint().height());
    QVERIFY(message->width() >= message->sizeHint().width());
    QVERIFY(dialog.rect().contains(QRect(message->mapTo(&dialog, QPoint(0, 0)), message->size())));
}

void TestAlarmSourceList::refreshListsByKeyAndDropsGoneDevices()
{
    Rules rules;
    CAlarmLinkConfig stored;
    stored.AddSource(kRecorder, 1, SOURCE_VIDEO_CHANNEL);
    stored.AddSource(kGate, 0, SOURCE_ALARM_INPUT);
    stored.AddSource(77, 0, SOURCE_VIDEO_CHANNEL);   // a device that was deleted
    Rules::Replace(&stored);

    CAlarmSourceList list;
    QSignalSpy hide(&list, &CAlarmSourceList::sig_ShowAlarmPage);
    QSignalSpy shown(&list, &CAlarmSourceList::sig_ShowCurrentAlarmLinkInfo);
    list.slot_refreshAllAlarmList();
    // "10:..." sorts before "2:...": key text order, not number order.
    QCOMPARE(ItemTexts(list), (QStringList{"Gate:Alarm.Alarm Channel1", "Yard:Alarm.Channel2"}));
    QCOMPARE(list.CurrentIndex(), -1);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(hide.count(), 1);   // the rules page lets go of the old sources
    QVERIFY(!list.WorkConfig()->HasSource(77, 0, SOURCE_VIDEO_CHANNEL));

    // A new source stays last until the next refresh.
    AddThroughDialog(list, kRecorder, 0);
    QCOMPARE(ItemTexts(list).last(), QStringLiteral("Yard:Alarm.Channel1"));
    list.slot_refreshAllAlarmList();
    QCOMPARE(ItemTexts(list),
             (QStringList{"Gate:Alarm.Alarm Channel1", "Yard:Alarm.Channel1", "Yard:Alarm.Channel2"}));

    // The deleted device's source leaves the file at the next save.
    list.slot_saveAlarmSource();
    CAlarmLinkConfig written;
    QCOMPARE(written.LoadFromFile(rules.File().toUtf8().constData()), 0);
    QVERIFY(!written.HasSource(77, 0, SOURCE_VIDEO_CHANNEL));
    QVERIFY(written.HasSource(kRecorder, 0, SOURCE_VIDEO_CHANNEL));   // saved without rules
}

void TestAlarmSourceList::addedSourceIsPublishedAndShownEmpty()
{
    Rules rules;
    CAlarmSourceList list;
    list.slot_refreshAllAlarmList();
    QSignalSpy shown(&list, &CAlarmSourceList::sig_ShowCurrentAlarmLinkInfo);
    AddThroughDialog(list, kGate, 4);
    QCOMPARE(ItemTexts(list), QStringList{"Gate:Alarm.Alarm Channel1"});
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toInt(), 0);
    QCOMPARE(shown.at(0).at(1).value<CMyListItem *>(), list.ItemAt(0));
    ALARM_SOURCE_KEY key;
    QVERIFY(SourceKeyOfItem(list.ItemAt(0), &key));
    QCOMPARE(key.deviceId, kGate);
    QCOMPARE(key.channelType, int(SOURCE_ALARM_INPUT));
    // In the data center at once (the alarm thread sees it), in the file
    // only at the next save or removal.
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->LockAlarmLink();
    const bool published = dc->IsAlarmSourceLinked(kGate, 0, SOURCE_ALARM_INPUT);
    dc->UnlockAlarmLink();
    QVERIFY(published);
    QVERIFY(!QFile::exists(rules.File()));

    // A cancelled dialog adds nothing.
    list.SetAddDialogRunner([](CAddAlarmSourceDlg &) { return 0; });
    list.newItem();
    QCOMPARE(list.Count(), 1);
}

void TestAlarmSourceList::removingPicksTheNeighbourAndSaves()
{
    Rules rules;
    CAlarmLinkConfig stored;
    for (int channel = 0; channel < 3; ++channel)
        stored.AddSource(kRecorder, short(channel), SOURCE_VIDEO_CHANNEL);
    Rules::Replace(&stored);
    CAlarmSourceList list;
    list.slot_refreshAllAlarmList();
    list.SetCurrentIndex(2);
    QSignalSpy shown(&list, &CAlarmSourceList::sig_ShowCurrentAlarmLinkInfo);
    QSignalSpy hide(&list, &CAlarmSourceList::sig_ShowAlarmPage);

    // Removing an item that is not current: the one taking its row is shown.
    list.RemoveItemAt(0);
    QCOMPARE(ItemTexts(list), (QStringList{"Yard:Alarm.Channel2", "Yard:Alarm.Channel3"}));
    QCOMPARE(list.CurrentIndex(), 0);
    QCOMPARE(shown.last().at(0).toInt(), 1);
    QCOMPARE(shown.last().at(1).value<CMyListItem *>(), list.ItemAt(0));
    CAlarmLinkConfig written;
    QCOMPARE(written.LoadFromFile(rules.File().toUtf8().constData()), 0);
    QVERIFY(!written.HasSource(kRecorder, 0, SOURCE_VIDEO_CHANNEL));
    QVERIFY(written.HasSource(kRecorder, 2, SOURCE_VIDEO_CHANNEL));

    // The last row: the new last item.
    list.RemoveItemAt(1);
    QCOMPARE(list.CurrentIndex(), 0);
    QCOMPARE(hide.count(), 0);
    // The only item: the rules page is hidden.
    list.RemoveItemAt(0);
    QCOMPARE(list.Count(), 0);
    QCOMPARE(hide.count(), 1);
    QCOMPARE(hide.last().at(0).toBool(), false);
    QCOMPARE(written.LoadFromFile(rules.File().toUtf8().constData()), 0);
    QVERIFY(!written.FirstSource());
    QVERIFY(rules.prompts.isEmpty());
}

void TestAlarmSourceList::failedWriteIsToldAndRulesStay()
{
    // A damaged alarmlink.xml that failed to load is never written over: the
    // save fails, the operator is told, the rules stay in memory.
    Rules rules;
    const QByteArray damaged = "<?xml version=\"1.0\" ?>\n<AlarmLink><Source";
    {
        QFile f(rules.File());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    QVERIFY(CDataCenter::GetInstance()->LoadAlarmLink() != 0);
    CAlarmSourceList list;
    list.slot_refreshAllAlarmList();
    AddThroughDialog(list, kRecorder, 1);
    list.slot_saveAlarmSource();
    QCOMPARE(rules.prompts, QStringList{"Tip.The alarm linkage could not be saved!"});
    QCOMPARE(rules.FileBytes(), damaged);
    CDataCenter *dc = CDataCenter::GetInstance();
    dc->LockAlarmLink();
    const bool kept = dc->IsAlarmSourceLinked(kRecorder, 1, SOURCE_VIDEO_CHANNEL);
    dc->UnlockAlarmLink();
    QVERIFY(kept);
    QCOMPARE(ItemTexts(list), QStringList{"Yard:Alarm.Channel2"});
}

QTEST_MAIN(TestAlarmSourceList)
#include "tst_alarmsourcelist.moc"
