#pragma once
// CMonitorTaskList: the monitor tasks of the scheme (MonitorScheme.xml) as a
// list of entries, each holding a private copy of its task that the plan
// editor edits in place. A task made here has the id -1 until it is first
// stored; the scheme then gives it its id.
//
// - Saving (onSaveTasks) writes every copy into the scheme by id: a stored
//   copy replaces the task of its id, a new one is added once and takes the
//   scheme's id; then MonitorScheme.xml is written. A failed write is told.
// - Deleting an entry (its close mark) of a stored task removes the task from
//   the scheme and the file at once and logs it, unless it is the running
//   task, which is refused. A task never stored just goes.
//
// GUI thread only; no locks.

#include "uikit/ButtonLists.h"

#include <map>
#include <memory>

class XMLTask;

class CMonitorTaskList : public CListManageBase
{
    Q_OBJECT
public:
    explicit CMonitorTaskList(QWidget *parent = nullptr);
    ~CMonitorTaskList() override;

    void LoadTasks();
    // An entry with that text and a new task copy (id -1, one window).
    CMyListItem *CreateItem(const QString &text) override;
    // Writes the copies into the scheme and saves it: the save's result, 0
    // without a scheme.
    int SaveTasks();

    // The task copy of an entry of this list, null for none.
    XMLTask *Task(CMyListItem *item) const;
    // The task copy of an entry of any task list (found through the entry's
    // parents), null for none.
    static XMLTask *TaskOfItem(CMyListItem *item);

public slots:
    void setCurrentItemText(QString text);
    void removeItem(CMyListItem *item);
    void onSaveTasks();

private:
    std::map<CMyListItem *, std::unique_ptr<XMLTask>> m_tasks;
};
