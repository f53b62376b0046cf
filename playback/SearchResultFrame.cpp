/*
 * Shows the files a playback search found, one table row each, and turns the user's choice into
 * play or download tasks. slot_InsertRecords takes the results and keeps a copy of local ones, and
 * FillRows rebuilds the table, remembering the list shown in m_shown. Each row's number item holds
 * its index into that list, which RowFile reads back. Play and download requests come either from
 * a row's COpratingCell with its row number or from the bulk buttons with -1, which TakenRows
 * turns into every checked row. A splitter of three labels acts as the table's header, and
 * resizeHeader copies its sizes to the columns.
 */
#include "playback/SearchResultFrame.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchPanelParts.h"
#include "uikit/Buttons.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Info is the default level, so this category's debug output stays off unless it is enabled.
Q_LOGGING_CATEGORY(lcSearchResult, "ovx.playback.results", QtInfoMsg)

namespace {

// Column-0 items keep their row's number in the shown result here.
constexpr int kRowFileRole = 5;
// Devices with this login type get no download link in FillRows.
constexpr int kLoginTypeCloudV1 = 3;

// A borderless, bold, underlined blue text button in the parent's font, which looks like a link.
QToolButton *LinkButton(QWidget *parent, const QString &text)
{
    auto *b = new QToolButton(parent);
    QFont font = parent->font();
    font.setBold(true);
    font.setUnderline(true);
    b->setFont(font);
    b->setCursor(Qt::OpenHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{border:0px;color:blue}"));
    b->setText(text);
    return b;
}

} // namespace

COpratingCell::COpratingCell(int row, QWidget *parent, bool downloadable)
    : QWidget(parent), m_row(row)
{
    auto *layout = new QHBoxLayout(this);
    // No margin above and below: the row is as high as the links need, not
    // more, and a margin would cut their lower part and underline.
    layout->setContentsMargins(downloadable ? 9 : 0, 0, downloadable ? 9 : 0, 0);
    if (!downloadable)
        layout->setAlignment(Qt::AlignLeft);
    m_btnPlay = LinkButton(this, CatalogueText("Playback.Play"));
    m_btnPlay->setObjectName(QStringLiteral("play"));
    connect(m_btnPlay, &QToolButton::clicked, this, &COpratingCell::onPlay);
    layout->addWidget(m_btnPlay);
    if (downloadable) {
        m_btnDownload = LinkButton(this, CatalogueText("Playback.Download"));
        m_btnDownload->setObjectName(QStringLiteral("download"));
        connect(m_btnDownload, &QToolButton::clicked, this, &COpratingCell::onDowload);
        layout->addWidget(m_btnDownload);
    } else {
        layout->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
}

void COpratingCell::onPlay()
{
    // The row number is the one fixed at construction; FillRows makes new cells rather than
    // renumbering old ones.
    emit play(m_row);
}

void COpratingCell::onDowload()
{
    emit download(m_row);
}

CSearchResultFrame::CSearchResultFrame(QWidget *parent, CAppContext *context, Downloader downloader)
    : CTitleDialog(parent), m_ctx(context), m_downloader(std::move(downloader))
{
    // The form is built before Retranslate and the connects, since both use the widgets it makes.
    BuildForm();
    Retranslate();
    // Adds stay-on-top and a minimise button to the flags the title dialog already has.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint);
    connect(m_splitter, &QSplitter::splitterMoved, this, &CSearchResultFrame::resizeHeader);
    connect(m_btnPlayAll, &QToolButton::clicked, this, &CSearchResultFrame::slot_PlayAll);
    connect(m_btnDownLoad, &QToolButton::clicked, this, &CSearchResultFrame::slot_DownAll);
    connect(m_btnSelAll, &QToolButton::clicked, this, &CSearchResultFrame::slot_onSelectAll);
}

void CSearchResultFrame::BuildForm()
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("CSearchResultFrame"));
    m_body->setMinimumSize(672, 546);
    if (m_ctx)
        m_body->setStyleSheet(QStringLiteral("QWidget#CSearchResultFrame{%1}")
                                  .arg(m_ctx->GetStyleValue(QStringLiteral("/MultiView/SUB_BKGround"),
                                                            QStringLiteral("OEMStyle.conf"))));
    // m_bodyLayout is not created in this class; the whole content goes into it through m_body.
    m_bodyLayout->addWidget(m_body);
    auto *layout = new QVBoxLayout(m_body);
    m_lbSearch = new QLabel(m_body);
    QFont bold = m_lbSearch->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_lbSearch->setFont(bold);
    layout->addWidget(m_lbSearch);

    auto *top = new QFrame(m_body);
    top->setObjectName(QStringLiteral("top"));
    top->setMinimumSize(654, 56);
    auto *grid = new QGridLayout(top);
    auto label = [top](const char *name) {
        auto *l = new QLabel(top);
        l->setObjectName(QString::fromLatin1(name));
        // Plain text, so device names and time ranges are shown literally and never read as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    m_lbSearchSource = label("m_lbSearchSource");
    m_lbSource = label("m_lbSource");
    m_lbSearchChn = label("m_lbSearchChn");
    m_lbChannel = label("m_lbChannel");
    m_lbSearchTime = label("m_lbSearchTime");
    m_lbTime = label("m_lbTime");
    grid->addWidget(m_lbSearchSource, 0, 0);
    grid->addWidget(m_lbSource, 0, 1);
    grid->addWidget(m_lbSearchChn, 1, 0);
    grid->addWidget(m_lbChannel, 1, 1);
    grid->addWidget(m_lbSearchTime, 2, 0);
    grid->addWidget(m_lbTime, 2, 1);
    grid->setColumnStretch(1, 1);
    auto button = [this, top](const char *name) {
        auto *b = new CPictureButton(top);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(72, 20);
        if (m_ctx)
            m_ctx->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
        return b;
    };
    m_btnSelAll = button("m_btnSelAll");
    // Select All is a toggle, and its checked state is what slot_onSelectAll receives.
    m_btnSelAll->setCheckable(true);
    m_btnPlayAll = button("m_btnPlayAll");
    m_btnDownLoad = button("m_btnDownLoad");
    // The buttons have a row of their own: the search's time range beside
    // them would be cut.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnSelAll);
    buttons->addWidget(m_btnPlayAll);
    buttons->addWidget(m_btnDownLoad);
    grid->addLayout(buttons, 3, 0, 1, 2);
    layout->addWidget(top);
    auto *line = new QFrame(m_body);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_scrollArea = new QScrollArea(m_body);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{\n\tborder:1px solid rgb(176, 176, 176);\n\tborder-radius:4px;\n"
                                               "\tborder-top-width:0px;\n\tborder-right-width:2px;\n"
                                               "\tborder-bottom-width:2px;\n}\n"));
    // The content has no parent yet; setWidget further down hands it to the scroll area.
    m_bottom = new QWidget;
    m_bottom->setObjectName(QStringLiteral("bottom"));
    m_bottom->resize(650, 412);
    auto *column = new QVBoxLayout(m_bottom);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_bottom);
    m_splitter->setObjectName(QStringLiteral("m_splitter"));
    m_splitter->setHandleWidth(1);
    m_splitter->setMinimumHeight(19);
    if (m_ctx)
        m_splitter->setStyleSheet(
            m_ctx->GetStyleValue(QStringLiteral("/MultiView/ListHead_Split"), QStringLiteral("OEMStyle.conf")));
    // These labels stand in for the table's hidden header; dragging a handle resizes the columns
    // through resizeHeader.
    m_headerNO = new QLabel(m_splitter);
    m_headerNO->setMinimumWidth(65);
    m_headerFile = new QLabel(m_splitter);
    m_headerPlay = new QLabel(m_splitter);
    m_headerPlay->setMinimumWidth(100);
    // Width the window gains goes to the last label, as the table's last
    // column takes it, so the labels stay over their columns.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    column->addWidget(m_splitter);
    // Starts with one empty row; FillRows and slot_ClearResult reset the count.
    m_tableWidget = new QTableWidget(1, 3, m_bottom);
    m_tableWidget->setObjectName(QStringLiteral("m_tableWidget"));
    m_tableWidget->setColumnWidth(0, 50);
    m_tableWidget->setFocusPolicy(Qt::NoFocus);
    m_tableWidget->setAlternatingRowColors(true);
    m_tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableWidget->horizontalHeader()->hide();
    m_tableWidget->verticalHeader()->hide();
    m_tableWidget->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(m_tableWidget, 1);
    m_scrollArea->setWidget(m_bottom);
    layout->addWidget(m_scrollArea, 1);
}

void CSearchResultFrame::Retranslate()
{
    m_lbSearch->setText(CatalogueText("Playback.Query Condition"));
    m_lbSearchSource->setText(CatalogueText("Playback.Query Source:"));
    // Source 1 means local files; any other value shows the device text.
    m_lbSource->setText(CatalogueText(m_source == 1 ? "Playback.Query Local" : "Playback.Query Device"));
    m_lbSearchChn->setText(CatalogueText("Playback.Query Channel:"));
    m_lbSearchTime->setText(CatalogueText("Playback.Query Time:"));
    m_btnSelAll->setText(CatalogueText("Playback.Sel All"));
    m_btnPlayAll->setText(CatalogueText("Playback.Play Selected"));
    m_btnDownLoad->setText(CatalogueText("Playback.Down Selected"));
    m_headerNO->setText(CatalogueText("Playback.No"));
    m_headerFile->setText(CatalogueText("Playback.File"));
    m_headerPlay->setText(CatalogueText("Playback.Play"));
    // The skin's size holds its picture; a longer text widens the button.
    for (CPictureButton *b : {m_btnSelAll, m_btnPlayAll, m_btnDownLoad}) {
        // E.g., a text 90 pixels wide needs 106; a button limited to 72 minimum and 80 maximum
        // then gets 106 for both.
        const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 16;
        b->setMaximumWidth(std::max(b->maximumWidth(), needed));
        b->setMinimumWidth(std::max(b->minimumWidth(), needed));
    }
}

// --- rows

void CSearchResultFrame::slot_InsertRecords(ZR_Record_Result_Info info)
{
    const RECORD_FILE_INFO *files = info.Files();
    // The count is bounded by the list's real size; e.g., nFileCount 50 with 30 files shows 30
    // rows.
    const int count = files ? std::min<int>(info.nFileCount, int(info.files->size())) : 0;
    // An empty result changes nothing, and the table keeps its earlier rows.
    if (count < 1)
        return;
    info.nFileCount = count;
    // The first file's byLocal sets the source for the whole result.
    m_source = files[0].byLocal ? 1 : 0;
    // Only local results are stored for SetSource to show again; device results live only in
    // m_shown.
    if (m_source == 1)
        m_localCopy = info;
    FillRows(info);
}

void CSearchResultFrame::FillRows(const ZR_Record_Result_Info &info)
{
    // Rows are rebuilt from scratch, and the old items and cells go with them.
    m_tableWidget->setRowCount(0);
    m_shown = info;
    const RECORD_FILE_INFO *files = info.Files();
    const int count = files ? std::min<int>(info.nFileCount, int(info.files->size())) : 0;
    // Only device results can offer download links, judged by the first file.
    const bool deviceResult = count > 0 && !files[0].byLocal;
    for (int i = 0; i < count; ++i) {
        const RECORD_FILE_INFO &file = files[i];
        m_tableWidget->insertRow(i);
        auto *number = new QTableWidgetItem(QString::number(i + 1));
        number->setFlags(number->flags() | Qt::ItemIsUserCheckable);
        number->setCheckState(Qt::Unchecked);
        // The index into the shown list is kept on the item so RowFile can map the row back to its
        // file.
        number->setData(kRowFileRole, i);
        m_tableWidget->setItem(i, 0, number);
        const QString format = QStringLiteral("hh:mm:ss");
        // Shows start and end as times of day plus the size, e.g. "08:00:00---08:30:00(1048576)";
        // the dates are not shown.
        m_tableWidget->setItem(i, 1, new QTableWidgetItem(QStringLiteral("%1---%2(%3)")
                                                              .arg(QDateTime::fromSecsSinceEpoch(file.tmStart).toString(format),
                                                                   QDateTime::fromSecsSinceEpoch(file.tmEnd).toString(format))
                                                              .arg(file.nFileSize)));
        bool downloadable = deviceResult;
        if (downloadable) {
            DEVICE_INFO device;
            if (CDataCenter::GetInstance()->CopyDevice(file.nDeviceId, &device)
                && device.nLoginType == kLoginTypeCloudV1)
                downloadable = false;
        }
        auto *cell = new COpratingCell(i, m_tableWidget, downloadable);
        connect(cell, &COpratingCell::play, this, &CSearchResultFrame::slot_btnPlay);
        if (downloadable)
            connect(cell, &COpratingCell::download, this, &CSearchResultFrame::slot_btnDown);
        m_tableWidget->setCellWidget(i, 2, cell);
        // The row grows to the cell's size hint so the links are not cut, but never shrinks below
        // its current height.
        m_tableWidget->setRowHeight(i, std::max(m_tableWidget->rowHeight(i), cell->sizeHint().height()));
    }
    // The header follows the columns the rows need.
    m_tableWidget->setColumnWidth(0, 65);
    m_tableWidget->resizeColumnToContents(1);
    // The third column takes the rest of the viewport, at least 100; e.g., a 600-wide viewport
    // with a 300-wide file column leaves 235.
    const int rest = std::max(100, m_tableWidget->viewport()->width() - 65 - m_tableWidget->columnWidth(1));
    m_splitter->setSizes({65, m_tableWidget->columnWidth(1), rest});
}

void CSearchResultFrame::slot_ClearResult()
{
    m_tableWidget->setRowCount(0);
    // The shown list is emptied along with the rows, so RowFile finds no file afterwards.
    m_shown = ZR_Record_Result_Info();
}

COpratingCell *CSearchResultFrame::Cell(int row) const
{
    // Null when the row has no operation cell.
    return qobject_cast<COpratingCell *>(m_tableWidget->cellWidget(row, 2));
}

bool CSearchResultFrame::RowFile(int row, RECORD_FILE_INFO *out) const
{
    const QTableWidgetItem *item = m_tableWidget->item(row, 0);
    if (!item || !item->data(kRowFileRole).isValid())
        return false;
    const int index = item->data(kRowFileRole).toInt();
    const RECORD_FILE_INFO *files = m_shown.Files();
    // The stored index must still lie within the shown list.
    if (!files || index < 0 || index >= int(m_shown.files->size()))
        return false;
    *out = files[index];
    return true;
}

// --- condition and source

void CSearchResultFrame::slot_onSearched(long lID, int nChannel, QString str, int nSource)
{
    DEVICE_INFO device;
    // The labels change only for a known device; the download button follows nSource either way.
    if (CDataCenter::GetInstance()->CopyDevice(int(lID), &device)) {
        // E.g., channel index 0 shows as the device's display name followed by ":1".
        const QString channel = QStringLiteral("%1:%2").arg(DeviceDisplayName(device)).arg(nChannel + 1);
        m_lbChannel->setText(channel);
        m_lbTime->setText(str);
        if (nSource == 0) {
            m_deviceChannel = channel;
            m_deviceTime = str;
        } else if (nSource == 1) {
            m_localChannel = channel;
            m_localTime = str;
        }
        // A new search unchecks Select All; the rows' own check boxes are not cleared here.
        m_btnSelAll->setChecked(false);
    }
    if (nSource == 0)
        m_btnDownLoad->show();
    else if (nSource == 1)
        m_btnDownLoad->hide();
}

void CSearchResultFrame::slot_chanelListChange(long lDevID, int nChannel, QDateTime beg, QDateTime end, int)
{
    // -1 matches neither source, so the labels change but neither source's saved texts do, and the
    // download button stays as it is.
    slot_onSearched(lDevID, nChannel, SearchSpanText(beg, end), -1);
}

void CSearchResultFrame::SetSource(int source)
{
    // Choosing the current source again does nothing, so the rows shown are kept.
    if (source == m_source)
        return;
    m_source = source;
    // Only files on a device are downloaded.
    m_btnDownLoad->setHidden(source != 0);
    if (source == 0) {
        m_lbSource->setText(CatalogueText("Playback.Query Device"));
        m_lbChannel->setText(m_deviceChannel);
        m_lbTime->setText(m_deviceTime);
        // Device results are not stored, so the table is emptied and sig_ShowDevQueryResult is
        // emitted to have them shown again.
        slot_ClearResult();
        emit sig_ShowDevQueryResult();
    } else if (source == 1) {
        m_lbSource->setText(CatalogueText("Playback.Query Local"));
        m_lbChannel->setText(m_localChannel);
        m_lbTime->setText(m_localTime);
        // Local results come back from the stored copy.
        FillRows(m_localCopy);
    }
}

// --- checking, playing, downloading

void CSearchResultFrame::slot_onSelectAll(bool bAll)
{
    // Rows without a number item are skipped.
    for (int row = 0; row < m_tableWidget->rowCount(); ++row)
        if (QTableWidgetItem *item = m_tableWidget->item(row, 0))
            item->setCheckState(bAll ? Qt::Checked : Qt::Unchecked);
}

QList<int> CSearchResultFrame::TakenRows(int row) const
{
    QList<int> rows;
    // A row from a cell is taken alone, checked or not; -1 from the bulk buttons takes every
    // checked row, in table order.
    if (row >= 0) {
        rows.append(row);
        return rows;
    }
    for (int r = 0; r < m_tableWidget->rowCount(); ++r)
        if (QTableWidgetItem *item = m_tableWidget->item(r, 0))
            if (item->checkState() == Qt::Checked)
                rows.append(r);
    return rows;
}

bool CSearchResultFrame::RowPictureFlag(int row) const
{
    RECORD_FILE_INFO file;
    // Only the first taken row that maps to a file decides picture or recording for the whole
    // request.
    for (int r : TakenRows(row))
        if (RowFile(r, &file))
            return file.byPicture != 0;
    return false;
}

void CSearchResultFrame::slot_btnPlay(int row)
{
    const bool picture = RowPictureFlag(row);
    qCDebug(lcSearchResult, "bPic: %d", picture ? 1 : 0);
    if (picture)
        PlayPicture(row);
    else
        PlayRecords(row);
}

void CSearchResultFrame::slot_PlayAll()
{
    slot_btnPlay(-1);
}

// Adds the files of the taken rows (the first only, when `first`) to a play
// task; false, with the prompt shown, when no row holds a file.
bool CSearchResultFrame::TakeFiles(int row, bool first, Series_Play_Info_t *task)
{
    RECORD_FILE_INFO file;
    for (int r : TakenRows(row)) {
        if (!RowFile(r, &file))
            continue;
        // Source, device and channel come from the last file added, so with several rows the task
        // carries the last row's values.
        task->nSourceId = file.byLocal;
        task->nDeviceId = file.nDeviceId;
        task->nChannel = file.byChannel;
        task->files.push_back(file);
        if (first)
            break;
    }
    if (task->files.empty()) {
        ShowPrompt("System.Prompt", "Tip.Please select one record!");
        return false;
    }
    return true;
}

void CSearchResultFrame::PlayRecords(int row)
{
    Series_Play_Info_t task;
    if (!TakeFiles(row, false, &task))
        return;
    emit sig_startfilePlayback(task);
    // The frame hides once recordings start; picture playback leaves it open.
    hide();
}

void CSearchResultFrame::PlayPicture(int row)
{
    Series_Play_Info_t task;
    // A picture task gets a fresh sequence number as its id (0 without a context) and only the
    // first taken file.
    task.nTaskId = m_ctx ? int(m_ctx->NextSequence()) : 0;
    task.bOpenPicture = true;
    task.bDownload = true;
    if (!TakeFiles(row, true, &task))
        return;
    emit sig_startfilePlayback(task);
}

void CSearchResultFrame::slot_btnDown(int row)
{
    int taken = 0;
    RECORD_FILE_INFO file;
    for (int r : TakenRows(row)) {
        if (!RowFile(r, &file))
            continue;
        // One download task per file, so each is accepted or refused on its own.
        auto task = std::make_unique<DOWNLOAD_TASK_INFO>();
        task->byFile = 1;
        task->nDeviceId = file.nDeviceId;
        task->nChannel = file.byChannel;
        task->nTaskType = 2;
        task->files.push_back(file);
        // A task the queue refuses is deleted here.
        if (m_downloader && m_downloader(std::move(task)))
            ++taken;
    }
    // Success is reported if at least one task was queued, even when others were refused.
    if (taken > 0)
        ShowPrompt("System.Prompt", "Tip.Insert to the download list!", PROMPT_INFORMATION);
    else
        ShowPrompt("System.Prompt", "Tip.Please select one record!");
}

void CSearchResultFrame::slot_DownAll()
{
    slot_btnDown(-1);
}

void CSearchResultFrame::resizeHeader(int, int)
{
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 3)
        return;
    m_tableWidget->setColumnWidth(0, sizes[0]);
    m_tableWidget->setColumnWidth(1, sizes[1] + 1);
    m_tableWidget->setColumnWidth(2, sizes[2]);
    // The content is at least the first two columns plus 92 wide, and otherwise fills the scroll
    // area less 3; e.g., sizes 65 and 300 in a 500-wide area give 497.
    m_bottom->setFixedWidth(std::max(sizes[0] + sizes[1] + 92, m_scrollArea->width() - 3));
}
