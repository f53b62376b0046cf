/*
 * CMySlider wraps a QSlider that has tracking off and takes no focus, and turns three kinds of
 * user change into its own valueChanged: drag moves, page-step clicks on the groove and the step
 * buttons. CSplitter re-sends its section sizes after each show and resize. CMyFilterTreeView puts
 * a search field and button into its header and always shows its own CMyFilterProxyModel. Each
 * edit of the field sets a literal, case-insensitive filter and then expands the top-level rows.
 * The proxy keeps every decoded non-device node and leaves the other rows to the base filter.
 */
#include "uikit/SliderSplitterTree.h"

#include "core/appcontext/AppContext.h"
#include "core/records/TreeItemNode.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>

// Only warnings and above are on by default, so the qCDebug trace in slot_actionTriggered stays
// silent unless this category is enabled.
Q_LOGGING_CATEGORY(lcSlider, "ovx.uikit.slider", QtWarningMsg)

namespace {

const QString kPicSetting = QStringLiteral("PicSetting.Conf");

// The style sheet for the group comes from the picture-setting file, and the button's size comes
// back through the out-parameters. The size is fixed only when both values are positive; otherwise
// the 16×16 bounds set in the constructor remain.
void DressStepButton(QToolButton *button, const QString &group)
{
    int width = 0;
    int height = 0;
    button->setStyleSheet(CAppContext::Instance()->GetToolButtonStyle(group, &width, &height, false, false, kPicSetting));
    if (width > 0 && height > 0)
        button->setFixedSize(width, height);
}

} // namespace

// ---------------------------------------------------------------- CMySlider

CMySlider::CMySlider(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CMySlider"));
    resize(400, 21);
    setWindowTitle(QStringLiteral("Form"));
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    m_btnSub = new QToolButton(this);
    m_btnSub->setObjectName(QStringLiteral("m_btnSub"));
    m_btnSub->setMinimumSize(16, 16);
    m_btnSub->setMaximumSize(16, 16);
    m_layout->addWidget(m_btnSub);

    m_hSlider = new QSlider(this);
    m_hSlider->setObjectName(QStringLiteral("m_hSlider"));
    m_hSlider->setOrientation(Qt::Horizontal);
    m_hSlider->setFocusPolicy(Qt::NoFocus);
    m_hSlider->setTracking(false);
    m_layout->addWidget(m_hSlider);

    m_btnPlus = new QToolButton(this);
    m_btnPlus->setObjectName(QStringLiteral("m_btnPlus"));
    m_btnPlus->setMinimumSize(16, 16);
    m_btnPlus->setMaximumSize(16, 16);
    m_layout->addWidget(m_btnPlus);

    connect(m_btnPlus, &QToolButton::clicked, this, &CMySlider::on_m_btnPlus_clicked);
    connect(m_btnSub, &QToolButton::clicked, this, &CMySlider::on_m_btnSub_clicked);

    DressStepButton(m_btnPlus, QStringLiteral("MYSLIDER_operation_ADD"));
    DressStepButton(m_btnSub, QStringLiteral("MYSLIDER_operation_DEL"));

    // Dragging: tracking is off, so the slider's own valueChanged comes only
    // at release; every move is passed on instead.
    connect(m_hSlider, &QSlider::sliderMoved, this, &CMySlider::valueChanged);
    // actionTriggered comes after sliderPosition has moved by the action but before value() takes
    // it, so slot_actionTriggered reports the position and not value().
    connect(m_hSlider, &QSlider::actionTriggered, this, &CMySlider::slot_actionTriggered);
}

CMySlider::~CMySlider() = default;

int CMySlider::Value() const
{
    return m_hSlider->value();
}

void CMySlider::SetRange(int min, int max)
{
    m_hSlider->setRange(min, max);
}

void CMySlider::SetStepButtonsVisible(bool visible)
{
    m_btnPlus->setVisible(visible);
    m_btnSub->setVisible(visible);
}

// Sets the slider directly. This class's valueChanged is wired only to drags, page steps and the
// step buttons, so a value set here is not echoed back to listeners.
void CMySlider::setValue(int value)
{
    m_hSlider->setValue(value);
}

void CMySlider::slot_actionTriggered(int action)
{
    // Only page steps are passed on here; drags already arrive through sliderMoved.
    const bool pageStep =
        action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
    qCDebug(lcSlider, "-----------%d--%d", action, pageStep ? m_hSlider->sliderPosition() : 64);
    // A click on the groove.
    if (pageStep)
        emit valueChanged(m_hSlider->sliderPosition());
}

void CMySlider::on_m_btnPlus_clicked()
{
    // setValue clamps to the range and the value is emitted regardless, so at the top the press
    // re-sends the same number: with range 0..10 at 10, valueChanged(10) comes again.
    m_hSlider->setValue(m_hSlider->value() + 1);
    emit valueChanged(m_hSlider->value());
}

void CMySlider::on_m_btnSub_clicked()
{
    // At the minimum the press likewise re-sends the unchanged value.
    m_hSlider->setValue(m_hSlider->value() - 1);
    emit valueChanged(m_hSlider->value());
}

// ---------------------------------------------------------------- CSplitter

CSplitter::CSplitter(QWidget *parent)
    : QSplitter(parent)
{
    setStyleSheet(CAppContext::Instance()->GetStyleValue(QStringLiteral("/MultiView/ListHead_Split"),
                                                         QStringLiteral("OEMStyle.conf")));
}

void CSplitter::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The signal takes a non-const reference, so a local list is needed; a receiver that edits it
    // changes only this copy, not the splitter.
    QList<int> list = sizes();
    emit splitterMoved(list);
}

void CSplitter::resizeEvent(QResizeEvent *e)
{
    QSplitter::resizeEvent(e);
    QList<int> list = sizes();
    emit splitterMoved(list);
}

// ---------------------------------------------------------------- CMyFilterProxyModel

CMyFilterProxyModel::CMyFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

// The node is read from column 0 under TREE_NODE_ROLE. A node that decodes and is not a device is
// kept whatever the pattern is, so groups and channels stay visible. A device row, or a row whose
// role does not decode, is judged by the base filter's expression.
bool CMyFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    Tree_Item_Node node;
    if (TreeNodeFromVariant(index.data(TREE_NODE_ROLE), &node) && node.type != TREE_NODE_DEVICE)
        return true;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

// ---------------------------------------------------------------- CMyFilterTreeView

CMyFilterTreeView::CMyFilterTreeView(QWidget *parent)
    : QTreeView(parent)
{
    m_searchEdit = new QLineEdit;
    m_searchButton = new QToolButton(this);
    m_proxy = new CMyFilterProxyModel(this);
    m_bStandardDoubleClick = true;

    QHBoxLayout *headerLayout = new QHBoxLayout(header());
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    m_searchEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    headerLayout->addWidget(m_searchEdit);
    headerLayout->addWidget(m_searchButton);

    // The base setModel is called directly because this class's setModel only replaces the proxy's
    // source; the view shows m_proxy for its whole life.
    QTreeView::setModel(m_proxy);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_searchButton->setStyleSheet(
        QStringLiteral("QToolButton{border:1px solid #CCCCCC; border-left:0px;background-image:url(%1);"
                       "background-repeat:no-repeat;background-position:center;} "
                       "QToolButton:pressed{border-style:inset;}")
            .arg(CAppContext::Instance()->GetIconPath(QStringLiteral("search"), QStringLiteral("MainWnd"))));
    m_searchEdit->setStyleSheet(QStringLiteral(
        "QLineEdit{border:1px solid #CCCCCC;border-right:0px;border-top-right-radius:0px;"
        "border-bottom-right-radius:0px;background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgba(254, 254, 254, 255), stop:0.339795 rgba(237, 237, 237, 255), "
        "stop:1 rgba(255, 255, 255, 255));}"));

    connect(m_searchEdit, &QLineEdit::textChanged, this, &CMyFilterTreeView::searchActived);
}

void CMyFilterTreeView::setModel(QAbstractItemModel *model)
{
    m_proxy->setSourceModel(model);
}

void CMyFilterTreeView::SetDoubleClickExpand(bool on)
{
    m_bStandardDoubleClick = on;
}

void CMyFilterTreeView::patternChanged(const QString &pattern)
{
    // The operator types names and addresses, not patterns: every character
    // stands for itself.
    m_proxy->setFilterRegularExpression(
        QRegularExpression(QRegularExpression::escape(pattern), QRegularExpression::CaseInsensitiveOption));
}

void CMyFilterTreeView::searchActived(const QString &text)
{
    patternChanged(text);
    // The new filter has already been applied, so only top-level rows that survived it are
    // expanded; deeper levels keep their state.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (!isExpanded(index))
            expand(index);
    }
}

void CMyFilterTreeView::mousePressEvent(QMouseEvent *e)
{
    // buttons() must equal exactly one button, so a press while another button is held emits
    // neither signal. For a right press the base handler runs first so that currentIndex is the
    // pressed row, and then runs again at the end. A left press is reported from the hit position
    // before the base handler has moved the current index.
    if (e->buttons() == Qt::RightButton) {
        QTreeView::mousePressEvent(e);
        const QModelIndex current = currentIndex();
        if (current.isValid())
            emit rightClicked(current);
    } else if (e->buttons() == Qt::LeftButton) {
        const QModelIndex index = indexAt(e->pos());
        if (index.isValid())
            emit leftClicked(index, e);
    }
    QTreeView::mousePressEvent(e);
}

void CMyFilterTreeView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // When standard double click is on, the base handler deals with the event. Otherwise only
    // doubleClicked is emitted, with the current index, and the row does not expand or collapse.
    if (m_bStandardDoubleClick) {
        QTreeView::mouseDoubleClickEvent(e);
        return;
    }
    emit doubleClicked(currentIndex());
}
