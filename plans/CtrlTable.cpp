/*
 * Builds a framed table whose rows are widgets of their own: CMyCtrlTable keeps a header splitter
 * of captions over a scroll area of CMyTableItem rows, and CMyHeaderLabel paints one cell. When a
 * header handle moves or the table is shown, the table emits splitterMoved with the header widths,
 * the outer two narrowed by 3 pixels, and every row connected in AddRow copies them into its own
 * cell splitter. A row's event filter switches it between its cell strip and its detail area, and
 * its delete button emits released, which the table's remove slot answers by discarding the row.
 * Captions must exist before rows are added, since AddRow takes a row's column count from them.
 */
#include "plans/CtrlTable.h"

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "plans/PlanLog.h"
#include "uikit/NameFit.h"
#include "uikit/PlainTexts.h"
#include "uikit/SliderSplitterTree.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Grey 1-pixel handles between cells, and a vertical gradient on frames named "header", the name
// SetColumnCount gives each cell.
const char kCellSplitterStyle[] =
    "QSplitter::handle{background-color:rgb(176, 176, 176);}"
    "QFrame#header{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, 255));}";
// The same gradient for the widget named "center", which is the name BuildCommon gives the detail
// area.
const char kDetailStyle[] =
    "QWidget#center{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, 255));}";

// The delete button: its size, and the room it takes right of a row's cells
// (its distance from the row's right edge).
constexpr int kDeleteSize = 15;
// Used four ways: the spacer's width, the detail area's right margin, the button's offset from the
// row's right edge, and the width ApplySizes takes from the last cell.
constexpr int kDeleteRoom = 20;
// The detail area's margin left and right of its contents.
constexpr int kDetailMargin = 6;

// The outer two widths 3 pixels narrower (the rows' frame), when there are two.
void NarrowOuter(QList<int> &sizes)
{
    // Example: {100, 80, 120} becomes {97, 80, 117}; a single width, such as the window table's
    // one caption, is left whole.
    if (sizes.size() > 1) {
        sizes.first() -= 3;
        sizes.last() -= 3;
    }
}

} // namespace

// ---------------------------------------------------------------- CMyHeaderLabel

CMyHeaderLabel::CMyHeaderLabel(const QString &text, QWidget *parent) : QFrame(parent), m_text(text) {}

void CMyHeaderLabel::SetText(const QString &text)
{
    m_text = text;
    // SetText does not repaint; SetTexts calls update after it.
    UpdateTip();
}

QRect CMyHeaderLabel::TextRect() const
{
    // A 3-pixel left inset; elision and painting both use this rect, so the tool tip decision
    // matches what is drawn.
    return rect().adjusted(3, 0, 0, 0);
}

QString CMyHeaderLabel::ShownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, TextRect().width());
}

void CMyHeaderLabel::UpdateTip()
{
    // The tool tip is empty while the text fits; once it is elided, the tip carries the whole text
    // through PlainTexts::ToolTip.
    setToolTip(ShownText() == m_text ? QString() : PlainTexts::ToolTip(m_text));
}

void CMyHeaderLabel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter painter(this);
    // The frame is painted first, then the elided text, left-aligned and centred vertically.
    painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

void CMyHeaderLabel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // A new width changes the elision, so the tool tip is worked out again.
    UpdateTip();
}

// ---------------------------------------------------------------- CMyTableItem

CMyTableItem::CMyTableItem(QWidget *parent) : QFrame(parent)
{
    BuildCommon();
    // CreateDetails is virtual, but a call made inside a constructor runs CMyTableItem's own
    // version.
    CreateDetails();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
}

// This row gets no details grid, so Texts gives only the cell texts and SetDetailTexts changes
// nothing.
CMyTableItem::CMyTableItem(QWidget *content, QWidget *parent) : QFrame(parent), m_content(content)
{
    BuildCommon();
    if (m_content)
        m_detailLayout->addWidget(m_content);
}

void CMyTableItem::BuildCommon()
{
    setObjectName(QStringLiteral("item"));
    setStyleSheet(QStringLiteral("QFrame#item{border:1px solid #B0B0B0; border-radius:4px;}"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    // The row's layout holds the cell strip (splitter plus spacer) above the hidden detail area;
    // the delete button floats outside it and resizeEvent places it.
    m_layout->setSizeConstraint(QLayout::SetMaximumSize);

    m_cellSplitter = new QSplitter(Qt::Horizontal, this);
    m_cellSplitter->setMinimumHeight(20);
    // Fixed at 20 pixels, the header's height, so rows and captions line up.
    m_cellSplitter->setMaximumHeight(20);
    m_cellSplitter->setHandleWidth(1);
    m_cellSplitter->setStyleSheet(QString::fromLatin1(kCellSplitterStyle));
    QHBoxLayout *cells = new QHBoxLayout;
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    cells->addWidget(m_cellSplitter);
    m_deleteRoom = new QSpacerItem(kDeleteRoom, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    cells->addItem(m_deleteRoom);
    m_layout->addLayout(cells);

    // The button is in no layout; resizeEvent positions it, and the event filter catches its
    // release.
    m_deleteBtn = new QToolButton(this);
    m_deleteBtn->setText(QStringLiteral("X"));
    m_deleteBtn->setFixedSize(kDeleteSize, kDeleteSize);
    m_deleteBtn->setStyleSheet(QStringLiteral("QToolButton{border:0px;}"));
    m_deleteBtn->installEventFilter(this);

    m_detail = new QWidget(this);
    // Hidden at first, so a new row shows its cells.
    m_detail->hide();
    m_detail->setObjectName(QStringLiteral("center"));
    m_detail->setStyleSheet(QString::fromLatin1(kDetailStyle));
    m_detailCaption = new QLabel(QStringLiteral("header"), m_detail);
    m_detailCaption->setTextFormat(Qt::PlainText);
    m_detailCaption->setMinimumHeight(20);
    // The caption reads "header" until SetTexts replaces it; the filter folds the detail area when
    // the caption is pressed.
    m_detailCaption->installEventFilter(this);
    m_detailLayout = new QVBoxLayout(m_detail);
    // The right margin keeps the caption clear of the delete button.
    m_detailLayout->setContentsMargins(kDetailMargin, 0, kDeleteRoom, 0);
    m_detailLayout->setAlignment(Qt::AlignTop);
    m_detailLayout->addWidget(m_detailCaption);
    m_layout->addWidget(m_detail);
}

void CMyTableItem::CreateDetails()
{
    CInitLanguage *lang = CInitLanguage::Instance();
    QGridLayout *grid = new QGridLayout;
    grid->setContentsMargins(1, 1, 1, 1);
    // Three rows, each a catalogue label with a value label; m_detailValues keeps the value labels
    // in model, IP, port order, which is the order SetDetailTexts fills them.
    const char *keys[] = {"Monitor.Device Model:", "Monitor.IP:", "Monitor.Port:"};
    for (int row = 0; row < 3; ++row) {
        const QString text = lang->GetString(QString::fromLatin1(keys[row]));
        grid->addWidget(new QLabel(text, m_detail), row, 0);
        QLabel *value = new QLabel(text, m_detail);
        value->setTextFormat(Qt::PlainText);
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        grid->addWidget(value, row, 1);
        m_detailValues.append(value);
    }
    m_detailLayout->addLayout(grid);
}

void CMyTableItem::SetColumnCount(int n)
{
    // Deleting the old cells also takes them out of the splitter, since they are its children.
    qDeleteAll(m_cells);
    m_cells.clear();
    for (int i = 0; i < n; ++i) {
        CMyHeaderLabel *cell = new CMyHeaderLabel(QString(), m_cellSplitter);
        cell->setObjectName(QStringLiteral("header"));
        cell->setStyleSheet(QStringLiteral("QFrame#header{padding:3px;}"));
        // The filter, together with the object name "header", lets a press on any cell unfold the
        // detail area.
        cell->installEventFilter(this);
        m_cellSplitter->addWidget(cell);
        m_cells.append(cell);
        // Widths come from the header only: the operator drags no row handle.
        if (QSplitterHandle *handle = m_cellSplitter->handle(i))
            handle->setEnabled(false);
    }
}

void CMyTableItem::SetTexts(const QStringList &texts)
{
    // Texts past the last cell are ignored, and cells with no text keep their old one.
    for (int k = 0; k < texts.size() && k < m_cells.size(); ++k) {
        m_cells.at(k)->SetText(texts.at(k));
        m_cells.at(k)->update();
    }
    // Example: for {id, name, channel, stay, stream} the caption shows the name; an empty list
    // leaves the caption as it is.
    if (texts.size() == 1)
        m_detailCaption->setText(texts.first());
    else if (texts.size() > 1)
        m_detailCaption->setText(texts.at(1));
}

void CMyTableItem::SetDetailTexts(const QStringList &values)
{
    for (int i = 0; i < values.size() && i < m_detailValues.size(); ++i)
        m_detailValues.at(i)->setText(values.at(i));
}

QStringList CMyTableItem::Texts() const
{
    QStringList texts;
    // Cell texts come first, so index 0 is the first column; MonitorPlanWidget reads indexes 0, 2,
    // 3 and 4 of this list.
    for (const CMyHeaderLabel *cell : m_cells)
        texts.append(cell->Text());
    for (const QLabel *value : m_detailValues)
        texts.append(value->text());
    return texts;
}

void CMyTableItem::ShowDetail(bool show)
{
    // Cell strip and detail area are switched together, so only one of them shows at a time.
    m_cellSplitter->setVisible(!show);
    m_detail->setVisible(show);
}

bool CMyTableItem::IsDetailShown() const
{
    // isHidden, unlike isVisible, still gives the answer while the row itself is hidden or not yet
    // shown.
    return !m_detail->isHidden();
}

void CMyTableItem::SetDeleteButtonVisible(bool visible)
{
    m_deleteBtn->setVisible(visible);
    // A hidden button frees its room: the spacer shrinks to 0 and the caption's right margin goes
    // back to kDetailMargin.
    m_deleteRoom->changeSize(visible ? kDeleteRoom : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The detail caption ends left of the button as well.
    m_detailLayout->setContentsMargins(kDetailMargin, 0, visible ? kDeleteRoom : kDetailMargin, 0);
    // The spacer changed size, so the layout is invalidated and recomputed.
    m_layout->invalidate();
    ApplySizes();
}

void CMyTableItem::setSizes(QList<int> &sizes)
{
    // A copy: the same list goes to every row.
    m_sizes = sizes;
    ApplySizes();
}

void CMyTableItem::ApplySizes()
{
    // The last cell gives the delete button its room, so the other cells
    // stay under their captions.
    QList<int> sizes = m_sizes;
    // Example: {97, 80, 117} with the button shown becomes {97, 80, 97}; a last width under 20
    // becomes 0.
    if (!sizes.isEmpty() && !m_deleteBtn->isHidden())
        sizes.last() = std::max(0, sizes.last() - kDeleteRoom);
    m_cellSplitter->setSizes(sizes);
}

bool CMyTableItem::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_deleteBtn && type == QEvent::MouseButtonRelease) {
        bool sucess = false;
        // sucess starts false; the connected remove slot sets it to true when it takes the
        // request, and a true result consumes the release.
        emit released(index, sucess);
        // A removed row goes later (deleteLater), so it is still whole here.
        return sucess;
    }
    // Only presses and double-clicks count: one on the caption folds the detail area, one on a
    // cell named "header" unfolds it.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (watched == m_detailCaption)
            ShowDetail(false);
        else if (watched->objectName() == QLatin1String("header"))
            ShowDetail(true);
    }
    return QFrame::eventFilter(watched, event);
}

void CMyTableItem::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // The button sits 20 pixels left of the right edge and 5 below the top; raise keeps it above
    // the splitter.
    m_deleteBtn->move(width() - kDeleteRoom, 5);
    m_deleteBtn->raise();
}

void CMyTableItem::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Adding the content to m_detailLayout makes m_detail its parent again.
    if (m_content && m_content->parentWidget() != m_detail) {
        // Taken back from the centre column where its own tab showed it.
        m_detailLayout->addWidget(m_content);
        m_content->setVisible(true);
    } else if (m_content) {
        // The content is hidden when its tab is left, so it is shown again along with the row.
        m_content->setVisible(true);
    }
}

// ---------------------------------------------------------------- CMyCtrlTable

CMyCtrlTable::CMyCtrlTable(QWidget *parent) : QFrame(parent), m_owner(parent)
{
    setObjectName(QStringLiteral("table"));
    CAppContext *ctx = CAppContext::Instance();
    // OEM type 0 gets a plain border; any other type adds the background that OemValue returns.
    if (ctx->GetOemType() == 0)
        setStyleSheet(QStringLiteral("QFrame#table{border:1px solid #B0B0B0; border-radius:4px;}"));
    else
        setStyleSheet(QStringLiteral("QFrame#table{border:1px solid #B0B0B0; border-radius:4px;%1}")
                          .arg(planpages::OemValue("/MultiView/SUB_BKGround")));
    setMinimumHeight(200);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    QVBoxLayout *main = new QVBoxLayout(this);
    main->setContentsMargins(1, 1, 1, 1);
    main->setSpacing(1);

    m_header = new CSplitter(this);
    m_header->setOrientation(Qt::Horizontal);
    m_header->setMinimumHeight(20);
    m_header->setMaximumHeight(20);
    m_header->setHandleWidth(1);
    // Both signals end in an emit of the table's splitterMoved, which carries the narrowed widths
    // to every row.
    connect(m_header, &QSplitter::splitterMoved, this, qOverload<int, int>(&CMyCtrlTable::moveSplitter));
    connect(m_header, &CSplitter::splitterMoved, this, qOverload<QList<int> &>(&CMyCtrlTable::moveSplitter));
    main->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_center = new QWidget(m_scroll);
    m_center->setObjectName(QStringLiteral("center"));
    if (ctx->GetOemType() == 0)
        m_center->setStyleSheet(QStringLiteral("QWidget#center{border:0px;background:rgba(255,255,255,0);}"));
    m_rowsLayout = new QVBoxLayout(m_center);
    m_rowsLayout->setContentsMargins(3, 3, 3, 3);
    m_rowsLayout->setSpacing(3);
    m_rowsLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_center);
    // The rows widget follows the viewport's width, and the top alignment keeps the rows stacked
    // from the top.
    m_scroll->setWidgetResizable(true);
    main->addWidget(m_scroll);
}

void CMyCtrlTable::SetHeaderLabels(const QStringList &texts)
{
    // A caption asks for its text's room but takes less when the table has
    // no more: it is then cut with an ellipsis and whole as its tool tip,
    // and the table never widens the page it sits on.
    for (const QString &text : texts) {
        QLabel *label = new CElidingLabel(text, m_header);
        label->setStyleSheet(QStringLiteral("QLabel{padding:3px;}"));
        m_header->addWidget(label);
        // The number of labels in m_headerLabels is the column count AddRow gives each row.
        m_headerLabels.append(label);
    }
}

QList<int> CMyCtrlTable::RowSizes() const
{
    QList<int> sizes = m_header->sizes();
    // Example: header widths {100, 80, 120} give rows {97, 80, 117}.
    NarrowOuter(sizes);
    return sizes;
}

int CMyCtrlTable::AddRow(CMyTableItem *row)
{
    // Indexes only grow, so a removed row's index stays unused until Clear sets the counter back
    // to 0.
    const int index = m_nextIndex++;
    row->index = index;
    row->SetColumnCount(m_headerLabels.size());
    QList<int> sizes = RowSizes();
    row->setSizes(sizes);
    m_rows.insert(index, row);
    m_rowsLayout->addWidget(row);
    // A widget added to a parent that is already visible has to be shown explicitly.
    if (isVisible())
        row->show();
    // Later header drags reach the row through this connection; the row gets its starting widths
    // from the setSizes call above.
    connect(this, &CMyCtrlTable::splitterMoved, row, &CMyTableItem::setSizes);
    // By name, so a derived table's own remove slot takes the request.
    connect(row, SIGNAL(released(int, bool &)), this, SLOT(remove(int, bool &)));
    return index;
}

void CMyCtrlTable::DiscardRow(CMyTableItem *row)
{
    // The row leaves the map first, so RowAt and remove no longer find it while it waits for
    // deletion.
    m_rows.remove(row->index);
    disconnect(row, nullptr, this, nullptr);
    // Both directions are cut, so no widths and no removal requests reach a row that is about to
    // be deleted.
    disconnect(this, nullptr, row, nullptr);
    m_rowsLayout->removeWidget(row);
    // The row is hidden at once because it is only deleted after control returns to the event
    // loop.
    row->hide();
    row->deleteLater();
}

bool CMyCtrlTable::remove(int index, bool &sucess)
{
    if (index < 0 || index > m_nextIndex) {
        sucess = false;
        return false;
    }
    // An index that passes the check but names no row, such as one already removed, still reports
    // success.
    if (CMyTableItem *row = m_rows.value(index, nullptr))
        DiscardRow(row);
    sucess = true;
    return true;
}

void CMyCtrlTable::Clear()
{
    // The map is copied first because DiscardRow removes entries from it during the loop.
    const QList<CMyTableItem *> rows = m_rows.values();
    for (CMyTableItem *row : rows)
        DiscardRow(row);
    m_rows.clear();
    // Index numbering starts again at 0.
    m_nextIndex = 0;
}

void CMyCtrlTable::SetRowVisible(int index, bool visible)
{
    if (CMyTableItem *row = m_rows.value(index, nullptr))
        row->setVisible(visible);
}

void CMyCtrlTable::ShowRowDetails(bool show)
{
    // Every row in the map is set, hidden ones included.
    for (CMyTableItem *row : qAsConst(m_rows))
        row->ShowDetail(show);
}

CMyTableItem *CMyCtrlTable::RowAt(int index) const
{
    return m_rows.value(index, nullptr);
}

QStringList CMyCtrlTable::MimeTypes()
{
    // The format Qt's item views use for dragged rows.
    return {QStringLiteral("application/x-qabstractitemmodeldatalist")};
}

void CMyCtrlTable::moveSplitter(QList<int> &sizes)
{
    if (sizes.size() < 2)
        return;
    // The caller's list is narrowed in place, and that same list is sent to every row.
    NarrowOuter(sizes);
    emit splitterMoved(sizes);
}

void CMyCtrlTable::moveSplitter(int, int)
{
    // The handle's position and index are ignored; the widths are read again from the header.
    QList<int> sizes = RowSizes();
    if (sizes.size() > 1)
        emit splitterMoved(sizes);
}

void CMyCtrlTable::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    QList<int> sizes = RowSizes();
    // Rows take the header's widths as they stand when the table appears; a single column sends
    // nothing.
    if (sizes.size() > 1)
        emit splitterMoved(sizes);
}
