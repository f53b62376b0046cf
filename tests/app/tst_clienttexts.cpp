// The texts of the whole client at its default size, on the default data,
// in a temporary tree laid out as an installation (support/ClientTree.h):
// this executable links itself into the tree and runs there as a child that
// calls RunClient with the real log-in. The child walks the pages an
// operator opens and checks that each text it looks at is shown whole, at
// the client's text and at the widest catalogue text of its key (every
// language file): the links of the recording search's results, the
// alarm-linkage rule page with its alarm-type list and the rules' list
// items, the alarm log search, the e-map editor's "Add picture" button, the
// device trees of the pages, and the main window, which keeps its default
// width on every tab and every section of the Business tab. With
// OVX_TEXTS_SHOT set, it saves pictures of those pages under that prefix
// (scripts/screenshots.sh).

#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmNoticeWidget.h"
#include "alarms/AlarmSourceList.h"
#include "emap/EMapEditPage.h"
#include "liveview/RTMonitorOption.h"
#include "liveview/devicetree/DeviceTreeWidget.h"
#include "liveview/devicetree/MyTreeWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "playback/DevRecordSearchWidget.h"
#include "playback/PlayBackDlg.h"
#include "playback/SearchResultFrame.h"
#include "plans/BusManagePage.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/StorePlanPage.h"
#include "plans/StorePlanTable.h"
#include "tvwall/TVWallOption.h"
#include "support/ClientDrive.h"
#include "support/ClientSteps.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/WholeTexts.h"
#include "uikit/Buttons.h"
#include "uikit/ButtonLists.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/ToolBox.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

namespace {

const char kChildSwitch[] = "--texts-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
constexpr int kFrontDvr = 3;   // "Front DVR"
constexpr int kDefaultWidth = 1010;

using clientchild::Check;

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

void Shot(QWidget *widget, const char *name)
{
    const QString prefix = qEnvironmentVariable("OVX_TEXTS_SHOT");
    if (prefix.isEmpty())
        return;
    Settle();
    widget->grab().save(prefix + QLatin1Char('.') + QLatin1String(name) + QStringLiteral(".png"));
}

void Whole(const QString &where, const QStringList &cut)
{
    Check(cut.isEmpty(), QStringLiteral("%1 shows its texts whole%2").arg(where, cut.isEmpty() ? QString() : QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
}

// A button's or label's text whole (`cutOf` lists what it cuts), also with
// the widest catalogue text of its key.
template <typename W>
QStringList WholeWithWidest(W *widget, const char *key, QStringList (*cutOf)(const W *))
{
    QStringList cut = cutOf(widget);
    const QString text = widget->text();
    const QString widest = wholetexts::WidestCatalogueText(QLatin1String(key), widget->fontMetrics());
    if (widest != text) {
        widget->setText(widest);
        Settle();
        cut << cutOf(widget);
        widget->setText(text);
        Settle();
    }
    return cut;
}

QStringList WholeButton(QAbstractButton *button, const char *key)
{
    return WholeWithWidest(button, key, &wholetexts::CutButton);
}

QStringList WholeLabel(QLabel *label, const char *key)
{
    return WholeWithWidest(label, key, &wholetexts::CutLabel);
}

void KeepsItsWidth(CMainWidget &window, const QString &where)
{
    Settle();
    Check(window.width() == kDefaultWidth,
          QStringLiteral("the main window keeps its width %1 with %2 (%3)").arg(kDefaultWidth).arg(where).arg(window.width()));
}

// --- the recording search's results

void SearchResults(CMainWidget &window)
{
    window.TabButton(TAB_PLAYBACK)->click();
    auto *dlg = qobject_cast<CPlayBackDlg *>(window.Page(PAGE_PLAYBACK));
    Check(dlg && dlg->isVisible(), QStringLiteral("the Playback tab shows the playback window"));
    if (!dlg)
        return;
    Settle();
    Whole(QStringLiteral("the playback window's search panel"), wholetexts::CutTexts(dlg->DeviceSearch()));
    CSearchResultFrame *results = clientchild::SearchYesterdaysChannel2(dlg, kFrontDvr, 2);
    if (!results)
        return;
    Settle();
    if (!results->Cell(0) || !results->Cell(1))
        return;
    QStringList cut;
    for (int row : {0, 1}) {
        cut << WholeButton(results->Cell(row)->PlayButton(), "Playback.Play");
        if (results->Cell(row)->DownloadButton())
            cut << WholeButton(results->Cell(row)->DownloadButton(), "Playback.Download");
    }
    Whole(QStringLiteral("the first rows' Play and Download links"), cut);
    // The form above the rows.
    QStringList form;
    for (QLabel *label : results->findChildren<QLabel *>())
        if (label->isVisible() && !results->Table()->isAncestorOf(label))
            form << wholetexts::CutLabel(label);
    for (QAbstractButton *button : results->findChildren<QAbstractButton *>())
        if (button->isVisible() && !results->Table()->isAncestorOf(button))
            form << wholetexts::CutButton(button);
    Whole(QStringLiteral("the search result window"), form);
    Shot(results, "search-results");
    results->hide();
    dlg->hide();
}

// --- the Business tab

void Business(CMainWidget &window)
{
    window.TabButton(TAB_BUSINESS)->click();
    auto *page = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(page != nullptr, QStringLiteral("the Business tab shows the business page"));
    if (!page)
        return;
    KeepsItsWidth(window, QStringLiteral("the storage plan"));
    if (CStorePlanPage *storage = page->StoragePage()) {
        Whole(QStringLiteral("the storage plan's device tree"), wholetexts::CutTreeRows(storage->DeviceTree()));
        Whole(QStringLiteral("the storage plan page"), wholetexts::CutTexts(storage));
        // The day names the week grid paints in its picture's name column.
        QStringList days;
        const QFontMetrics metrics(storage->WeekGrid()->DayNameFont());
        const int room = CStorePlanTable::DayNameRect(0).width();
        for (const char *key : {"Sys.Sun.", "Sys.Mon.", "Sys.Tue.", "Sys.Wed.", "Sys.Thur.", "Sys.Fri.", "Sys.Sat."}) {
            const QString text = wholetexts::WidestCatalogueText(QLatin1String(key), metrics);
            if (metrics.horizontalAdvance(text) > room)
                days << wholetexts::Cut(text, room, metrics.horizontalAdvance(text));
        }
        Whole(QStringLiteral("the week grid's day names"), days);
        Shot(&window, "storage-plan");
    }

    page->ToolBox()->setCurrentItem(page->SectionIndex(CBusManagePage::KIND_TOURPLAN));
    KeepsItsWidth(window, QStringLiteral("the tour plan"));
    if (CMonitorPlanWidget *editor = page->PlanEditor()) {
        Whole(QStringLiteral("the tour plan's device tree"), wholetexts::CutTreeRows(editor->DeviceTree()));
        Whole(QStringLiteral("the tour plan editor"), wholetexts::CutTexts(editor));
        Shot(&window, "tour-plan");
    }

    page->ToolBox()->setCurrentItem(page->SectionIndex(CBusManagePage::KIND_TVWALL));
    KeepsItsWidth(window, QStringLiteral("the TV wall"));
    if (CTVWallOption *wall = page->TVWallOption()) {
        Settle();
        Whole(QStringLiteral("the TV wall's device tree"), wholetexts::CutTreeRows(wall->deviceTree()));
    }

    page->ToolBox()->setCurrentItem(page->SectionIndex(CBusManagePage::KIND_EMAP));
    KeepsItsWidth(window, QStringLiteral("the e-map editor"));
    if (CEMapEditPage *emap = page->EMapPage()) {
        auto *add = emap->findChild<QToolButton *>(QStringLiteral("newMapSource"));
        Check(add != nullptr, QStringLiteral("the e-map editor has its Add picture button"));
        if (add) {
            Whole(QStringLiteral("the Add picture button"), WholeButton(add, "Emap.Add picture") + wholetexts::CutWidget(add, QStringLiteral("Add picture")));
            // The button's picture is drawn whole: its right edge is the
            // picture's border as its left edge is, not a tile cut off.
            Settle();
            const QImage face = add->grab().toImage();
            const int y = face.height() / 2;
            Check(!face.isNull() && face.pixel(0, y) == face.pixel(face.width() - 1, y),
                  QStringLiteral("the Add picture button's border shows on both sides"));
        }
        Whole(QStringLiteral("the e-map editor's device tree"), wholetexts::CutTreeRows(emap->DeviceTree()));
        Shot(&window, "emap-editor");
    }

    page->ToolBox()->setCurrentItem(page->SectionIndex(CBusManagePage::KIND_ALARMLINK));
    KeepsItsWidth(window, QStringLiteral("the alarm linkage"));
    CAlarmSourceList *sources = page->AlarmSourceList();
    CAlarmLinkagePage *rules = page->AlarmLinkPage();
    Check(sources && rules && sources->Count() > 0, QStringLiteral("the default data has an alarm source"));
    if (!sources || !rules || sources->Count() == 0)
        return;
    sources->SetCurrentIndex(0);
    Settle();
    Check(rules->isVisible() && rules->Table()->rowCount() > 0, QStringLiteral("the rule of the default source is shown"));
    KeepsItsWidth(window, QStringLiteral("the rule of the default source"));
    QStringList items;
    for (int row = 0; row < sources->Count(); ++row) {
        CMyListItem *item = sources->ItemAt(row);
        const QRect text = item->TextRect();
        // Bold while it is the current entry.
        QFont bold = item->font();
        bold.setBold(true);
        const int needed = std::max(item->fontMetrics().horizontalAdvance(item->Text()),
                                    QFontMetrics(bold).horizontalAdvance(item->Text()));
        if (needed > text.width())
            items << wholetexts::Cut(item->Text(), text.width(), needed);
        if (text.intersects(item->CloseRect()))
            items << QStringLiteral("\"%1\" under its close mark").arg(item->Text());
        items << wholetexts::CutWidget(item, item->Text());
    }
    Whole(QStringLiteral("the alarm sources' list"), items);
    // The rules table scrolls (its columns are checked against their
    // headers elsewhere); the rest of the page shows whole.
    QStringList page4;
    for (QComboBox *combo : rules->findChildren<QComboBox *>())
        if (combo->isVisible())
            page4 << wholetexts::CutComboItems(combo);
    for (QLabel *label : rules->findChildren<QLabel *>())
        if (label->isVisible() && !rules->Table()->isAncestorOf(label))
            page4 << wholetexts::CutLabel(label);
    for (QAbstractButton *button : rules->findChildren<QAbstractButton *>())
        if (button->isVisible() && !rules->Table()->isAncestorOf(button))
            page4 << wholetexts::CutButton(button);
    page4 << WholeLabel(rules->findChild<QLabel *>(QStringLiteral("m_lbAlarmType")), "Alarm.Alarm type");
    Whole(QStringLiteral("the alarm-linkage page"), page4);
    Whole(QStringLiteral("the alarm-linkage page's device tree"), wholetexts::CutTreeRows(rules->DeviceTree()));
    Shot(&window, "alarm-linkage");
}

// --- the alarm log search

void AlarmLogSearch(CMainWidget &window)
{
    auto *notice = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
    Check(notice != nullptr, QStringLiteral("the alarm notice window is made"));
    if (!notice)
        return;
    window.slot_ShowAllInfoDlg();
    notice->TabButton(CAlarmNoticeWidget::TAB_SEARCH)->click();
    notice->TypeList()->setCurrentIndex(notice->TypeList()->findData(1));   // motion: a channel list
    Settle();
    QStringList cut = wholetexts::CutTexts(notice->SearchPanel());
    cut << WholeLabel(notice->ChannelLabel(), "Alarm.ChannelNo");
    cut << wholetexts::CutWidget(notice->ChannelList(), QStringLiteral("the channel list"));
    Whole(QStringLiteral("the alarm log search"), cut);
    Shot(notice, "alarm-log-search");
    notice->hide();
}

void Walk(CMainWidget &window)
{
    KeepsItsWidth(window, QStringLiteral("the Monitor tab"));
    if (auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE)))
        Whole(QStringLiteral("the live device tree"), wholetexts::CutTreeRows(panel->DeviceTree()->View()));
    SearchResults(window);
    for (int tab : {TAB_PERSONNEL, TAB_DEVICE, TAB_SYSTEM}) {
        if (QToolButton *button = window.TabButton(tab)) {
            button->click();
            KeepsItsWidth(window, QStringLiteral("tab %1").arg(button->text()));
        }
    }
    Business(window);
    window.TabButton(TAB_MONITOR)->click();
    KeepsItsWidth(window, QStringLiteral("the Monitor tab after the Business tab"));
    AlarmLogSearch(window);
}

int RunChild(char *program)
{
    return clientchild::RunClientChild(program, [](CMainWidget &window, QStringList &) {
        Walk(window);
        window.on_closeBtn_clicked(false, false);
    });
}

} // namespace

class TestClientTexts : public QObject
{
    Q_OBJECT
private slots:
    void pagesShowTheirTextsWhole();
};

void TestClientTexts::pagesShowTheirTextsWhole()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_texts"));
    QVERIFY(!program.isEmpty());
    QProcessEnvironment env = tree.Environment();
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), env, 240000);
    // The whole report: a test message holds only its beginning.
    if (!run.clean || run.output.contains("FAIL:"))
        std::fputs(run.output.constData(), stdout);
    QVERIFY2(run.clean && !run.output.contains("FAIL:"), "the child's checks (printed above)");
    QVERIFY2(run.output.contains("PASS: the alarm log search shows its texts whole"), run.output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestClientTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clienttexts.moc"
