#pragma once
// A small framed table whose rows are widgets of their own:
// - CMyCtrlTable: a header strip of captions (a CSplitter) over a scroll
//   area with the rows; the header's column widths go to every row, so the
//   cells line up under the captions. A caption narrower than its text is
//   cut with an ellipsis, so the table takes the width its page gives it. Rows are kept by index in a map; an
//   index is never reused until Clear.
// - CMyTableItem: one row: a strip of cells, or in its place a detail area
//   (a caption line over a details grid or over a content widget). A press
//   on a cell unfolds the detail area, a press on the caption folds it. A
//   small "X" button at the top right asks the table to remove the row;
//   while it is shown, the last cell ends left of it.
// - CMyHeaderLabel: one cell, a frame that paints its text, cut with an
//   ellipsis when the cell is too narrow for it and then given whole as
//   the cell's tool tip.
//
// Removing a row takes it out of the map and the layout at once and deletes
// it when control returns to the event loop: the removal runs inside the
// row's own button event.
//
// GUI thread only; no locks.

#include <QFrame>
#include <QList>
#include <QMap>
#include <QStringList>

class CSplitter;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QSplitter;
class QToolButton;
class QVBoxLayout;

class CMyHeaderLabel : public QFrame
{
    Q_OBJECT
public:
    explicit CMyHeaderLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // Replaces the text; shown at the next paint.
    void SetText(const QString &text);
    QString Text() const { return m_text; }
    // The text as the cell draws it.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QRect TextRect() const;
    void UpdateTip();

    QString m_text;
};

class CMyTableItem : public QFrame
{
    Q_OBJECT
public:
    // A row with a details grid (device model, address, port).
    explicit CMyTableItem(QWidget *parent = nullptr);
    // A row whose detail area shows `content` below the caption.
    CMyTableItem(QWidget *content, QWidget *parent);

    // Deletes the cells and makes n empty ones.
    void SetColumnCount(int n);
    // Cell k takes text k; the detail caption the only text, or the second.
    void SetTexts(const QStringList &texts);
    // The three values of the details grid (rows with a details grid).
    void SetDetailTexts(const QStringList &values);
    // The cell texts, then the three detail values when there is a grid.
    QStringList Texts() const;
    // true: the detail area replaces the cells; false: the reverse.
    void ShowDetail(bool show);
    bool IsDetailShown() const;
    void SetDeleteButtonVisible(bool visible);

    int index = -1;

    QList<CMyHeaderLabel *> Cells() const { return m_cells; }
    QSplitter *CellSplitter() const { return m_cellSplitter; }
    QLabel *DetailCaption() const { return m_detailCaption; }
    QToolButton *DeleteButton() const { return m_deleteBtn; }
    QWidget *Content() const { return m_content; }

signals:
    // The delete button was released; a receiver that removed the row sets
    // `sucess`.
    void released(int index, bool &sucess);

public slots:
    void setSizes(QList<int> &sizes);
    void deleteSelf() {}

protected:
    virtual void CreateDetails();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void BuildCommon();
    void ApplySizes();

    QSplitter *m_cellSplitter = nullptr;
    // Room right of the cells for the delete button, while it is shown.
    QSpacerItem *m_deleteRoom = nullptr;
    QList<int> m_sizes;
    QList<CMyHeaderLabel *> m_cells;
    QWidget *m_detail = nullptr;
    QLabel *m_detailCaption = nullptr;
    QList<QLabel *> m_detailValues;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QToolButton *m_deleteBtn = nullptr;
};

class CMyCtrlTable : public QFrame
{
    Q_OBJECT
public:
    explicit CMyCtrlTable(QWidget *parent = nullptr);

    // One caption per text; called once, right after construction.
    void SetHeaderLabels(const QStringList &texts);
    // Adds the row under the next index and returns the index.
    int AddRow(CMyTableItem *row);
    // Removes every row; indexes restart at 0.
    void Clear();
    // Shows or hides a row; an index that names no row is ignored.
    void SetRowVisible(int index, bool visible);
    void ShowRowDetails(bool show);
    QMap<int, CMyTableItem *> &Rows() { return m_rows; }
    // The row under that index, null when none.
    CMyTableItem *RowAt(int index) const;
    int NextIndex() const { return m_nextIndex; }
    // The drag formats derived tables accept.
    static QStringList MimeTypes();

    CSplitter *HeaderSplitter() const { return m_header; }
    QList<QLabel *> HeaderLabels() const { return m_headerLabels; }
    QWidget *Owner() const { return m_owner; }

signals:
    void splitterMoved(QList<int> &sizes);

public slots:
    void moveSplitter(QList<int> &sizes);
    void moveSplitter(int pos, int index);
    // The row of that index was asked to go: false with sucess false for an
    // index below 0 or above the next index; else the row (if any) leaves.
    virtual bool remove(int index, bool &sucess);

protected:
    void showEvent(QShowEvent *e) override;
    // Takes the row out of the map and the layout and deletes it later.
    void DiscardRow(CMyTableItem *row);

private:
    // The header widths with the outer two made 3 pixels narrower.
    QList<int> RowSizes() const;

    CSplitter *m_header = nullptr;
    QList<QLabel *> m_headerLabels;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_center = nullptr;
    QMap<int, CMyTableItem *> m_rows;
    QVBoxLayout *m_rowsLayout = nullptr;
    int m_nextIndex = 0;
    QWidget *m_owner = nullptr;
};
