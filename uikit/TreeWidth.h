#pragma once
// The width a tree view needs to show every row whole, all rows expanded:
// each row's indentation, its icon and text as the view's delegate draws
// them, the frame and the vertical scroll bar. FitPaneWidth keeps a
// widget that holds a tree (the tree itself, or its panel) that wide,
// between a least width and a cap, and follows the model's changes (rows
// added, removed, renamed); a name longer than the cap is drawn cut with an
// ellipsis.
//
// GUI thread only; no locks.

#include <QStyleOptionViewItem>

class QTreeView;
class QWidget;

namespace treewidth {

// The style option the tree's delegate sizes a row with: the tree's font,
// its icon size (16x16 when it has none), a text and an icon.
QStyleOptionViewItem RowOption(const QTreeView *tree);

int RowsWidth(const QTreeView *tree);

// The tree's one column fills its view, so a name longer than the view is
// drawn cut with an ellipsis; namefit::ShowCutNameTips gives it whole as a
// tip. For a tree whose width its panel fixes.
void FillViewWidth(QTreeView *tree);

// For a pane of fixed width: `holder`'s fixed width becomes
// RowsWidth(tree) + extra, at least `least` and at most `cap`, now and
// after each change of the tree's model (coalesced, once per event loop
// turn). `extra` is what the holder adds around the tree (margins). The tree
// fills its view (FillViewWidth), so a name longer than the cap is cut.
void FitPaneWidth(QTreeView *tree, QWidget *holder, int least, int cap, int extra = 0);

} // namespace treewidth
