#pragma once
// Three small controls:
// - CMySlider: a horizontal slider between a minus and a plus step button;
//   valueChanged reports only the user's changes (drag, a click on the
//   groove, the step buttons); setValue emits nothing.
// - CSplitter: a splitter dressed from "/MultiView/ListHead_Split" that
//   announces its section sizes whenever it is shown or resized.
// - CMyFilterTreeView with CMyFilterProxyModel: a tree view with a search
//   field in its header. The typed text is plain text (no pattern
//   characters) matched anywhere in a device row's name, ignoring case; rows
//   whose node (role 33) is not a device (groups, channels, alarm outputs)
//   always stay, so channels stay visible under their devices.
//
// GUI thread only; no locks.

#include <QModelIndex>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTreeView>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QSlider;
class QToolButton;

class CMySlider : public QWidget
{
    Q_OBJECT
public:
    explicit CMySlider(QWidget *parent = nullptr);
    ~CMySlider() override;

    int Value() const;
    void SetRange(int min, int max);
    void SetStepButtonsVisible(bool visible);

    QSlider *Slider() const { return m_hSlider; }
    QToolButton *PlusButton() const { return m_btnPlus; }
    QToolButton *SubButton() const { return m_btnSub; }

signals:
    void valueChanged(int value);

public slots:
    void setValue(int value);
    void slot_actionTriggered(int action);
    void on_m_btnPlus_clicked();
    void on_m_btnSub_clicked();

private:
    QHBoxLayout *m_layout = nullptr;
    QToolButton *m_btnSub = nullptr;
    QSlider *m_hSlider = nullptr;
    QToolButton *m_btnPlus = nullptr;
};

class CSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit CSplitter(QWidget *parent = nullptr);

signals:
    // Beside QSplitter's own splitterMoved(int,int), which reports handle moves.
    void splitterMoved(QList<int> &sizes);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};

class CMyFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CMyFilterProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

class CMyFilterTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit CMyFilterTreeView(QWidget *parent = nullptr);

    // The model becomes the proxy's source; the view keeps showing the proxy.
    void setModel(QAbstractItemModel *model) override;
    void SetDoubleClickExpand(bool on);

    CMyFilterProxyModel *Proxy() const { return m_proxy; }
    QLineEdit *SearchField() const { return m_searchEdit; }
    QToolButton *SearchButton() const { return m_searchButton; }

signals:
    // Indexes belong to the proxy.
    void leftClicked(const QModelIndex &index, QMouseEvent *event);
    void rightClicked(const QModelIndex &index);

public slots:
    // The text to filter device names by, taken literally.
    void patternChanged(const QString &pattern);
    // patternChanged, then expands every top-level row that is collapsed.
    void searchActived(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QLineEdit *m_searchEdit = nullptr;
    QToolButton *m_searchButton = nullptr;
    CMyFilterProxyModel *m_proxy = nullptr;
    bool m_bStandardDoubleClick = true;
};
