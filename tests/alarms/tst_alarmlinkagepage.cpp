// The alarm-linkage rules page, wired to a source list as the business page
// wires them: a new source, adding linked channels from the device tree,
// panes, stay times, row edits, decoders, recording times, save, cancel and
// a save after the list was rebuilt.

#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmSourceList.h"
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "support/AlarmLinkFixture.h"
#include "uikit/Buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace linktest;

namespace {

struct Section
{
    Section()
    {
        QDir(ctxDir.path()).mkpath(QStringLiteral("bin"));
        ctx = std::make_unique<CAppContext>(ctxDir.path() + QStringLiteral("/bin"));
        ALARM_LINKAGE_SERVICES s;
        s.context = ctx.get();
        page = std::make_unique<CAlarmLinkagePage>(nullptr, s);
        page->hide();
        QObject::connect(&list, &CAlarmSourceList::sig_ShowCurrentAlarmLinkInfo, page.get(),
                         &CAlarmLinkagePage::slot_ShowCurrentAlarmLinkInfo);
        QObject::connect(&list, &CAlarmSourceList::sig_ShowAlarmPage, page.get(), &CAlarmLinkagePage::slot_ShowAlarmPage);
        QObject::connect(page.get(), &CAlarmLinkagePage::sig_saveAlarmSource, &list,
                         &CAlarmSourceList::slot_saveAlarmSource);
    }
    // Stores `config` in the data center, refreshes and selects the first item.
    void ShowStored(const CAlarmLinkConfig &config)
    {
        Rules::Replace(&config);
        list.slot_refreshAllAlarmList();
        list.SetCurrentIndex(0);
    }
    // A new source added through the list.
    void AddNew(int device, int channelItem)
    {
        list.slot_refreshAllAlarmList();
        list.SetAddDialogRunner([device, channelItem](CAddAlarmSourceDlg &dialog) {
            dialog.DeviceList()->setCurrentIndex(dialog.DeviceList()->findData(device));
            dialog.ChannelList()->setCurrentIndex(channelItem);
            dialog.slot_onOk();
            return dialog.result();
        });
        list.newItem();
    }
    void Link(int type, int id, int index = 0) { page->slot_DbClickDeviceTree(TreeIndex(Node(type, id, index))); }
    QString Cell(int row, int column) const
    {
        const QTableWidgetItem *item = page->Table()->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList Panes() const
    {
        QStringList out;
        for (int r = 0; r < page->Table()->rowCount(); ++r)
            out << Cell(r, 2);
        return out;
    }

    Rules rules;
    QTemporaryDir ctxDir;
    std::unique_ptr<CAppContext> ctx;
    CAlarmSourceList list;
    std::unique_ptr<CAlarmLinkagePage> page;
};

} // namespace

class TestAlarmLinkagePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newSourceShowsAnEmptyRule();
    void panesAreTakenLowestFirst();
    void deviceNodesAndStayTimes_data();
    void deviceNodesAndStayTimes();
    void rowEdits();
    void rowStayTimeIsCheckedOnSave_data();
    void rowStayTimeIsCheckedOnSave();
    void refusedStayTimeOfAnotherTypeComesUpOnSave();
    void saveKeepsTheShownTypesSwitches();
    void decoderLinks();
    void recordingTimes_data();
    void recordingTimes();
    void saveAndCancel();
    void goneDeviceKeepsItsPolicy();
    void saveWhileTheBackupRunsAsks();
    void saveAfterTheListWasRebuiltWritesNothing();
    void actionButtonsShowWhetherTheyAreOn();
    void saveBarHoldsItsButtons();
    void columnsFitTheirHeaders();
};

void TestAlarmLinkagePage::initTestCase()
{
    StoreDevices();
    CDataCenter::GetInstance()->m_tvWallDecoderIds = {kWallB, kWallA, 99};
}

void TestAlarmLinkagePage::newSourceShowsAnEmptyRule()
{
    Section s;
    s.AddNew(kRecorder, 1);
    QVERIFY(s.page->isVisibleTo(nullptr) || !s.page->isHidden());
    QComboBox *types = s.page->AlarmTypeList();
    QCOMPARE(types->count(), 3);
    QCOMPARE(types->currentIndex(), 0);
    QCOMPARE(types->itemData(0).toInt(), 1);
    QCOMPARE(types->itemData(2).toInt(), 3);
    QCOMPARE(s.page->Table()->rowCount(), 0);
    QVERIFY(!s.page->EmapButton()->isChecked() && !s.page->CaptureButton()->isChecked()
            && !s.page->SoundButton()->isChecked() && !s.page->RecordCheck()->isChecked());
    QCOMPARE(s.page->TimeAfterList()->currentText(), QStringLiteral("20"));
    // No decoder chosen: its channel list offers "no link" only.
    QCOMPARE(s.page->DecoderList()->currentIndex(), 0);
    QCOMPARE(s.page->DecoderChannelList()->count(), 1);
    QCOMPARE(s.page->DecoderChannelList()->currentText(), CatalogueText("Alarm.NoLink"));
    QVERIFY(!s.page->RecordGroup()->isHidden());
    types->setCurrentIndex(1);
    QVERIFY(s.page->RecordGroup()->isHidden());

    // An alarm input source offers the one input type; decoders on the wall
    // that the data center holds, in id order.
    s.AddNew(kGate, 4);
    QCOMPARE(types->count(), 1);
    QCOMPARE(types->itemData(0).toInt(), 0);
    QComboBox *decoders = s.page->DecoderList();
    QCOMPARE(decoders->count(), 3);
    QCOMPARE(decoders->itemText(1), QStringLiteral("a:b"));
    QCOMPARE(decoders->itemText(2), QStringLiteral("Wall"));
}

void TestAlarmLinkagePage::panesAreTakenLowestFirst()
{
    Section s;
    s.AddNew(kGate, 0);
    for (int channel = 0; channel < 3; ++channel)
        s.Link(TREE_NODE_CHANNEL, kRecorder, channel);
    QCOMPARE(s.Panes(), (QStringList{"1", "2", "3"}));
    // Delete the row on pane 2 (index 1): the next channel takes pane index 1.
    qobject_cast<QPushButton *>(s.page->Table()->cellWidget(1, 6))->click();
    QCOMPARE(s.Panes(), (QStringList{"1", "3"}));
    s.Link(TREE_NODE_CHANNEL, kRecorder, 3);
    QCOMPARE(s.Panes(), (QStringList{"1", "3", "2"}));
    s.Link(TREE_NODE_CHANNEL, kRecorder, 3);
    QCOMPARE(s.rules.prompts, QStringList{"Tip.This policy is exist!"});
    for (int channel = 4; channel < 10; ++channel)
        s.Link(TREE_NODE_CHANNEL, kRecorder, channel);
    QCOMPARE(s.page->Table()->rowCount(), 9);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 10);
    QCOMPARE(s.page->Table()->rowCount(), 9);
    QCOMPARE(s.rules.prompts.last(), QStringLiteral("Tip.All windows are exist!"));
}

void TestAlarmLinkagePage::deviceNodesAndStayTimes_data()
{
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("stay");
    QTest::addColumn<QString>("prompt");   // empty: none
    QTest::addColumn<QString>("row");      // "device channel stay", empty: no row
    QTest::newRow("camera node links channel 0") << int(TREE_NODE_DEVICE) << kCamera << "20" << "" << "Lobby 1 20";
    QTest::newRow("recorder node links nothing") << int(TREE_NODE_DEVICE) << kRecorder << "20" << "" << "";
    QTest::newRow("group node links nothing") << int(TREE_NODE_GROUP) << 0 << "20" << "" << "";
    QTest::newRow("stay 10") << int(TREE_NODE_CHANNEL) << kRecorder << "10" << "" << "Yard 1 10";
    QTest::newRow("stay 43200") << int(TREE_NODE_CHANNEL) << kRecorder << "43200" << "" << "Yard 1 43200";
    QTest::newRow("stay 9") << int(TREE_NODE_CHANNEL) << kRecorder << "9"
                            << "Tip.The stay time should be between 10 seconds and 12 hours!" << "";
    QTest::newRow("stay 43201") << int(TREE_NODE_CHANNEL) << kRecorder << "43201"
                                << "Tip.The stay time should be between 10 seconds and 12 hours!" << "";
    QTest::newRow("stay not a number") << int(TREE_NODE_CHANNEL) << kRecorder << "ten"
                                       << "Tip.The stay time should be between 10 seconds and 12 hours!" << "";
    QTest::newRow("stay empty") << int(TREE_NODE_CHANNEL) << kRecorder << "" << "Tip.Stay time can't be empty!" << "";
}

void TestAlarmLinkagePage::deviceNodesAndStayTimes()
{
    QFETCH(int, nodeType);
    QFETCH(int, device);
    QFETCH(QString, stay);
    QFETCH(QString, prompt);
    QFETCH(QString, row);
    Section s;
    // Before any source is shown the page asks for one.
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    QCOMPARE(s.rules.prompts, QStringList{"Tip.Please first set the alarm source!"});
    s.rules.prompts.clear();

    s.AddNew(kGate, 0);
    s.page->StayTimeEdit()->setText(stay);
    s.Link(nodeType, device, 0);
    QCOMPARE(s.rules.prompts, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    if (row.isEmpty()) {
        QCOMPARE(s.page->Table()->rowCount(), 0);
    } else {
        QCOMPARE(s.page->Table()->rowCount(), 1);
        QCOMPARE(QStringList({s.Cell(0, 0), s.Cell(0, 1), s.Cell(0, 3)}).join(QLatin1Char(' ')), row);
        QCOMPARE(s.Cell(0, 4), QStringLiteral("Alarm.NoLink"));
        QCOMPARE(s.Cell(0, 5), QStringLiteral("Alarm.NoLink"));
    }
}

void TestAlarmLinkagePage::rowEdits()
{
    Section s;
    s.AddNew(kGate, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 1);
    // Row edits need a selected row.
    s.page->slot_stayTimeChanged(QStringLiteral("5"));
    QCOMPARE(s.Cell(0, 3), QStringLiteral("20"));

    s.page->slot_CellClicked(0, 3);
    s.page->slot_stayTimeChanged(QStringLiteral("30"));
    QCOMPARE(s.Cell(0, 3), QStringLiteral("30"));
    // "Alarm.AutoWnd" changes nothing; pane 2 is taken by the other row.
    s.page->WindowList()->setCurrentIndex(0);
    s.page->slot_wndnoChanged(0);
    QCOMPARE(s.Cell(0, 2), QStringLiteral("1"));
    s.page->slot_wndnoChanged(2);
    QCOMPARE(s.rules.prompts, QStringList{"Tip.Current window exits!"});
    QCOMPARE(s.Cell(0, 2), QStringLiteral("1"));
    s.page->slot_wndnoChanged(5);
    QCOMPARE(s.Cell(0, 2), QStringLiteral("5"));
    s.page->PresetList()->setCurrentIndex(255);
    s.page->slot_presetChanged(255);
    QCOMPARE(s.Cell(0, 4), QStringLiteral("255"));
    QCOMPARE(s.page->PresetList()->count(), 256);   // "Alarm.NoLink" and 1-255

    // Selecting the row shows its values in the controls.
    s.page->slot_CellClicked(1, 0);
    s.page->slot_CellClicked(0, 0);
    QCOMPARE(s.page->WindowList()->currentIndex(), 5);
    QCOMPARE(s.page->StayTimeEdit()->text(), QStringLiteral("30"));
    QCOMPARE(s.page->PresetList()->currentText(), QStringLiteral("255"));

    // Save publishes what the rows say.
    s.page->slot_btnSave();
    std::unique_ptr<CAlarmTypeLinkage> rule(Rules::Published(kGate, 0, SOURCE_VIDEO_CHANNEL, 1));
    QVERIFY(rule);
    ALARM_LINK_POLICY p;
    QCOMPARE(rule->FindPolicy(kRecorder, 0, &p), 0);
    QCOMPARE(p.stayTime, 30);
    QCOMPARE(int(p.window), 4);
    QCOMPARE(int(p.Prepoint), 255);
    QCOMPARE(int(p.DecoderChanner), -1);
}

namespace {

// Types a text into the stay-time field as an operator does: what it held
// is selected and replaced.
void TypeStayTime(CAlarmLinkagePage *page, const QString &text)
{
    QLineEdit *edit = page->StayTimeEdit();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The stay time of a linked channel in the rule as alarmlink.xml holds it;
// -1 when the file or the policy is not there.
int WrittenStayTime(const Rules &rules, int type, int device, int channel)
{
    CAlarmLinkConfig written;
    if (written.LoadFromFile(rules.File().toUtf8().constData()) != 0)
        return -1;
    CAlarmLinkSource *source = written.FindSource(kGate, 0, SOURCE_VIDEO_CHANNEL);
    CAlarmTypeLinkage *rule = source ? source->FindTypeLinkage(static_cast<short>(type)) : nullptr;
    ALARM_LINK_POLICY p;
    return rule && rule->FindPolicy(device, channel, &p) == 0 ? p.stayTime : -1;
}

} // namespace

// A selected row's stay time, typed into the field, is checked when the rule
// is saved with the same message as when a channel is added; a refused text
// stays in the row and the field, and alarmlink.xml keeps what last passed.
void TestAlarmLinkagePage::rowStayTimeIsCheckedOnSave_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("prompt");   // empty: saved
    const QString range = QStringLiteral("Tip.The stay time should be between 10 seconds and 12 hours!");
    QTest::newRow("5") << "5" << range;
    QTest::newRow("9") << "9" << range;
    QTest::newRow("10") << "10" << "";
    QTest::newRow("43200") << "43200" << "";
    QTest::newRow("43201") << "43201" << range;
    QTest::newRow("99999999") << "99999999" << range;
    QTest::newRow("-30") << "-30" << range;
    QTest::newRow("not a number") << "ten" << range;
    QTest::newRow("empty") << "" << "Tip.Stay time can't be empty!";
}

void TestAlarmLinkagePage::rowStayTimeIsCheckedOnSave()
{
    QFETCH(QString, typed);
    QFETCH(QString, prompt);
    Section s;
    s.AddNew(kGate, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 1);
    s.page->slot_btnSave();
    QVERIFY(s.rules.prompts.isEmpty());
    QCOMPARE(WrittenStayTime(s.rules, 1, kRecorder, 0), 20);

    s.page->slot_CellClicked(0, 3);
    TypeStayTime(s.page.get(), typed);
    QCOMPARE(s.Cell(0, 3), typed);
    s.page->SaveButton()->click();
    if (prompt.isEmpty()) {
        QVERIFY(s.rules.prompts.isEmpty());
        QCOMPARE(WrittenStayTime(s.rules, 1, kRecorder, 0), typed.toInt());
        return;
    }
    QCOMPARE(s.rules.prompts, QStringList{prompt});
    QCOMPARE(WrittenStayTime(s.rules, 1, kRecorder, 0), 20);
    QVERIFY(!s.rules.FileBytes().contains(QByteArray("stayTime=\"") + typed.toUtf8() + '"'));
    // The row keeps the text, also after another row was selected; the
    // refused row is the one selected again.
    s.page->slot_CellClicked(1, 3);
    QCOMPARE(s.page->StayTimeEdit()->text(), QStringLiteral("20"));
    s.page->SaveButton()->click();
    QCOMPARE(s.page->CurrentRow(), 0);
    QCOMPARE(s.page->StayTimeEdit()->text(), typed);
    QCOMPARE(s.Cell(0, 3), typed);
    QCOMPARE(s.rules.prompts, QStringList({prompt, prompt}));
    // Once it passes it is saved.
    TypeStayTime(s.page.get(), QStringLiteral("45"));
    s.rules.prompts.clear();
    s.page->SaveButton()->click();
    QVERIFY(s.rules.prompts.isEmpty());
    QCOMPARE(WrittenStayTime(s.rules, 1, kRecorder, 0), 45);
    QCOMPARE(WrittenStayTime(s.rules, 1, kRecorder, 1), 20);
}

// Save publishes every alarm type of the source: a refused stay time of a
// type not shown brings that type and its row up, and nothing is written.
void TestAlarmLinkagePage::refusedStayTimeOfAnotherTypeComesUpOnSave()
{
    Section s;
    s.AddNew(kGate, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.page->slot_CellClicked(0, 3);
    TypeStayTime(s.page.get(), QStringLiteral("5"));
    // Another type: the field's text is the new channel's stay time.
    s.page->AlarmTypeList()->setCurrentIndex(2);
    TypeStayTime(s.page.get(), QStringLiteral("20"));
    s.Link(TREE_NODE_CHANNEL, kRecorder, 5);
    QCOMPARE(s.Cell(0, 3), QStringLiteral("20"));
    s.page->SaveButton()->click();
    QCOMPARE(s.rules.prompts, QStringList{"Tip.The stay time should be between 10 seconds and 12 hours!"});
    QVERIFY(!QFile::exists(s.rules.File()));
    QCOMPARE(s.page->AlarmTypeList()->currentIndex(), 0);
    QCOMPARE(s.page->CurrentRow(), 0);
    QCOMPARE(s.Cell(0, 3), QStringLiteral("5"));
    QCOMPARE(s.page->StayTimeEdit()->text(), QStringLiteral("5"));

    s.rules.prompts.clear();
    TypeStayTime(s.page.get(), QStringLiteral("15"));
    s.page->SaveButton()->click();
    QVERIFY(s.rules.prompts.isEmpty());
    QCOMPARE(WrittenStayTime(s.rules, 1, kRecorder, 0), 15);
    QCOMPARE(WrittenStayTime(s.rules, 3, kRecorder, 5), 20);
}

// A Save that looks at the other alarm types' rows never loses what the
// operator set on the shown type: a refused text whose row went with its
// device is dropped without a switch, and a refusal that brings up another
// type keeps the shown type's switches in the edited rule.
void TestAlarmLinkagePage::saveKeepsTheShownTypesSwitches()
{
    constexpr int kShed = 20;
    treetest::DeviceSpec shed;
    shed.id = kShed;
    shed.name = "Shed";
    shed.type = DEVICE_TYPE_DVR;
    shed.channels = 2;
    shed.address = "10.0.0.20";
    QVERIFY(treetest::AddDevice(shed));
    // The device tree is built anew with the shed, and again without it
    // once the page has gone.
    CMyDeviceListModel::DestroyInstance();
    const auto rebuildTree = qScopeGuard([] { CMyDeviceListModel::DestroyInstance(); });

    Section s;
    s.AddNew(kGate, 0);
    QComboBox *types = s.page->AlarmTypeList();
    types->setCurrentIndex(2);
    TypeStayTime(s.page.get(), QStringLiteral("20"));
    s.Link(TREE_NODE_CHANNEL, kRecorder, 3);
    s.Link(TREE_NODE_CHANNEL, kShed, 0);
    QCOMPARE(s.page->Table()->rowCount(), 2);
    s.page->slot_CellClicked(0, 3);
    TypeStayTime(s.page.get(), QStringLiteral("7"));
    s.page->slot_CellClicked(1, 3);
    TypeStayTime(s.page.get(), QStringLiteral("5"));
    types->setCurrentIndex(0);
    TypeStayTime(s.page.get(), QStringLiteral("20"));
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.page->EmapButton()->click();
    s.page->SoundButton()->click();

    // The refused row of the recorder comes up; the shown type's switches
    // are still there when the operator goes back to it.
    s.page->SaveButton()->click();
    QCOMPARE(s.rules.prompts, QStringList{"Tip.The stay time should be between 10 seconds and 12 hours!"});
    QVERIFY(!QFile::exists(s.rules.File()));
    QCOMPARE(types->currentIndex(), 2);
    QCOMPARE(s.page->CurrentRow(), 0);
    QCOMPARE(s.page->StayTimeEdit()->text(), QStringLiteral("7"));
    TypeStayTime(s.page.get(), QStringLiteral("30"));
    types->setCurrentIndex(0);
    QVERIFY(s.page->EmapButton()->isChecked() && s.page->SoundButton()->isChecked());

    // The shed goes: its refused text has no row any more. Save neither
    // switches away nor stores the switches as they were loaded.
    CDataCenter::GetInstance()->RemoveDevice(kShed);
    s.page->CaptureButton()->click();
    s.rules.prompts.clear();
    s.page->SaveButton()->click();
    QVERIFY(s.rules.prompts.isEmpty());
    QCOMPARE(types->currentIndex(), 0);
    QVERIFY(s.page->EmapButton()->isChecked() && s.page->CaptureButton()->isChecked());
    CAlarmLinkConfig written;
    QCOMPARE(written.LoadFromFile(s.rules.File().toUtf8().constData()), 0);
    CAlarmTypeLinkage *rule = written.FindSource(kGate, 0, SOURCE_VIDEO_CHANNEL)->FindTypeLinkage(1);
    QVERIFY(rule);
    QCOMPARE(int(rule->Emap), 1);
    QCOMPARE(int(rule->Capture), 1);
    QCOMPARE(int(rule->Sound), 1);
    QCOMPARE(WrittenStayTime(s.rules, 3, kRecorder, 3), 30);
    // The gone device's policy keeps the stay time it was added with.
    QCOMPARE(WrittenStayTime(s.rules, 3, kShed, 0), 20);
}

void TestAlarmLinkagePage::decoderLinks()
{
    Section s;
    s.AddNew(kGate, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 1);
    QComboBox *decoders = s.page->DecoderList();
    QComboBox *outputs = s.page->DecoderChannelList();

    // Row 0 on output 2 of "Wall".
    s.page->slot_CellClicked(0, 0);
    decoders->setCurrentIndex(2);
    s.page->slot_decoderActived(2);
    QCOMPARE(outputs->count(), 5);
    outputs->setCurrentIndex(2);
    s.page->slot_decoderChannelChanged(2);
    QCOMPARE(s.Cell(0, 5), QStringLiteral("Wall:2"));
    // Row 1 may not take the same output.
    s.page->slot_CellClicked(1, 0);
    QCOMPARE(decoders->currentIndex(), 0);
    decoders->setCurrentIndex(2);
    s.page->slot_decoderActived(2);
    s.page->slot_decoderChannelChanged(2);
    QCOMPARE(s.rules.prompts, QStringList{"Tip.The decorder channel is used!"});
    QCOMPARE(s.Cell(1, 5), QStringLiteral("Alarm.NoLink"));
    // On "a:b" its row text has two colons: selecting it does not find the
    // decoder again, the lists show no link.
    decoders->setCurrentIndex(1);
    s.page->slot_decoderActived(1);
    s.page->slot_decoderChannelChanged(3);
    QCOMPARE(s.Cell(1, 5), QStringLiteral("a:b:3"));
    s.page->slot_CellClicked(0, 0);
    QCOMPARE(decoders->currentIndex(), 2);
    QCOMPARE(outputs->currentIndex(), 2);
    s.page->slot_CellClicked(1, 0);
    QCOMPARE(decoders->currentIndex(), 0);
    QCOMPARE(outputs->currentIndex(), 0);
    // Activating a decoder clears the row's link.
    decoders->setCurrentIndex(2);
    s.page->slot_decoderActived(2);
    QCOMPARE(s.Cell(1, 5), QStringLiteral("Alarm.NoLink"));
}

void TestAlarmLinkagePage::recordingTimes_data()
{
    QTest::addColumn<int>("storedAfter");     // 0: a new rule
    QTest::addColumn<bool>("record");
    QTest::addColumn<int>("chosen");          // index of the post-alarm item; -1 keep
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("recording on, 80 s") << 0 << true << 3 << "" << 0 << 80;
    QTest::newRow("recording off keeps the times") << 0 << false << 5 << "" << 10 << 60;
    QTest::newRow("stored 10 s: no item, refused")
        << 10 << true << -1 << "Tip.Please select the true alarm link record save time!" << -1 << -1;
    QTest::newRow("stored 10 s, off: kept") << 10 << false << -1 << "" << 10 << 10;
}

void TestAlarmLinkagePage::recordingTimes()
{
    QFETCH(int, storedAfter);
    QFETCH(bool, record);
    QFETCH(int, chosen);
    QFETCH(QString, prompt);
    QFETCH(int, before);
    QFETCH(int, after);
    Section s;
    if (storedAfter) {
        CAlarmLinkConfig stored;
        CAlarmTypeLinkage *rule = stored.AddSource(kGate, 0, SOURCE_VIDEO_CHANNEL)->AddTypeLinkage(1);
        rule->TimeAfter = short(storedAfter);
        ALARM_LINK_POLICY p;
        p.DevID = kRecorder;
        p.stayTime = 20;
        rule->AddPolicy(p);
        s.ShowStored(stored);
        QCOMPARE(s.page->TimeAfterList()->currentIndex(), -1);
    } else {
        s.AddNew(kGate, 0);
        s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    }
    s.page->RecordCheck()->setChecked(record);
    s.page->EmapButton()->setChecked(true);
    if (chosen >= 0)
        s.page->TimeAfterList()->setCurrentIndex(chosen);
    QSignalSpy saved(s.page.get(), &CAlarmLinkagePage::sig_saveAlarmSource);
    s.page->slot_btnSave();
    QCOMPARE(s.rules.prompts, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    QCOMPARE(saved.count(), prompt.isEmpty() ? 1 : 0);
    std::unique_ptr<CAlarmTypeLinkage> rule(Rules::Published(kGate, 0, SOURCE_VIDEO_CHANNEL, 1));
    if (before < 0) {
        QVERIFY(!rule || rule->Emap == 0);
        return;
    }
    QVERIFY(rule);
    QCOMPARE(int(rule->AlarmRecord), record ? 1 : 0);
    QCOMPARE(int(rule->Emap), 1);
    QCOMPARE(int(rule->TimeBefore), before);
    QCOMPARE(int(rule->TimeAfter), after);
}

void TestAlarmLinkagePage::saveAndCancel()
{
    Section s;
    s.AddNew(kGate, 0);
    // Nothing to save yet.
    s.page->slot_btnSave();
    QCOMPARE(s.rules.prompts, QStringList{"Tip.Please add at least one linkage object!"});
    s.rules.prompts.clear();

    // Two types edited, one save: both are published and written.
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.page->AlarmTypeList()->setCurrentIndex(2);
    QCOMPARE(s.page->Table()->rowCount(), 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 5);
    s.page->SoundButton()->setChecked(true);
    s.page->slot_btnSave();
    std::unique_ptr<CAlarmTypeLinkage> motion(Rules::Published(kGate, 0, SOURCE_VIDEO_CHANNEL, 1));
    std::unique_ptr<CAlarmTypeLinkage> loss(Rules::Published(kGate, 0, SOURCE_VIDEO_CHANNEL, 3));
    QVERIFY(motion && motion->HasPolicy(kRecorder, 0));
    QVERIFY(loss && loss->HasPolicy(kRecorder, 5));
    QCOMPARE(int(loss->Sound), 1);
    CAlarmLinkConfig written;
    QCOMPARE(written.LoadFromFile(s.rules.File().toUtf8().constData()), 0);
    QVERIFY(written.FindSource(kGate, 0, SOURCE_VIDEO_CHANNEL)->FindTypeLinkage(3)->HasPolicy(kRecorder, 5));

    // Cancel after further edits brings the saved rule back.
    s.Link(TREE_NODE_CHANNEL, kRecorder, 6);
    qobject_cast<QPushButton *>(s.page->Table()->cellWidget(0, 6))->click();
    QCOMPARE(s.page->Table()->rowCount(), 1);
    s.page->slot_btnCancel();
    QCOMPARE(s.page->AlarmTypeList()->currentIndex(), 2);
    QCOMPARE(s.page->Table()->rowCount(), 1);
    QCOMPARE(s.Cell(0, 1), QStringLiteral("6"));
    QVERIFY(s.page->SoundButton()->isChecked());
    QVERIFY(s.rules.prompts.isEmpty());
}

void TestAlarmLinkagePage::goneDeviceKeepsItsPolicy()
{
    Section s;
    CAlarmLinkConfig stored;
    CAlarmTypeLinkage *rule = stored.AddSource(kGate, 0, SOURCE_VIDEO_CHANNEL)->AddTypeLinkage(1);
    ALARM_LINK_POLICY gone;
    gone.DevID = 99;
    gone.stayTime = 30;
    rule->AddPolicy(gone);
    ALARM_LINK_POLICY kept;
    kept.DevID = kRecorder;
    kept.Channel = 2;
    kept.window = 1;
    kept.stayTime = 30;
    kept.Prepoint = 300;   // above 255: no preset
    rule->AddPolicy(kept);
    s.ShowStored(stored);
    QCOMPARE(s.page->Table()->rowCount(), 1);
    QCOMPARE(s.Cell(0, 0), QStringLiteral("Yard"));
    QCOMPARE(s.Cell(0, 4), QStringLiteral("Alarm.NoLink"));
    s.page->slot_btnSave();
    std::unique_ptr<CAlarmTypeLinkage> published(Rules::Published(kGate, 0, SOURCE_VIDEO_CHANNEL, 1));
    QVERIFY(published->HasPolicy(99, 0));
    QVERIFY(published->HasPolicy(kRecorder, 2));
}

void TestAlarmLinkagePage::saveWhileTheBackupRunsAsks()
{
    Section s;
    s.AddNew(kGate, 0);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    s.ctx->nBackupState = 2;
    QSignalSpy restart(s.page.get(), &CAlarmLinkagePage::sig_sendBackProgressInfo);
    s.rules.answer = 0;
    s.page->slot_btnSave();
    QCOMPARE(restart.count(), 0);
    s.rules.answer = 1;
    s.page->slot_btnSave();
    QCOMPARE(restart.count(), 1);
    QCOMPARE(restart.at(0).at(0).toInt(), 4);
    QCOMPARE(s.rules.prompts.size(), 2);
    QVERIFY(s.rules.prompts.at(0).startsWith(QLatin1String("Tip.The alarmlink record configure is changed")));
}

void TestAlarmLinkagePage::saveAfterTheListWasRebuiltWritesNothing()
{
    Section s;
    CAlarmLinkConfig stored;
    stored.AddSource(kGate, 0, SOURCE_VIDEO_CHANNEL);
    s.ShowStored(stored);
    s.Link(TREE_NODE_CHANNEL, kRecorder, 0);
    // The section is shown again: the list rebuilds its sources.
    s.list.slot_refreshAllAlarmList();
    QVERIFY(s.page->isHidden());
    QVERIFY(!s.page->EditSource());
    s.page->slot_btnSave();
    s.page->slot_btnCancel();
    s.Link(TREE_NODE_CHANNEL, kRecorder, 1);
    QVERIFY(!QFile::exists(s.rules.File()));
    std::unique_ptr<CAlarmTypeLinkage> rule(Rules::Published(kGate, 0, SOURCE_VIDEO_CHANNEL, 1));
    QVERIFY(!rule);
    QCOMPARE(s.rules.prompts, QStringList{"Tip.Please first set the alarm source!"});
}

namespace {

// An application context over the shipped skin (runtime/Resources).
struct ShippedSkin
{
    ShippedSkin()
    {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QFile::link(QStringLiteral(OVX_SOURCE_DIR "/runtime/Resources"), dir.path() + QStringLiteral("/Resources"));
        ctx = std::make_unique<CAppContext>(dir.path() + QStringLiteral("/bin"));
        services.context = ctx.get();
    }
    QTemporaryDir dir;
    std::unique_ptr<CAppContext> ctx;
    ALARM_LINKAGE_SERVICES services;
};

} // namespace

// The notice actions are on/off buttons: with the shipped skin an action that
// is on must look different from one that is off.
void TestAlarmLinkagePage::actionButtonsShowWhetherTheyAreOn()
{
    ShippedSkin skin;
    CAlarmLinkagePage page(nullptr, skin.services);
    for (CPictureButton *button : {page.EmapButton(), page.CaptureButton(), page.SoundButton()}) {
        QVERIFY(button->isCheckable());
        button->setChecked(false);
        const QImage off = button->grab().toImage();
        button->setChecked(true);
        const QImage on = button->grab().toImage();
        QVERIFY2(on != off, qPrintable(button->text()));
    }
}

// Save and Cancel lie wholly inside the bar under the rules.
void TestAlarmLinkagePage::saveBarHoldsItsButtons()
{
    ShippedSkin skin;
    CAlarmLinkagePage page(nullptr, skin.services);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget *bar = page.findChild<QWidget *>(QStringLiteral("m_widgetLink"));
    QVERIFY(bar);
    for (const char *name : {"m_btnSave", "m_btnCancel"}) {
        QWidget *button = bar->findChild<QWidget *>(QLatin1String(name));
        QVERIFY(button && button->isVisible());
        QVERIFY2(bar->rect().contains(button->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a bar %6 high")
                                .arg(QLatin1String(name)).arg(button->x()).arg(button->y())
                                .arg(button->width()).arg(button->height()).arg(bar->height())));
    }
}

// Every column is at least as wide as its header text needs.
void TestAlarmLinkagePage::columnsFitTheirHeaders()
{
    // The operator's header texts, from the shipped catalogue.
    CInitLanguage::Instance()->SetPath();
    QVERIFY(CInitLanguage::Instance()->LoadConfig());
    const auto unload = qScopeGuard([] { CInitLanguage::DestroyInstance(); });
    ShippedSkin skin;
    CAlarmLinkagePage page(nullptr, skin.services);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QHeaderView *header = page.Table()->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(page.Table()->horizontalHeaderItem(column)->text()));
}

QTEST_MAIN(TestAlarmLinkagePage)
#include "tst_alarmlinkagepage.moc"
