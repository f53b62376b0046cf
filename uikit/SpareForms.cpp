/*
 * CPathListEditer is a dialog that edits a ';'-separated folder list as one-column table rows.
 * Plus inserts a folder chosen in a directory dialog, minus removes the current row, and OK or
 * Cancel close it. CMytableWidget lists a task's windows as rows: in mode 0 only the chosen
 * window, otherwise each window up to a count. Each row shows the window number (from 1) and, when
 * there is one, the first channel of that window. Its lookup helpers relate row indexes to those
 * window numbers and to a row's place among the rows of the same window.
 */
#include "uikit/SpareForms.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "uikit/NameFit.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QToolButton>


Q_LOGGING_CATEGORY(lcSpareForms, "ovx.uikit.spareforms", QtWarningMsg)

// ---------------------------------------------------------------- CPathListEditer

CPathListEditer::CPathListEditer(QWidget *parent)
    : QDialog(parent)
{
    resize(400, 300);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setContentsMargins(11, 11, 11, 11);

    m_pathList = new QTableWidget(this);
    m_pathList->setObjectName(QStringLiteral("m_pathList"));
    m_pathList->setColumnCount(1);
    m_pathList->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Paths")));
    m_pathList->horizontalHeader()->setVisible(false);
    m_pathList->verticalHeader()->setVisible(false);
    m_pathList->horizontalHeader()->setStretchLastSection(true);
    m_pathList->verticalHeader()->setDefaultSectionSize(16);
    // The rows are fixed at 16 pixels, so long paths are cut with an ellipsis and shown whole on
    // hover instead of wrapping.
    namefit::OneLineCells(m_pathList);
    m_pathList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pathList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridLayout->addWidget(m_pathList, 0, 0, 1, 5);

    m_btnPlus = new QToolButton(this);
    m_btnPlus->setObjectName(QStringLiteral("m_btnPlus"));
    m_btnPlus->setMinimumSize(24, 24);
    m_gridLayout->addWidget(m_btnPlus, 1, 0, 1, 1);

    m_btnDiv = new QToolButton(this);
    m_btnDiv->setObjectName(QStringLiteral("m_btnDiv"));
    m_btnDiv->setMinimumSize(24, 24);
    m_gridLayout->addWidget(m_btnDiv, 1, 1, 1, 1);

    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_gridLayout->addWidget(m_line, 2, 0, 1, 5);

    const CInitLanguage *language = CInitLanguage::Instance();
    m_btnOK = new QToolButton(this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnOK->setText(language->GetString(QStringLiteral("OK")));
    m_gridLayout->addWidget(m_btnOK, 3, 3, 1, 1);

    m_btnCancle = new QToolButton(this);
    m_btnCancle->setObjectName(QStringLiteral("m_btnCancle"));
    m_btnCancle->setText(language->GetString(QStringLiteral("Cancel")));
    m_gridLayout->addWidget(m_btnCancle, 3, 4, 1, 1);

    const CAppContext *ctx = CAppContext::Instance();
    m_btnPlus->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("zoomin"), QStringLiteral("MainWnd"))));
    m_btnDiv->setIcon(QIcon(ctx->GetIconPath(QStringLiteral("zoomout"), QStringLiteral("MainWnd"))));

    connect(m_btnPlus, &QToolButton::clicked, this, &CPathListEditer::on_m_btnPlus_clicked);
    connect(m_btnDiv, &QToolButton::clicked, this, &CPathListEditer::on_m_btnDiv_clicked);
    connect(m_btnOK, &QToolButton::clicked, this, &CPathListEditer::on_m_btnOK_clicked);
    connect(m_btnCancle, &QToolButton::clicked, this, &CPathListEditer::on_m_btnCancle_clicked);
}

// Each non-empty cell is followed by ';': rows "C:/a", "" and "D:/b" give "C:/a;D:/b;". An empty
// table gives an empty string.
QString CPathListEditer::GetPaths() const
{
    QString paths;
    for (int row = 0; row < m_pathList->rowCount(); ++row) {
        const QTableWidgetItem *item = m_pathList->item(row, 0);
        if (item && !item->text().isEmpty())
            paths += item->text() + QLatin1Char(';');
    }
    return paths;
}

void CPathListEditer::SetPaths(const QString &paths)
{
    // Empty parts are kept, so "C:/a;D:/b;" gives three rows with an empty last one, which
    // GetPaths skips again. An empty string gives one empty row.
    const QStringList parts = paths.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    m_pathList->clear();
    m_pathList->setColumnCount(1);
    m_pathList->setRowCount(parts.size());
    for (int row = 0; row < parts.size(); ++row)
        m_pathList->setItem(row, 0, new QTableWidgetItem(parts.at(row)));
}

QString CPathListEditer::ChooseFolder()
{
    return QFileDialog::getExistingDirectory(this, CInitLanguage::Instance()->GetString(QStringLiteral("Preview Directory")),
                                             QDir::currentPath(), QFileDialog::ShowDirsOnly);
}

void CPathListEditer::on_m_btnPlus_clicked()
{
    const QString folder = ChooseFolder();
    if (folder.isEmpty())
        return;
    // The folder goes above the current row; with no current row it goes to the top.
    int row = m_pathList->currentRow();
    if (row < 0)
        row = 0;
    m_pathList->insertRow(row);
    m_pathList->setItem(row, 0, new QTableWidgetItem(folder));
}

void CPathListEditer::on_m_btnDiv_clicked()
{
    const int row = m_pathList->currentRow();
    if (row >= 0)
        m_pathList->removeRow(row);
}

void CPathListEditer::on_m_btnOK_clicked()
{
    accept();
}

void CPathListEditer::on_m_btnCancle_clicked()
{
    reject();
}

// ---------------------------------------------------------------- CMytableWidget

CMytableWidget::CMytableWidget(QWidget *parent)
    : QTableWidget(parent)
{
}

CMytableWidget::CMytableWidget(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    // Only this constructor connects itemChanged to the debug trace; the default one does not.
    connect(this, &QTableWidget::itemChanged, this, &CMytableWidget::slot_ItemChange);
}

// A window the task does not have adds no row. Only the window's first channel is shown; without
// one the row holds just the window number. The device name stays empty when the data center or
// the device is missing.
void CMytableWidget::AddWindowRow(int index, const XMLTask *task)
{
    const XMLWindow *window = task->GetWindow(index);
    if (!window)
        return;
    const int row = rowCount();
    insertRow(row);
    setItem(row, COL_WINDOW, new QTableWidgetItem(QString::number(index + 1)));
    const std::vector<XMLChannel *> &channels = window->Channels();
    if (channels.empty() || !channels.front())
        return;
    const XMLChannel *channel = channels.front();
    QString name;
    if (CDataCenter *dc = CDataCenter::GetInstance()) {
        const std::optional<DEVICE_INFO> device = dc->CopyDevice(channel->id);
        if (device)
            name = DeviceDisplayName(*device);
    }
    setItem(row, COL_DEVICE, new QTableWidgetItem(name));
    setItem(row, COL_CHANNEL, new QTableWidgetItem(QString::number(channel->no + 1)));
    setItem(row, COL_STREAM, new QTableWidgetItem(QString::number(channel->subStream)));
    setItem(row, COL_STAY, new QTableWidgetItem(QString::number(channel->timeSpan)));
}

void CMytableWidget::FillFromTask(const XMLTask *task, int windowCount)
{
    // Rows are removed, and columns are only ever added, up to COLUMN_COUNT.
    clearContents();
    setRowCount(0);
    if (columnCount() < COLUMN_COUNT)
        setColumnCount(COLUMN_COUNT);
    if (!task)
        return;
    // In mode 0 only m_nChosenWindow is shown. Otherwise windowCount is clamped to 0..kMaxWindows:
    // a count of 5 tries windows 0 to 4, shown as 1 to 5.
    if (m_nMode == 0) {
        AddWindowRow(m_nChosenWindow, task);
        return;
    }
    const int count = qBound(0, windowCount, XMLTask::kMaxWindows);
    for (int index = 0; index < count; ++index)
        AddWindowRow(index, task);
}

// A missing cell or text that is not a number gives 0.
int CMytableWidget::WindowNumberAt(int row) const
{
    const QTableWidgetItem *cell = item(row, COL_WINDOW);
    bool ok = false;
    const int number = cell ? cell->text().toInt(&ok) : 0;
    return ok ? number : 0;
}

// Counts rows from the top while the window number stays below limit, stopping at the first that
// does not: numbers 1, 1, 2, 3 with limit 3 give 3. Mode 0 gives 0.
int CMytableWidget::LeadingRowsBelow(int limit) const
{
    if (m_nMode == 0)
        return 0;
    int rows = 0;
    while (rows < rowCount() && WindowNumberAt(rows) < limit)
        ++rows;
    return rows;
}

// Counts the earlier rows with the same window number: for numbers 1, 2, 2, 2, row 3 gives 2. Mode
// 0 gives 0 and a row out of range gives -1.
int CMytableWidget::PositionInWindow(int row) const
{
    if (m_nMode == 0)
        return 0;
    if (row < 0 || row >= rowCount())
        return -1;
    const int number = WindowNumberAt(row);
    int position = 0;
    for (int r = 0; r < row; ++r)
        if (WindowNumberAt(r) == number)
            ++position;
    return position;
}

// Returns the row of the n-th entry, counted from 0, with that window number: for numbers 1, 2, 2,
// 2, window 2 with n 2 gives row 3. It gives -1 when there is no such entry, when n is negative or
// in mode 0.
int CMytableWidget::RowOfEntry(int windowNumber, int n) const
{
    if (m_nMode == 0 || n < 0)
        return -1;
    int seen = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (WindowNumberAt(row) != windowNumber)
            continue;
        if (seen == n)
            return row;
        ++seen;
    }
    return -1;
}

// The base handler runs first, so the selection is already updated when receivers of
// sig_rbtnPressed run.
void CMytableWidget::mousePressEvent(QMouseEvent *e)
{
    QTableWidget::mousePressEvent(e);
    if (e->button() == Qt::RightButton)
        emit sig_rbtnPressed();
}

void CMytableWidget::slot_ItemChange(QTableWidgetItem *)
{
    qCDebug(lcSpareForms) << "itemchanged";
}
