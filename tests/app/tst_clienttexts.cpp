// The texts of the whole client at its default size, on the default data,
// in a temporary tree laid out as an installation (support/ClientTree.h):
// this executable links itself into the tree and runs there as a child that
// calls RunClient with the real log-in. The child walks the pages an
// operator opens and checks that each text it looks at is shown whole, at
// the client's text and at the widest catalogue text of its key (every
// language file): the links of the recording search's results, the
// alarm-linkage rule page with its alarm-type list and the rules' list
// items, a camera's alarm source added after the default alarm input's (its
// longer alarm types, and the add dialog's refusal: the title "Prompt"
// above the sentence), the alarm log search, the e-map editor's "Add
// picture" button, the device trees of the pages, the playback device list
// with its Search column, the Users page's rights tree, and the main
// window, which keeps its default width on every tab and every section of
// the Business tab. Last a device takes a long name: the alarm log search,
// the playback device list and the Users page cut it with an ellipsis and
// give it whole as a tool tip, and keep their other texts whole; so do the
// tour plan's device tree and the device page's group tree (with a group of
// a long name added through its dialog, whose title shows whole). The user
// cards show their captions and powers whole, and the titled dialogs their
// titles. Hovering a cut name shows its tool tip. With
// OVX_TEXTS_SHOT set, it saves pictures of those pages under that prefix
// (scripts/screenshots.sh).

#include "accounts/PersonnelManagePage.h"
#include "accounts/UserInfoWidget.h"
#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmNoticeWidget.h"
#include "alarms/AlarmSourceList.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "devices/DeviceAddPage.h"
#include "devices/DeviceManagePage.h"
#include "devices/GroupManagerWidget.h"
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
#include "plans/CtrlTable.h"
#include "plans/MonitorPlanTable.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/StorePlanPage.h"
#include "plans/StorePlanTable.h"
#include "tvwall/TVWallOption.h"
#include "support/ClientDrive.h"
#include "support/ClientSteps.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/TextContrast.h"
#include "support/WholeTexts.h"
#include "uikit/Buttons.h"
#include "uikit/ButtonLists.h"
#include "uikit/NameFit.h"
#include "uikit/SliderSplitterTree.h"
#include "uikit/ToolBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const char kChildSwitch[] = "--texts-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
constexpr int kFrontDvr = 3;   // "Front DVR"
constexpr int kStoreNvr = 4;   // "Store NVR", renamed to a long name at the end
constexpr int kLobbyCamera = 6;   // "Lobby Camera"
const char kLongName[] = "Store NVR at the North Warehouse Loading Dock";
const char kLongGroup[] = "Cameras of the North Warehouse Loading Dock";
constexpr int kDefaultWidth = 1010;
// The rows the playback device list shows at the default window size.
constexpr int kLeastDeviceRows = 4;
const char kTourScheme[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<MonitorScheme><Tasks idCreator=\"1\">"
    "<Task id=\"1\" name=\"Store tour\" windows=\"4\"><Window wndNO=\"1\">"
    "<Channel id=\"4\" no=\"0\" subStream=\"0\" timeSpan=\"20\" presetPos=\"0\"/>"
    "<Channel id=\"6\" no=\"0\" subStream=\"1\" timeSpan=\"30\" presetPos=\"0\"/>"
    "</Window></Task></Tasks><Projects/></MonitorScheme>\n";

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

// A label that wraps its text has the height its lines need.
QStringList CutWrapped(const QLabel *label)
{
    if (!label->wordWrap() || label->text().isEmpty())
        return {};
    const QRect shown = label->contentsRect() & wholetexts::VisibleRect(label);
    const int needed = label->heightForWidth(label->width());
    if (shown.height() < needed)
        return {wholetexts::CutHigh(label->text(), shown.height(), needed)};
    return {};
}

QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QLatin1String(key));
}

// A date-time edit's text fits the field it is typed in.
QStringList CutDateTimeEdit(const QDateTimeEdit *edit)
{
    QStringList cut = wholetexts::CutWidget(edit, QStringLiteral("edit \"%1\"").arg(edit->text()));
    const QLineEdit *field = edit->findChild<QLineEdit *>();
    if (!field)
        return cut << QStringLiteral("edit \"%1\" without its field").arg(edit->text());
    // QLineEdit keeps two pixels each side of its text.
    const int room = (field->contentsRect() & wholetexts::VisibleRect(field)).width() - 4;
    const int needed = field->fontMetrics().horizontalAdvance(edit->text());
    if (needed > room)
        cut << wholetexts::Cut(edit->text(), room, needed);
    return cut;
}

// A list of names shows its current name whole, or cut with an ellipsis
// and whole in its tool tip; the list itself lies whole in its parents.
QStringList CutNameList(const QComboBox *list)
{
    QStringList cut = wholetexts::CutWidget(list, QStringLiteral("list \"%1\"").arg(list->currentText()));
    const auto *names = qobject_cast<const CNameComboBox *>(list);
    if (!names)
        return cut << QStringLiteral("list \"%1\" is no list of names").arg(list->currentText());
    const QString shown = names->ShownText();
    if (shown != list->currentText()
        && (!shown.endsWith(QChar(0x2026)) || !list->toolTip().contains(list->currentText())))
        cut << QStringLiteral("\"%1\" shown as \"%2\", tool tip \"%3\"").arg(list->currentText(), shown, list->toolTip());
    return cut;
}

// Hovering the row or cell of `index` shows its whole name as a tool tip.
bool ShowsTip(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    Settle();
    const QRect rect = view->visualRect(index);
    const QPoint at(rect.left() + std::min(rect.width() - 1, 40), rect.center().y());
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    const bool shown = QToolTip::isVisible() && QToolTip::text().contains(index.data().toString().toHtmlEscaped());
    QToolTip::hideText();
    return shown;
}

// Every row of a tree shows its name whole, or cut with its whole name as
// the tool tip; the columns after the first stay in view, with no scroll bar
// across.
QStringList CutOrTipped(QTreeView *tree)
{
    tree->expandAll();
    Settle();
    QStringList cut;
    if (tree->header()->length() > tree->viewport()->width())
        cut << QStringLiteral("columns %1 wide in %2").arg(tree->header()->length()).arg(tree->viewport()->width());
    if (tree->horizontalScrollBar()->isVisible())
        cut << QStringLiteral("a horizontal scroll bar under the names");
    const QStringList rows = wholetexts::CutTreeRows(tree);
    const QAbstractItemModel *model = tree->model();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QString name = index.data().toString();
            const bool whole = std::none_of(rows.begin(), rows.end(), [&](const QString &c) {
                return c.startsWith(QStringLiteral("\"%1\":").arg(name));
            });
            if (!whole && namefit::CutNameTip(tree, index) != name)
                cut << QStringLiteral("\"%1\" cut without its tool tip").arg(name);
            else if (!whole && !ShowsTip(tree, index))
                cut << QStringLiteral("\"%1\" cut, and hovering it shows no tool tip with it").arg(name);
            walk(index);
        }
    };
    walk(tree->rootIndex());
    return cut;
}

// Every cell of a table shows its text on one line: whole, or cut with an
// ellipsis and whole as a tool tip that hovering shows. A text wrapped into
// more lines than its row has room for shows neither.
QStringList CutOrTippedCells(QTableView *table)
{
    Settle();
    QStringList cut;
    const QAbstractItemModel *model = table->model();
    for (int r = 0; model && r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            if (text.isEmpty() || table->isColumnHidden(c))
                continue;
            const QRect rect = table->visualRect(index);
            QStyleOptionViewItem option;
            option.initFrom(table);
            option.font = table->font();
            option.fontMetrics = table->fontMetrics();
            option.features = QStyleOptionViewItem::HasDisplay;
            const int oneLine = table->itemDelegate(index)->sizeHint(option, index).width();
            // The lines the view lays the text out in, in the cell's width.
            option.rect = rect;
            if (table->wordWrap())
                option.features |= QStyleOptionViewItem::WrapText;
            const int high = table->itemDelegate(index)->sizeHint(option, index).height();
            if (high > rect.height())
                cut << QStringLiteral("\"%1\" wrapped into %2 px in a row of %3 px").arg(text).arg(high).arg(rect.height());
            else if (oneLine > rect.width() && table->textElideMode() == Qt::ElideNone)
                cut << QStringLiteral("\"%1\" cut without an ellipsis").arg(text);
            else if (oneLine > rect.width() && namefit::CutNameTip(table, index) != text)
                cut << QStringLiteral("\"%1\" cut without its tool tip").arg(text);
            else if (oneLine > rect.width() && !ShowsTip(table, index))
                cut << QStringLiteral("\"%1\" cut, and hovering it shows no tool tip with it").arg(text);
        }
    }
    return cut;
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
    Whole(QStringLiteral("the playback device list"), CutOrTipped(dlg->DeviceSearch()->Tree()));
    // The playback window lies over the main window, no taller, and its
    // device list shows rows to choose from.
    Check(dlg->size() == window.size(), QStringLiteral("the playback window takes the main window's size %1x%2 (%3x%4)")
                                            .arg(window.width()).arg(window.height()).arg(dlg->width()).arg(dlg->height()));
    QTreeWidget *devices = dlg->DeviceSearch()->Tree();
    const int rowHeight = devices->topLevelItemCount() > 0 ? devices->visualItemRect(devices->topLevelItem(0)).height() : 0;
    Check(rowHeight > 0 && devices->viewport()->height() >= kLeastDeviceRows * rowHeight,
          QStringLiteral("the playback device list shows %1 rows or more (%2 px for rows of %3 px)")
              .arg(kLeastDeviceRows).arg(devices->viewport()->height()).arg(rowHeight));
    Shot(dlg, "playback-device-list");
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

// --- a camera's alarm source, added after the default alarm input's

void CameraSource(CMainWidget &window, CAlarmSourceList *sources, CAlarmLinkagePage *rules)
{
    // The add dialog: OK with nothing chosen is refused with the title
    // "Prompt" above the sentence; then the camera's first channel.
    bool refused = false;
    sources->SetAddDialogRunner([&refused](CAddAlarmSourceDlg &dialog) {
        dialog.show();
        Settle();
        Whole(QStringLiteral("the add dialog's title"),
              WholeLabel(dialog.TitleLabel(), "Alarm.Add Alarmlink Source")
                  + wholetexts::CutWidget(dialog.TitleLabel(), dialog.TitleLabel()->text()));
        dialog.slot_onOk();
        Settle();
        const QString title = Text("System.Prompt");
        const QString sentence = Text("Tip.Please select the device and channel!");
        refused = dialog.MessageTitleLabel()->isVisible() && dialog.MessageLabel()->isVisible()
                  && dialog.MessageTitleLabel()->text() == title && dialog.MessageLabel()->text() == sentence;
        Check(refused, QStringLiteral("the refusal reads the title \"%1\" and the sentence \"%2\" (\"%3\", \"%4\")")
                           .arg(title, sentence, dialog.MessageTitleLabel()->text(), dialog.MessageLabel()->text()));
        Check(!dialog.MessageLabel()->text().contains(title + QLatin1Char(':')),
              QStringLiteral("the sentence carries no glued \"%1:\"").arg(title));
        // The form below the dialog's title bar.
        const QWidget *form = dialog.findChild<QFrame *>(QStringLiteral("CAddAlarmSourceDlg"));
        Check(form != nullptr, QStringLiteral("the add dialog has its form"));
        if (form)
            Whole(QStringLiteral("the add dialog's refusal"), wholetexts::CutTexts(form));
        // The sentence reads on the dialog's face.
        Settle();
        const QLabel *message = dialog.MessageLabel();
        const double ratio = contrasttest::TextContrast(
            dialog.grab().toImage(), QRect(message->mapTo(&dialog, QPoint(0, 0)), message->size()));
        Check(ratio >= 4.5, QStringLiteral("the refusal's sentence reads at a contrast of 4.5:1 or more (%1:1)")
                                .arg(ratio, 0, 'f', 2));
        Shot(&dialog, "add-alarm-source-prompt");
        dialog.DeviceList()->setCurrentIndex(dialog.DeviceList()->findData(kLobbyCamera));
        Settle();
        Whole(QStringLiteral("the add dialog's channel list"), wholetexts::CutComboItems(dialog.ChannelList()));
        dialog.ChannelList()->setCurrentIndex(0);
        dialog.slot_onOk();
        return dialog.result();
    });
    const int before = sources->Count();
    sources->newItem();
    sources->SetAddDialogRunner(nullptr);
    Settle();
    Check(refused && sources->Count() == before + 1, QStringLiteral("the camera's source is added"));
    if (sources->Count() != before + 1)
        return;
    // The types of a camera's channel, longer than the alarm input's that
    // the list showed first.
    QComboBox *types = rules->AlarmTypeList();
    Check(types->findText(Text("Alarm.Motion")) >= 0 && types->findText(Text("Alarm.Shelter")) >= 0,
          QStringLiteral("the camera's source offers motion detection and video tampering"));
    QStringList cut = wholetexts::CutComboItems(types);
    // Every language's type text.
    const QString current = types->itemText(0);
    for (const char *key : {"Alarm.Motion", "Alarm.Shelter", "Alarm.Lost"}) {
        types->setItemText(0, wholetexts::WidestCatalogueText(QLatin1String(key), types->fontMetrics()));
        Settle();
        cut << wholetexts::CutComboItems(types);
    }
    types->setItemText(0, current);
    Settle();
    Whole(QStringLiteral("the alarm-type list of a camera's source"), cut);
    KeepsItsWidth(window, QStringLiteral("the camera's source"));
    Shot(&window, "alarm-linkage-camera");
    sources->RemoveItemAt(sources->Count() - 1);
    Settle();
}

// --- the Users page

void Users(CMainWidget &window, const char *shot)
{
    window.TabButton(TAB_PERSONNEL)->click();
    auto *page = qobject_cast<CPersonnelManagePage *>(window.Page(PAGE_PERSONNEL));
    Check(page && page->isVisible(), QStringLiteral("the Users tab shows the user management page"));
    if (!page)
        return;
    KeepsItsWidth(window, QStringLiteral("the Users tab"));
    auto *tree = page->findChild<QTreeView *>(QStringLiteral("m_deviceTree"));
    Check(tree != nullptr, QStringLiteral("the Users page has its rights tree"));
    if (!tree)
        return;
    Settle();
    Whole(QStringLiteral("the Users page's rights tree"), CutOrTipped(tree));
    // The cards in view: their captions beside the powers text, which may
    // take two lines, and their values.
    QStringList cards;
    int shown = 0;
    for (CUserInfoWidget *card : page->findChildren<CUserInfoWidget *>()) {
        if (!card->isVisible() || wholetexts::VisibleRect(card) != card->rect())
            continue;
        ++shown;
        cards << wholetexts::CutTexts(card);
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->isVisible())
                cards << CutWrapped(label);
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->text() == Text("User.Powers"))
                cards << WholeLabel(label, "User.Powers");
        for (QTableWidget *devices : card->findChildren<QTableWidget *>())
            if (devices->isVisible())
                cards << CutOrTippedCells(devices);
    }
    Check(shown > 0, QStringLiteral("the Users page shows a user card"));
    Whole(QStringLiteral("each user card in view"), cards);
    Shot(&window, shot);
}

// --- the Devices tab's group tree

// The group tree whole; with `longGroup`, a group of that name is added
// first (through the page's add dialog, whose title shows whole) and the
// tree cuts it with its whole name as the tool tip.
void DeviceGroups(CMainWidget &window, const char *longGroup, const char *shot)
{
    window.TabButton(TAB_DEVICE)->click();
    auto *page = qobject_cast<CDeviceManagePage *>(window.Page(PAGE_DEVICE));
    Check(page && page->isVisible(), QStringLiteral("the Devices tab shows the device page"));
    if (!page)
        return;
    QTreeWidget *tree = page->GroupPage()->Tree();
    Settle();
    if (!longGroup) {
        Whole(QStringLiteral("the device page's group tree"), wholetexts::CutTreeRows(tree));
        Whole(QStringLiteral("the managed devices"), wholetexts::CutTableCells(page->DevicePage()->m_tableWidget));
        KeepsItsWidth(window, QStringLiteral("the Devices tab"));
        Shot(&window, shot);
        return;
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    // The dialog runs modal: a turn of its loop fills it in, and a dialog
    // that is not the one looked for is closed so the run goes on.
    QStringList title;
    bool filled = false;
    QTimer::singleShot(0, page, [&] {
        auto *dialog = qobject_cast<CGroupAddDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        Settle();
        title = WholeLabel(dialog->TitleLabel(), "Dev.Add Group");
        dialog->m_edGroupName->setText(QString::fromUtf8(longGroup));
        filled = true;
        dialog->slot_btnOk();
    });
    QMetaObject::invokeMethod(page->GroupPage(), "slot_AddGroup");
    Check(filled, QStringLiteral("the add group dialog comes up"));
    Whole(QStringLiteral("the add group dialog's title"), title);
    Settle();
    bool listed = false;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        listed |= (*it)->text(0) == QLatin1String(longGroup);
    Check(listed, QStringLiteral("the group tree shows the new group"));
    Whole(QStringLiteral("the device page's group tree with a long group name"), CutOrTipped(tree));
    Whole(QStringLiteral("the managed devices with a long device name"),
          CutOrTippedCells(page->DevicePage()->m_tableWidget));
    KeepsItsWidth(window, QStringLiteral("the Devices tab with a long group name"));
    Shot(&window, shot);
}

// --- the Business tab

// The tour plan's Window 1 tab: the main window keeps its width, the
// channel rows show their texts whole or cut with an ellipsis and a tool
// tip, and no row's delete button covers its last cell's text. The window's
// row on the All windows tab unfolds its channels within the width too.
void TourWindow(CMainWidget &window, CMonitorPlanWidget *editor, const char *shot)
{
    KeepsItsWidth(window, QStringLiteral("the tour plan before its Window 1 tab"));
    editor->TabBar()->setCurrentIndex(1);
    Settle();
    KeepsItsWidth(window, QStringLiteral("the tour plan's Window 1 tab"));
    CMonitorPlanTable *table = editor->ChannelTable(1);
    Check(table && table->isVisible() && !table->Rows().isEmpty(), QStringLiteral("Window 1 lists the tour's channels"));
    if (!table)
        return;
    QStringList cut;
    for (CMyTableItem *row : table->Rows()) {
        for (CMyHeaderLabel *cell : row->Cells()) {
            const QString text = cell->Text();
            const int room = cell->width() - 3;
            const bool whole = cell->fontMetrics().horizontalAdvance(text) <= room;
            if (!whole && (!cell->ShownText().endsWith(QChar(0x2026)) || !cell->toolTip().contains(text)))
                cut << QStringLiteral("\"%1\" shown as \"%2\" in %3 px, tool tip \"%4\"")
                           .arg(text, cell->ShownText()).arg(room).arg(cell->toolTip());
            cut << wholetexts::CutWidget(cell, text);
        }
        const CMyHeaderLabel *last = row->Cells().isEmpty() ? nullptr : row->Cells().last();
        QToolButton *x = row->DeleteButton();
        if (last && x->isVisible()) {
            const QRect text(last->mapTo(row, QPoint(3, 0)),
                             QSize(last->fontMetrics().horizontalAdvance(last->ShownText()), last->height()));
            if (text.intersects(x->geometry()))
                cut << QStringLiteral("\"%1\" under its row's delete button").arg(last->ShownText());
        }
    }
    Whole(QStringLiteral("the tour plan's Window 1 tab"), cut);
    Shot(&window, shot);
    editor->TabBar()->setCurrentIndex(0);
    Settle();
    if (CMyTableItem *row = editor->WindowTable()->RowAt(0)) {
        row->ShowDetail(true);
        KeepsItsWidth(window, QStringLiteral("the tour plan's Window 1 unfolded on the All windows tab"));
        row->ShowDetail(false);
    }
}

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
        // The day names and the hours read on the grid's picture.
        Settle();
        const QImage grid = storage->WeekGrid()->grab().toImage();
        QStringList faint;
        for (int d = 0; d < 7; ++d) {
            const double ratio = contrasttest::TextContrast(grid, CStorePlanTable::DayNameRect(d));
            if (ratio < 4.5)
                faint << QStringLiteral("day %1 at %2:1").arg(d).arg(ratio, 0, 'f', 2);
        }
        const double hours = contrasttest::TextContrast(grid, QRect(0, 8, CStorePlanTable::DayNameRect(0).width() + 560, 16));
        if (hours < 4.5)
            faint << QStringLiteral("the hours at %1:1").arg(hours, 0, 'f', 2);
        Check(faint.isEmpty(), QStringLiteral("the week grid's texts read at a contrast of 4.5:1 or more %1").arg(faint.join(QStringLiteral(", "))));
        Shot(&window, "storage-plan");
    }

    page->ToolBox()->setCurrentItem(page->SectionIndex(CBusManagePage::KIND_TOURPLAN));
    KeepsItsWidth(window, QStringLiteral("the tour plan"));
    if (CMonitorPlanWidget *editor = page->PlanEditor()) {
        Whole(QStringLiteral("the tour plan's device tree"), wholetexts::CutTreeRows(editor->DeviceTree()));
        Whole(QStringLiteral("the tour plan editor"), wholetexts::CutTexts(editor));
        Shot(&window, "tour-plan");
        TourWindow(window, editor, "tour-plan-window-1");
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
    CameraSource(window, sources, rules);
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

// --- a device with a long name

// The alarm log's rows of the device at `deviceIndex` of the search's
// device list: one motion alarm of its first channel, logged within the
// search's times, found and shown on one line per row.
void AlarmLogResults(CAlarmNoticeWidget *notice, int deviceIndex)
{
    ALARM_INFO alarm;
    alarm.nDeviceId = notice->DeviceList()->itemData(deviceIndex).toInt();
    alarm.byChannel = 0;
    alarm.byType = 1;
    alarm.byKind = 1;
    auto *begin = notice->SearchPanel()->findChild<QDateTimeEdit *>(QStringLiteral("m_timeBeg"));
    Check(begin != nullptr, QStringLiteral("the log search has its start time"));
    if (!begin)
        return;
    alarm.tReceived = begin->dateTime().addSecs(3600).toSecsSinceEpoch();
    Check(CDataCenter::GetInstance()->GetLogDatabase()->InsertAlarm(alarm),
          QStringLiteral("the alarm log takes a motion alarm of the device"));
    notice->TypeList()->setCurrentIndex(notice->TypeList()->findData(1));
    notice->slot_cmbDevChange(deviceIndex);
    notice->ChannelList()->setCurrentIndex(notice->ChannelList()->findData(0));
    // A prompt (no rows) would wait for the operator: it is closed and told.
    QString prompt;
    QTimer::singleShot(0, notice, [&prompt] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            prompt = modal->objectName();
            modal->close();
        }
    });
    notice->slot_btnSearchClicked();
    Settle();
    Check(prompt.isEmpty() && notice->Table()->rowCount() > 0,
          QStringLiteral("the log search finds the device's alarm (%1)").arg(prompt));
    Whole(QStringLiteral("the alarm log search's rows with a long device name"), CutOrTippedCells(notice->Table()));
}

// The storage plan's device tree, and the device's channel added to the
// plan: its camera tag shows the name whole or cut with an ellipsis, and
// whole as the tag's tool tip. The plan is then loaded again unchanged.
void StorageLongName(CMainWidget &window, CStorePlanPage *storage)
{
    Settle();
    QTreeView *tree = storage->DeviceTree();
    Whole(QStringLiteral("the storage plan's device tree with a long device name"), CutOrTipped(tree));
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                       QString::fromLatin1(kLongName), 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    Check(!found.isEmpty() && tree->model()->hasChildren(found.first()),
          QStringLiteral("the storage plan's device tree shows the new name with its channels"));
    if (found.isEmpty() || !tree->model()->hasChildren(found.first()))
        return;
    // A double click on its first channel.
    const QModelIndex channel = tree->model()->index(0, 0, found.first());
    QMetaObject::invokeMethod(storage, "slot_DbClickDeviceTree", Q_ARG(QModelIndex, channel));
    Settle();
    const QString name = QStringLiteral("%1_1").arg(QLatin1String(kLongName));
    const CCameraItem *tag = nullptr;
    for (int row = 0; row < storage->CameraList()->count() && !tag; ++row)
        if (storage->RowWidget(row) && storage->RowWidget(row)->Name() == name)
            tag = storage->RowWidget(row);
    Check(tag != nullptr, QStringLiteral("the storage plan lists the device's first channel"));
    if (tag) {
        const CElidingLabel *label = tag->NameLabel();
        QStringList cut = wholetexts::CutWidget(label, name);
        const QString shown = label->ShownText();
        const int room = (label->contentsRect() & wholetexts::VisibleRect(label)).width();
        if (label->fontMetrics().horizontalAdvance(shown) > room)
            cut << wholetexts::Cut(shown, room, label->fontMetrics().horizontalAdvance(shown));
        if (shown != name && (!shown.endsWith(QChar(0x2026)) || !tag->toolTip().contains(name)))
            cut << QStringLiteral("\"%1\" shown as \"%2\", tool tip \"%3\"").arg(name, shown, tag->toolTip());
        Whole(QStringLiteral("the storage plan's camera tag with a long device name"), cut);
    }
    KeepsItsWidth(window, QStringLiteral("the storage plan with a long device name"));
    Shot(&window, "storage-plan-long-name");
    QMetaObject::invokeMethod(storage, "slot_CancelStoragePlan");
    Settle();
}

void LongName(CMainWidget &window)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    DEVICE_INFO device;
    Check(dc->CopyDevice(kStoreNvr, &device), QStringLiteral("the default data has the Store NVR"));
    qstrncpy(device.szDevName, kLongName, sizeof device.szDevName);
    Check(dc->ModifyDevice(kStoreNvr, &device) == 0, QStringLiteral("the Store NVR takes a long name"));
    emit window.sig_UpdateDevice(kStoreNvr);
    Settle();

    // The alarm log search with that device chosen: the end time whole.
    auto *notice = qobject_cast<CAlarmNoticeWidget *>(window.Page(PAGE_ALARM_NOTICE));
    if (notice) {
        window.slot_ShowAllInfoDlg();
        notice->TabButton(CAlarmNoticeWidget::TAB_SEARCH)->click();
        QComboBox *devices = notice->SearchPanel()->findChild<QComboBox *>(QStringLiteral("m_cmbDevice"));
        Check(devices && devices->findData(kStoreNvr) >= 0, QStringLiteral("the log search lists the Store NVR"));
        if (devices) {
            devices->setCurrentIndex(devices->findData(kStoreNvr));
            Settle();
            Check(devices->currentText() == QLatin1String(kLongName),
                  QStringLiteral("the log search's device list shows the new name (%1)").arg(devices->currentText()));
            QStringList cut;
            for (QComboBox *combo : notice->SearchPanel()->findChildren<QComboBox *>())
                if (combo->isVisible() && combo != devices)
                    cut << wholetexts::CutComboItems(combo);
            for (QLabel *label : notice->SearchPanel()->findChildren<QLabel *>())
                if (label->isVisible())
                    cut << wholetexts::CutLabel(label);
            for (QAbstractButton *button : notice->SearchPanel()->findChildren<QAbstractButton *>())
                if (button->isVisible())
                    cut << wholetexts::CutButton(button);
            for (QDateTimeEdit *edit : notice->SearchPanel()->findChildren<QDateTimeEdit *>())
                cut << CutDateTimeEdit(edit);
            cut << CutNameList(devices);
            Whole(QStringLiteral("the alarm log search with a long device name"), cut);
            AlarmLogResults(notice, devices->currentIndex());
            Shot(notice, "alarm-log-search-long-name");
        }
        notice->hide();
    }

    // The Monitor page's device tree.
    window.TabButton(TAB_MONITOR)->click();
    if (auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE))) {
        Settle();
        Whole(QStringLiteral("the live device tree with a long device name"), CutOrTipped(panel->DeviceTree()->View()));
        Shot(&window, "live-device-tree-long-name");
    }

    // The playback device list: the Search column stays in view.
    window.TabButton(TAB_PLAYBACK)->click();
    if (auto *dlg = qobject_cast<CPlayBackDlg *>(window.Page(PAGE_PLAYBACK))) {
        // Renames reach this tree by its own update only.
        dlg->DeviceSearch()->TreeModel()->UpdateDevice(kStoreNvr);
        Settle();
        QTreeWidget *tree = dlg->DeviceSearch()->Tree();
        QTreeWidgetItem *renamed = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !renamed; ++it)
            if ((*it)->text(0) == QLatin1String(kLongName))
                renamed = *it;
        Check(renamed != nullptr, QStringLiteral("the playback device list shows the new name"));
        if (renamed)
            tree->scrollToItem(renamed, QAbstractItemView::PositionAtTop);
        Whole(QStringLiteral("the playback device list with a long device name"), CutOrTipped(tree));
        Shot(dlg, "playback-device-list-long-name");
        dlg->hide();
    }

    // The Business tab's sections.
    window.TabButton(TAB_BUSINESS)->click();
    if (auto *business = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS))) {
        business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_STORAGE));
        if (CStorePlanPage *storage = business->StoragePage())
            StorageLongName(window, storage);
        business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_TOURPLAN));
        if (CMonitorPlanWidget *editor = business->PlanEditor()) {
            Settle();
            QTreeView *tree = editor->DeviceTree();
            tree->expandAll();
            Check(!tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QString::fromLatin1(kLongName), 1,
                                        Qt::MatchExactly | Qt::MatchRecursive).isEmpty(),
                  QStringLiteral("the tour plan's device tree shows the new name"));
            Whole(QStringLiteral("the tour plan's device tree with a long device name"), CutOrTipped(tree));
            KeepsItsWidth(window, QStringLiteral("the tour plan with a long device name"));
            Shot(&window, "tour-plan-long-name");
            TourWindow(window, editor, "tour-plan-window-1-long-name");
        }
        business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_TVWALL));
        if (CTVWallOption *wall = business->TVWallOption()) {
            Settle();
            Whole(QStringLiteral("the TV wall's device tree with a long device name"), CutOrTipped(wall->deviceTree()));
        }
        business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_EMAP));
        if (CEMapEditPage *emap = business->EMapPage()) {
            Settle();
            Whole(QStringLiteral("the e-map editor's device tree with a long device name"), CutOrTipped(emap->DeviceTree()));
        }
        business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_ALARMLINK));
        if (CAlarmLinkagePage *rules = business->AlarmLinkPage()) {
            Settle();
            Whole(QStringLiteral("the alarm-linkage page's device tree with a long device name"),
                  CutOrTipped(rules->DeviceTree()));
            KeepsItsWidth(window, QStringLiteral("the alarm linkage with a long device name"));
        }
    }

    // The device page's group tree, with a long group name.
    DeviceGroups(window, kLongGroup, "device-groups-long-name");

    // The Users page's rights tree.
    Users(window, "users-long-name");
    window.TabButton(TAB_MONITOR)->click();
}

void Walk(CMainWidget &window)
{
    KeepsItsWidth(window, QStringLiteral("the Monitor tab"));
    if (auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE)))
        Whole(QStringLiteral("the live device tree"), wholetexts::CutTreeRows(panel->DeviceTree()->View()));
    SearchResults(window);
    Users(window, "users");
    DeviceGroups(window, nullptr, "device-groups");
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
    LongName(window);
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
    // A tour whose first window shows the Store NVR and the Lobby Camera.
    QFile scheme(tree.User() + QStringLiteral("/admin/MonitorScheme.xml"));
    QVERIFY(scheme.open(QIODevice::WriteOnly));
    scheme.write(kTourScheme);
    scheme.close();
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
    QVERIFY2(run.output.contains("PASS: the Users page's rights tree shows its texts whole"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: each user card in view shows its texts whole"), run.output.constData());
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
