#pragma once
// Two forms of the interface kit that no window of the client places yet:
// - CPathListEditer: a dialog that edits a list of folder paths (add a
//   folder through the folder chooser, remove the current row), handed in
//   and out as one text with every path closed by ";".
// - CMytableWidget: a table that lists the windows of a monitor-scheme task,
//   one row per window: window number (from 1), the device name of the
//   window's first channel (its address when the name is empty), and that
//   channel's number (from 1), stream type and stay time in seconds.
//
// GUI thread only; no locks.

#include <QDialog>
#include <QTableWidget>

class QFrame;
class QGridLayout;
class QToolButton;
class XMLTask;

class CPathListEditer : public QDialog
{
    Q_OBJECT
public:
    explicit CPathListEditer(QWidget *parent = nullptr);

    // The non-empty texts of column 0 in row order, each followed by ";".
    QString GetPaths() const;
    // One row per part of `paths` split at ";" (empty parts kept).
    void SetPaths(const QString &paths);

    QTableWidget *PathList() const { return m_pathList; }

public slots:
    void on_m_btnPlus_clicked();
    void on_m_btnDiv_clicked();
    void on_m_btnOK_clicked();
    void on_m_btnCancle_clicked();

protected:
    // Asks the operator for a folder; empty when none was chosen.
    virtual QString ChooseFolder();

private:
    QGridLayout *m_gridLayout = nullptr;
    QTableWidget *m_pathList = nullptr;
    QToolButton *m_btnPlus = nullptr;
    QToolButton *m_btnDiv = nullptr;
    QFrame *m_line = nullptr;
    QToolButton *m_btnOK = nullptr;
    QToolButton *m_btnCancle = nullptr;
};

class CMytableWidget : public QTableWidget
{
    Q_OBJECT
public:
    // Columns of a filled table.
    enum Column { COL_WINDOW = 0, COL_DEVICE, COL_CHANNEL, COL_STREAM, COL_STAY, COLUMN_COUNT };

    explicit CMytableWidget(QWidget *parent = nullptr);
    CMytableWidget(int rows, int columns, QWidget *parent = nullptr);

    // 0 lists the chosen window only; non-zero lists every window up to the
    // count given to FillFromTask.
    void SetMode(int mode) { m_nMode = mode; }
    int Mode() const { return m_nMode; }
    // The window (from 0) that mode 0 lists.
    void SetChosenWindow(int index) { m_nChosenWindow = index; }
    int ChosenWindow() const { return m_nChosenWindow; }

    // Clears the table and lists the task's windows (a null task leaves it
    // empty); empty window slots are left out.
    void FillFromTask(const XMLTask *task, int windowCount);

    // Look-ups over the window numbers of column 0 (mode non-zero; mode 0
    // answers 0, and -1 for RowOfEntry):
    // the number of leading rows whose window number is below `limit`;
    int LeadingRowsBelow(int limit) const;
    // the position of a row among the rows of the same window (-1 for a row
    // outside the table);
    int PositionInWindow(int row) const;
    // the row of the n-th (from 0) entry of a window, -1 when absent.
    int RowOfEntry(int windowNumber, int n) const;

signals:
    void sig_rbtnPressed();

public slots:
    void slot_ItemChange(QTableWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    int WindowNumberAt(int row) const;
    void AddWindowRow(int index, const XMLTask *task);

    int m_nMode = 0;
    int m_nChosenWindow = 0;
};
