// Names that look like markup, planted in the whole client on a copy of the
// default data in a temporary tree laid out as an installation
// (support/ClientTree.h): the recorder, the wall decoder and the recorders'
// group carry such names in data.xml, the recorder reports such a name for
// its first channel, a user record holds them in its name and phone, and the
// operator saves a tour under such a name. This executable links itself into
// the tree and runs there as a child that calls RunClient with the real
// log-in; it raises the recorder's alarm input 1 through the network SDK
// stand-in, walks the pages (Monitor, Personnel, Device, Playback, Business
// with its storage, tour and TV-wall sections) and prints what each place
// shows ("SHOWN" lines:
// the place, the text format of the label or the kind of place, the shown
// text) and, for each planted name, every place that holds it but does not
// show it whole ("LEAK" lines). The parent reads these back as a table: each
// place shows the name as typed, each label in the plain text format, and no
// place of the client shows a planted name as markup.
#include "accounts/PersonnelManagePage.h"
#include "accounts/UserInfoWidget.h"
#include "alarms/AlarmNoticeBar.h"
#include "alarms/AlarmNoticeWidget.h"
#include "alarms/AlarmVideoDlg.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/TreeItemNode.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/netsdk_sim/NetSdkSimControl.h"
#include "plans/BusManagePage.h"
#include "plans/CtrlTable.h"
#include "plans/MonitorPlanTable.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "plans/StorePlanPage.h"
#include "support/ClientDrive.h"
#include "support/ClientSteps.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/ShownText.h"
#include "tvwall/GridPanelItem.h"
#include "tvwall/TVWall.h"
#include "tvwall/TVWallOption.h"
#include "tvwall/TVWallPage.h"
#include "uikit/ButtonLists.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/ToolBox.h"

#include <QComboBox>
#include <QAbstractItemView>
#include <QFile>
#include <QMap>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace {

const char kChildSwitch[] = "--markup-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
constexpr int kFrontDvr = 3;    // "Front DVR", the stand-in's DVR1
constexpr int kWallDecoder = 5; // "Wall Decoder", on the default TV wall
constexpr int kRecorders = 1;   // the group "Recorders"

// Each planted name and a part of it that stays in any text showing it,
// rendered as markup or not.
struct PLANTED {
    const char *key;
    QString name;
    QString mark;
};

const QString kDevice = QStringLiteral("<b>\"'&Zo\u00eb Kamera");
const QString kDecoder = QStringLiteral("<i>Wand&\"Zo");
const QString kGroup = QStringLiteral("<s>Gruppe&\"Zo");
const QString kChannel = QStringLiteral("<u>Kanal&\"Zo");
const QString kUser = QStringLiteral("<b>Nutzer&\"Zo");
const QString kPhone = QStringLiteral("<img src=\"/etc/hosts\">Tel&\"Zo");
const QString kTour = QStringLiteral("<b>Tour&\"Zo");

QList<PLANTED> Planted()
{
    return {{"device", kDevice, QStringLiteral("Zo\u00eb Kamera")}, {"decoder", kDecoder, QStringLiteral("Wand&")},
            {"group", kGroup, QStringLiteral("Gruppe&")},         {"channel", kChannel, QStringLiteral("Kanal&")},
            {"user", kUser, QStringLiteral("Nutzer&")},           {"phone", kPhone, QStringLiteral("Tel&")},
            {"tour", kTour, QStringLiteral("Tour&")}};
}

using clientchild::Check;
using clientchild::NetExport;

// ---------------------------------------------------------------------------
// The child

QString FormatName(Qt::TextFormat format)
{
    switch (format) {
    case Qt::PlainText:
        return QStringLiteral("plain");
    case Qt::RichText:
        return QStringLiteral("rich");
    default:
        return QStringLiteral("auto");
    }
}

void Report(const QString &place, const QString &kind, const QString &shown)
{
    std::printf("SHOWN %s\t%s\t%s\n", qPrintable(place), qPrintable(kind), shown.toUtf8().toPercentEncoding().constData());
    std::fflush(stdout);
}

void ReportLabel(const QString &place, const QLabel *label)
{
    Check(label != nullptr, QStringLiteral("%1 is there").arg(place));
    if (label)
        Report(place, FormatName(label->textFormat()), showntext::ShownText(label));
}

// An item view's row shows its display text as it stands (the view's
// delegate draws it plain).
void ReportItem(const QString &place, const QModelIndex &index)
{
    Check(index.isValid(), QStringLiteral("%1 is there").arg(place));
    if (index.isValid())
        Report(place, QStringLiteral("item"), index.data(Qt::DisplayRole).toString());
}

// The row of a device tree model (column 0) that holds the node.
QModelIndex FindNode(const QAbstractItemModel *model, int type, int id, int index,
                     const QModelIndex &parent = QModelIndex())
{
    if (!model)
        return QModelIndex();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        Tree_Item_Node node;
        if (TreeNodeFromVariant(row.data(TREE_NODE_ROLE), &node) && node.type == type && node.id == id
            && node.index == index)
            return row;
        const QModelIndex below = FindNode(model, type, id, index, row);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// The first label below `root` whose text holds `mark`.
QLabel *LabelWith(const QWidget *root, const QString &mark)
{
    if (!root)
        return nullptr;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text().contains(mark))
            return label;
    return nullptr;
}

// The first row of an item view below `root` whose display text holds
// `mark` (searched in every column and below every row).
QModelIndex ItemWith(const QWidget *root, const QString &mark)
{
    std::function<QModelIndex(const QAbstractItemModel *, const QModelIndex &)> search =
        [&](const QAbstractItemModel *model, const QModelIndex &parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                for (int c = 0; c < model->columnCount(parent); ++c) {
                    const QModelIndex index = model->index(r, c, parent);
                    if (index.data(Qt::DisplayRole).toString().contains(mark))
                        return index;
                }
                const QModelIndex below = search(model, model->index(r, 0, parent));
                if (below.isValid())
                    return below;
            }
            return QModelIndex();
        };
    if (!root)
        return QModelIndex();
    for (const QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        if (!view->model())
            continue;
        const QModelIndex found = search(view->model(), QModelIndex());
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

// Shows the next notices of the bar until one holds `mark`: the notice
// comes through the message thread.
QLabel *NoticeWith(CAlarmNoticeBar *bar, const QString &mark)
{
    const bool shown = livetest::WaitUntil([bar, &mark] {
        bar->slot_nextItem();
        return bar->ShownText().contains(mark);
    }, 30000);
    return shown ? bar->Subtitles()->Label() : nullptr;
}

void WalkTheMonitorPage(CMainWidget &window)
{
    auto *tree = window.findChild<CDeviceTreeWidget *>();
    QTreeWidget *view = tree ? tree->findChild<QTreeWidget *>() : nullptr;
    Check(view != nullptr, QStringLiteral("the live device tree is there"));
    if (!view)
        return;
    const QAbstractItemModel *model = view->model();
    // The recorder reports its channel names after its log-in.
    livetest::WaitUntil([model] {
        return FindNode(model, TREE_NODE_CHANNEL, kFrontDvr, 0).data().toString().contains(QLatin1String("Kanal&"));
    }, 30000);
    ReportItem(QStringLiteral("live tree device"), FindNode(model, TREE_NODE_DEVICE, kFrontDvr, 0));
    ReportItem(QStringLiteral("live tree group"), FindNode(model, TREE_NODE_GROUP, kRecorders, 0));
    ReportItem(QStringLiteral("live tree channel"), FindNode(model, TREE_NODE_CHANNEL, kFrontDvr, 0));
    // The restored layout shows the recorder's first channel in window 0,
    // titled with the device's and the channel's names.
    QWidget *grid = window.Page(PAGE_LIVE_GRID);
    livetest::WaitUntil([grid] { return LabelWith(grid, QStringLiteral("Kanal&")) != nullptr; }, 30000);
    ReportLabel(QStringLiteral("live pane title"), LabelWith(grid, QStringLiteral("Kanal&")));
}

// The device page's tables and the playback window's device list.
void WalkTheDeviceAndPlaybackPages(CMainWidget &window)
{
    window.TabButton(TAB_DEVICE)->click();
    QWidget *devices = window.Page(PAGE_DEVICE);
    Check(devices != nullptr, QStringLiteral("the Device tab shows the device page"));
    ReportItem(QStringLiteral("device page device"), ItemWith(devices, QStringLiteral("Zo\u00eb")));
    ReportItem(QStringLiteral("device page group"), ItemWith(devices, QStringLiteral("Gruppe&")));
    window.TabButton(TAB_PLAYBACK)->click();
    QWidget *playback = window.Page(PAGE_PLAYBACK);
    Check(playback != nullptr, QStringLiteral("the Playback tab opens the playback window"));
    ReportItem(QStringLiteral("playback device list"), ItemWith(playback, QStringLiteral("Zo\u00eb")));
    if (playback)
        playback->hide();
    window.TabButton(TAB_MONITOR)->click();
}

void RaiseTheAlarm(CMainWidget &window)
{
    auto *notice = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
    auto *bar = qobject_cast<CAlarmNoticeBar *>(window.NoticeBar());
    auto *popup = qobject_cast<CAlarmVideoDlg *>(window.Page(PAGE_ALARM_VIDEO));
    Check(notice && bar && popup, QStringLiteral("the notice window, bar and pop-up are made"));
    if (!notice || !bar || !popup)
        return;
    Check(livetest::WaitUntil([] {
              const std::optional<DEVICE_INFO> d = CDataCenter::GetInstance()->CopyDevice(kFrontDvr);
              return d && d->lLoginHandle != 0;
          }, 30000),
          QStringLiteral("the recorder logs in"));
    auto raise = NetExport<PFN_SimNet_RaiseAlarm>(0, "SimNet_RaiseAlarm");
    Check(raise && raise("DVR1", NETSDK_DEVMSG_ALARM_INPUT, 0) > 0, QStringLiteral("the recorder raises alarm input 1"));
    notice->TabButton(CAlarmNoticeWidget::TAB_ALARM_INPUT)->click();
    QTableWidget *table = notice->Table();
    const bool listed = livetest::WaitUntil(
        [table] { return table->rowCount() > 0 && table->item(0, 1) && table->item(0, 1)->text().contains(QStringLiteral("Zo\u00eb")); },
        30000);
    Check(listed, QStringLiteral("the notice window lists the alarm"));
    if (listed)
        ReportItem(QStringLiteral("notice window alarm"), table->model()->index(0, 1));
    ReportLabel(QStringLiteral("notice bar alarm"), NoticeWith(bar, QStringLiteral("Zo\u00eb")));
    // The rule shows the recorder's first channel in the pop-up's first pane,
    // titled with the alarm's device.
    livetest::WaitUntil([popup] { return LabelWith(popup, QStringLiteral("Zo\u00eb")) != nullptr; }, 30000);
    ReportLabel(QStringLiteral("alarm pop-up pane title"), LabelWith(popup, QStringLiteral("Zo\u00eb")));
    popup->hide();
}

void WalkTheUserPage(CMainWidget &window)
{
    window.intPagePersManage(true);
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    Check(page != nullptr, QStringLiteral("the Personnel tab shows the user page"));
    if (!page)
        return;
    CUserInfoWidget *card = nullptr;
    for (CUserInfoWidget *c : page->Cards())
        if (QByteArray(c->UserInfo().UserName).contains("Nutzer"))
            card = c;
    Check(card != nullptr, QStringLiteral("the user page lists the planted user's card"));
    ReportLabel(QStringLiteral("user card name"), LabelWith(card, QStringLiteral("Nutzer&")));
    ReportLabel(QStringLiteral("user card phone"), LabelWith(card, QStringLiteral("Tel&")));
}

Tree_Item_Node ChannelNode(int device, int index)
{
    Tree_Item_Node node;
    node.type = TREE_NODE_CHANNEL;
    node.id = device;
    node.index = index;
    return node;
}

void WalkTheBusinessPage(CMainWidget &window)
{
    window.TabButton(TAB_BUSINESS)->click();
    auto *page = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(page != nullptr, QStringLiteral("the Business tab shows the business page"));
    if (!page)
        return;
    auto *bar = qobject_cast<CAlarmNoticeBar *>(window.NoticeBar());

    // Storage plan: the recorder's first channel added from the page's tree.
    CStorePlanPage *storage = page->StoragePage();
    if (storage) {
        const QAbstractItemModel *model = storage->DeviceTree()->model();
        ReportItem(QStringLiteral("storage tree device"), FindNode(model, TREE_NODE_DEVICE, kFrontDvr, 0));
        storage->slot_DbClickDeviceTree(FindNode(model, TREE_NODE_CHANNEL, kFrontDvr, 0));
        QWidget *row = storage->CameraList()->count() > 0
                           ? storage->CameraList()->itemWidget(storage->CameraList()->item(0))
                           : nullptr;
        ReportLabel(QStringLiteral("storage camera"), LabelWith(row, QStringLiteral("Zo\u00eb")));
        if (row)
            Report(QStringLiteral("storage camera tool tip"), QStringLiteral("tool tip"),
                   showntext::ShownToolTip(row->toolTip()));
    }

    // Tour plan: a tour under a planted name, the recorder's first channel in
    // window 1.
    page->ToolBox()->setCurrentItem(1);
    CMonitorPlanWidget *editor = page->PlanEditor();
    CMonitorTaskList *list = page->TaskList();
    if (editor && list) {
        list->AddButton()->click();
        editor->NameEdit()->setText(kTour);
        editor->ChannelTable(1)->AddDroppedNodes({ChannelNode(kFrontDvr, 0)});
        editor->SaveCurrentButton()->click();
        Check(list->ItemAt(0) != nullptr, QStringLiteral("the tour is saved"));
        if (list->ItemAt(0))
            Report(QStringLiteral("tour list"), QStringLiteral("painted"), list->ItemAt(0)->Text());
        CMonitorPlanTable *table = editor->ChannelTable(1);
        CMyTableItem *row = table ? table->RowAt(0) : nullptr;
        Check(row != nullptr && row->Cells().size() > 1, QStringLiteral("the tour's table has the channel's row"));
        if (row && row->Cells().size() > 1) {
            Report(QStringLiteral("plan table device"), QStringLiteral("painted"), row->Cells().at(1)->Text());
            ReportLabel(QStringLiteral("plan table caption"), row->DetailCaption());
        }
        if (bar)
            ReportLabel(QStringLiteral("notice bar tour"), NoticeWith(bar, QStringLiteral("Tour&")));
    }

    // TV wall: the decoder tree, the channel tree, the monitor of the wall
    // and the remote sources' device list.
    page->ToolBox()->setCurrentItem(2);
    CTVWallOption *option = page->TVWallOption();
    CTVWallPage *tvwall = page->TVWallPage();
    Check(option && tvwall, QStringLiteral("the TV-wall section shows"));
    if (!option || !tvwall)
        return;
    ReportItem(QStringLiteral("tv wall decoder tree"), FindNode(option->decoderModel(), TREE_NODE_DEVICE, kWallDecoder, 0));
    ReportItem(QStringLiteral("tv wall channel tree device"),
               FindNode(option->channelModel(), TREE_NODE_DEVICE, kFrontDvr, 0));
    ReportItem(QStringLiteral("tv wall channel tree channel"),
               FindNode(option->channelModel(), TREE_NODE_CHANNEL, kFrontDvr, 0));
    CGridPanelItem *monitor = tvwall->wall()->decoderTable().value(kWallDecoder);
    ReportLabel(QStringLiteral("tv wall monitor title"), monitor ? monitor->titleLabel() : nullptr);
    auto *devices = tvwall->findChild<QComboBox *>(QStringLiteral("m_cbRmDev"));
    const int at = devices ? devices->findText(kDevice) : -1;
    Check(at > 0, QStringLiteral("the remote sources' device list offers the recorder"));
    if (at > 0) {
        ReportItem(QStringLiteral("tv wall remote device"), devices->model()->index(at, 0));
        Report(QStringLiteral("tv wall remote device tool tip"), QStringLiteral("tool tip"),
               showntext::ShownToolTip(devices->itemData(at, Qt::ToolTipRole).toString()));
    }
}

void ReportLeaks()
{
    for (const PLANTED &p : Planted()) {
        const QStringList leaks = showntext::MarkupLeaks(p.name, p.mark);
        std::printf("LEAK %s\t%s\n", p.key, leaks.join(QStringLiteral(" | ")).toUtf8().toPercentEncoding().constData());
    }
    std::fflush(stdout);
}

int RunChild(char *program)
{
    return clientchild::RunClientChild(program, [](CMainWidget &window, QStringList &) {
        WalkTheMonitorPage(window);
        RaiseTheAlarm(window);
        WalkTheUserPage(window);
        WalkTheDeviceAndPlaybackPages(window);
        WalkTheBusinessPage(window);
        ReportLeaks();
        window.on_closeBtn_clicked(false, false);
    });
}

// ---------------------------------------------------------------------------
// The parent: the planted data

bool Replace(const QString &path, const QList<QPair<QString, QString>> &changes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    for (const auto &change : changes) {
        if (!text.contains(change.first))
            return false;
        text.replace(change.first, change.second);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString Attribute(const QString &value)
{
    return value.toHtmlEscaped();
}

bool PlantNames(const clienttree::CClientTree &tree, QString *devicesFile)
{
    const QString admin = tree.User() + QStringLiteral("/admin");
    const bool data = Replace(admin + QStringLiteral("/data.xml"),
                              {{QStringLiteral("DevName=\"Front DVR\""), QStringLiteral("DevName=\"%1\"").arg(Attribute(kDevice))},
                               {QStringLiteral("DevName=\"Wall Decoder\""),
                                QStringLiteral("DevName=\"%1\"").arg(Attribute(kDecoder))},
                               {QStringLiteral("OrgName=\"Recorders\""), QStringLiteral("OrgName=\"%1\"").arg(Attribute(kGroup))}});
    // A user record as a file may hold it (the user page's form takes letters
    // and digits only).
    const QString guard = tree.User() + QStringLiteral("/guard1");
    QFile info(guard + QStringLiteral("/userinfo.xml"));
    const bool user = QDir().mkpath(guard) && info.open(QIODevice::WriteOnly)
                      && info.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                                   "<Userinfo UserName=\"%1\" PicturePath=\"\" UserPhone=\"%2\" "
                                                   "UserPassword=\"\" UserID=\"2\" UserType=\"0\" UserPower=\"3\" />\n")
                                        .arg(Attribute(kUser), Attribute(kPhone))
                                        .toUtf8())
                             > 0;
    info.close();
    const bool listed = Replace(tree.User() + QStringLiteral("/admin/userlist.xml"),
                                {{QStringLiteral("<GlobalID ID=\"2\" />"), QStringLiteral("<GlobalID ID=\"3\" />")},
                                 {QStringLiteral("<User UserID=\"1\" UserName=\"admin\" />"),
                                  QStringLiteral("<User UserID=\"1\" UserName=\"admin\" />\n"
                                                 "    <User UserID=\"2\" UserName=\"guard1\" />")}});
    // The recorder reports the planted name for its first channel.
    QFile quiet(tree.QuietDevices());
    if (!quiet.open(QIODevice::ReadOnly))
        return false;
    QString devices = QString::fromUtf8(quiet.readAll());
    if (!devices.contains(QLatin1String("ChannelNames=Gate,")))
        return false;
    devices.replace(QLatin1String("ChannelNames=Gate,"), QStringLiteral("ChannelNames=%1,").arg(kChannel));
    *devicesFile = tree.Root() + QStringLiteral("/MarkupDevices.ini");
    QFile out(*devicesFile);
    return data && user && listed && out.open(QIODevice::WriteOnly) && out.write(devices.toUtf8()) > 0;
}

struct SHOWN_AT {
    QString kind;
    QString text;
};

} // namespace

class TestMarkupNames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theClientRunsItsPages();
    void eachPlaceShowsTheNameAsTyped_data();
    void eachPlaceShowsTheNameAsTyped();
    void noPlaceShowsAPlantedNameAsMarkup_data();
    void noPlaceShowsAPlantedNameAsMarkup();

private:
    QByteArray m_output;
    bool m_clean = false;
    QMap<QString, SHOWN_AT> m_shown;
    QMap<QString, QString> m_leaks;
};

void TestMarkupNames::initTestCase()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_markup"));
    QVERIFY(!program.isEmpty());
    QString devices;
    QVERIFY(PlantNames(tree, &devices));
    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("OVX_NETSDK_SIM_DEVICES"), devices);
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), env, 240000);
    m_output = run.output;
    m_clean = run.clean;
    for (const QByteArray &line : m_output.split('\n')) {
        if (line.startsWith("SHOWN ")) {
            const QList<QByteArray> parts = line.mid(6).split('\t');
            if (parts.size() == 3)
                m_shown.insert(QString::fromUtf8(parts[0]),
                               {QString::fromUtf8(parts[1]), QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2]))});
        } else if (line.startsWith("LEAK ")) {
            const QList<QByteArray> parts = line.mid(5).split('\t');
            if (parts.size() == 2)
                m_leaks.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1])));
        }
    }
}

void TestMarkupNames::theClientRunsItsPages()
{
    const bool ok = m_clean && !m_output.contains("FAIL:");
    if (!ok) // the whole run, which a failure message would cut
        std::fputs(m_output.constData(), stderr);
    QVERIFY2(ok, "the child client ran every page and ended cleanly");
}

void TestMarkupNames::eachPlaceShowsTheNameAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole"); // the place shows the name alone
    // Notices and the pop-up's title put the name into a longer text.
    QTest::newRow("notice bar alarm") << kDevice << false;
    QTest::newRow("notice window alarm") << kDevice << false;
    QTest::newRow("alarm pop-up pane title") << kDevice << false;
    QTest::newRow("notice bar tour") << kTour << false;
    QTest::newRow("live tree device") << kDevice << true;
    QTest::newRow("live tree group") << kGroup << true;
    QTest::newRow("live tree channel") << kChannel << true;
    QTest::newRow("live pane title") << kDevice + QLatin1Char(':') + kChannel << true;
    QTest::newRow("device page device") << kDevice << true;
    QTest::newRow("device page group") << kGroup << true;
    QTest::newRow("playback device list") << kDevice << true;
    QTest::newRow("user card name") << kUser << true;
    QTest::newRow("user card phone") << kPhone << true;
    QTest::newRow("storage tree device") << kDevice << true;
    QTest::newRow("storage camera") << kDevice + QStringLiteral("_1") << true;
    QTest::newRow("storage camera tool tip") << kDevice + QStringLiteral("_1") << true;
    QTest::newRow("tour list") << kTour << true;
    QTest::newRow("plan table device") << kDevice << true;
    QTest::newRow("plan table caption") << kDevice << true;
    QTest::newRow("tv wall decoder tree") << kDecoder << true;
    QTest::newRow("tv wall channel tree device") << kDevice << true;
    QTest::newRow("tv wall channel tree channel") << kChannel << true;
    QTest::newRow("tv wall monitor title") << kDecoder << true;
    QTest::newRow("tv wall remote device") << kDevice << true;
    QTest::newRow("tv wall remote device tool tip") << kDevice << true;
}

void TestMarkupNames::eachPlaceShowsTheNameAsTyped()
{
    QFETCH(QString, name);
    QFETCH(bool, whole);
    const QString place = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY2(m_shown.contains(place), qPrintable(QStringLiteral("%1 was not read\n").arg(place) + QString::fromUtf8(m_output)));
    const SHOWN_AT shown = m_shown.value(place);
    // A label shows its text in the plain format, not only by luck of its text.
    QVERIFY2(shown.kind != QLatin1String("auto") && shown.kind != QLatin1String("rich"),
             qPrintable(QStringLiteral("%1 is a label in the %2 format").arg(place, shown.kind)));
    if (whole)
        QCOMPARE(shown.text, name);
    else
        QVERIFY2(shown.text.contains(name), qPrintable(QStringLiteral("%1 shows \"%2\"").arg(place, shown.text)));
}

void TestMarkupNames::noPlaceShowsAPlantedNameAsMarkup_data()
{
    QTest::addColumn<QString>("key");
    for (const PLANTED &p : Planted())
        QTest::newRow(p.key) << QString::fromLatin1(p.key);
}

void TestMarkupNames::noPlaceShowsAPlantedNameAsMarkup()
{
    QFETCH(QString, key);
    QVERIFY2(m_leaks.contains(key), "the child walked the widgets");
    QCOMPARE(m_leaks.value(key), QString());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestMarkupNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_markupnames.moc"
