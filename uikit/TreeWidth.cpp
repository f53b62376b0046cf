/*
 * Measures the width a tree view needs for all its rows and keeps a holder widget at that width.
 * RowsWidth recurses through every row of column 0, whatever is expanded, asking the delegate for
 * each size with RowOption's option and adding indentation. FitPaneWidth makes the column stretch,
 * then FollowRows applies the clamped width at once and again after model changes. A zero-delay
 * timer on the holder runs each refit, and a shared flag folds a burst of changes into one.
 */
#include "uikit/TreeWidth.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

namespace treewidth {

QStyleOptionViewItem RowOption(const QTreeView *tree)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.fontMetrics = tree->fontMetrics();
    option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(16, 16);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    return option;
}

int RowsWidth(const QTreeView *tree)
{
    const QAbstractItemModel *model = tree->model();
    if (!model)
        return 0;
    const QStyleOptionViewItem option = RowOption(tree);
    int widest = 0;
    const int step = tree->indentation();
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // Example: with a decorated root, indentation 20 and depth 1, 40 pixels are added to
            // the delegate's width.
            const int indent = (depth + (tree->rootIsDecorated() ? 1 : 0)) * step;
            widest = std::max(widest, indent + tree->itemDelegate(index)->sizeHint(option, index).width());
            walk(index, depth + 1);
        }
    };
    walk(tree->rootIndex(), 0);
    int scrollBar = 0;
    if (tree->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    // Example: widest row 150, frame 1 and scroll bar extent 16 give 150 + 2 + 16 + 2 = 170. The
    // bar is counted unless its policy is always off, even while it is hidden.
    return widest + 2 * tree->frameWidth() + scrollBar + 2;
}

namespace {

// Runs `apply` with the rows' width now and once per event loop turn after
// the tree's model changed.
template <typename Fit>
void FollowRows(QTreeView *tree, QWidget *holder, Fit apply)
{
    QPointer<QTreeView> view(tree);
    // Shared by fit and later; fit clears it before measuring, so a change made during apply
    // schedules another pass.
    auto pending = std::make_shared<bool>(false);
    auto fit = [view, pending, apply] {
        *pending = false;
        if (view)
            apply(RowsWidth(view));
    };
    auto later = [holder, pending, fit] {
        if (*pending)
            return;
        *pending = true;
        QTimer::singleShot(0, holder, fit);
    };
    fit();
    const QAbstractItemModel *model = tree->model();
    // Without a model, the single fit measures 0, and a model set later is not followed.
    if (!model)
        return;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, holder, later);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, holder, later);
    QObject::connect(model, &QAbstractItemModel::modelReset, holder, later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, holder, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, holder, later);
}

} // namespace

void FillViewWidth(QTreeView *tree)
{
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    tree->setTextElideMode(Qt::ElideRight);
}

void FitPaneWidth(QTreeView *tree, QWidget *holder, int least, int cap, int extra)
{
    FillViewWidth(tree);
    FollowRows(tree, holder, [holder, least, cap, extra](int rows) {
        // std::clamp needs its lower bound at most its upper bound, so a cap below least fixes the
        // width at least. Example: rows 170, extra 10, least 120, cap 160 give 160.
        holder->setFixedWidth(std::clamp(rows + extra, least, std::max(least, cap)));
    });
}

} // namespace treewidth
