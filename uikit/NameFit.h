#pragma once
// Names that an operator typed or a device reported may be longer than the
// room a page gives them. CNameComboBox is a list of such names that is as
// wide as its texts up to a cap: a longer name is drawn cut with an
// ellipsis in the closed list and given whole as the list's tool tip (the
// open list is as wide as its longest item). ShowCutNameTips makes an item
// view give a name whole as a tool tip when its column shows it cut;
// OneLineCells does that for a table of fixed-height rows and keeps each
// cell on one line, cut with an ellipsis. CElidingLabel is a label of one
// line that is drawn cut with an ellipsis when its room is too narrow, with
// the whole text as its tool tip.
//
// GUI thread only; no locks.

#include <QComboBox>
#include <QLabel>
#include <QString>

class QAbstractItemView;
class QModelIndex;
class QTableView;

class CNameComboBox : public QComboBox
{
    Q_OBJECT
public:
    // `capWidth`: the most the list asks of its layout, in pixels.
    explicit CNameComboBox(QWidget *parent = nullptr, int capWidth = 160);

    int CapWidth() const { return m_capWidth; }
    // The text the closed list shows: the current text, cut with an
    // ellipsis when its field is too narrow for it.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int TextRoom() const;
    void UpdateTip();

    const int m_capWidth;
};

// A label of one line whose room may be narrower than its text: the text is
// drawn cut with an ellipsis and given whole as the tool tip. text() stays
// the whole text; the size hint asks for it, the minimum for an ellipsis.
class CElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CElidingLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // Sets the text (plain); the tool tip follows it.
    void SetText(const QString &text);
    // What the label draws: the text, cut with an ellipsis when its room is
    // too narrow for it.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect TextRect() const;
    void UpdateTip();
};

namespace namefit {

// The whole text of `index` when `view` shows it cut (narrower than its
// delegate asks, or past the viewport's right edge); empty when it shows
// whole or the model gives its own tool tip.
QString CutNameTip(const QAbstractItemView *view, const QModelIndex &index);

// Hovering a cut name in `view` shows CutNameTip as a tool tip.
void ShowCutNameTips(QAbstractItemView *view);

// A table whose rows have a fixed height keeps every cell on one line: a
// text longer than its column is cut with an ellipsis, not wrapped into a
// line the row has no room for, and hovering it shows it whole.
void OneLineCells(QTableView *table);

} // namespace namefit
