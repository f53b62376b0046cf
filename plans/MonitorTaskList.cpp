/*
 * Keeps one owned XMLTask copy per list entry in m_tasks, keyed by the entry pointer, so the map
 * and the list must gain and lose entries together. The constructor fills the list from the scheme
 * through LoadTasks. SaveTasks writes the copies back by id and then writes the file. removeItem
 * deletes a stored task from the scheme and the file before it drops the entry and its copy.
 */
#include "plans/MonitorTaskList.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "plans/PlanLog.h"


CMonitorTaskList::CMonitorTaskList(QWidget *parent) : CListManageBase(parent)
{
    LoadTasks();
}

CMonitorTaskList::~CMonitorTaskList() = default;

void CMonitorTaskList::LoadTasks()
{
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    if (!scheme)
        return;
    for (XMLTask *task = scheme->FirstTask(); task; task = scheme->NextTask()) {
        CMyListItem *item = CreateItem(QString::fromUtf8(task->GetName()));
        // CreateItem has already put a default copy under this item, so operator[] finds it and
        // CopyFrom overwrites it with the stored task, its id included.
        m_tasks[item]->CopyFrom(task);
    }
}

CMyListItem *CMonitorTaskList::CreateItem(const QString &text)
{
    CMyListItem *item = CListManageBase::CreateItem(text);
    // This list's own removal (the base connects its own).
    disconnect(item, &CMyListItem::close, this, nullptr);
    connect(item, &CMyListItem::close, this, &CMonitorTaskList::removeItem);
    // The id -1 marks a copy as never stored; SaveTasks and removeItem both test for it.
    auto task = std::make_unique<XMLTask>(-1, CatalogueText("Monitor.New Task").toUtf8().constData(), 0);
    task->SetWindowCount(1);
    m_tasks[item] = std::move(task);
    return item;
}

XMLTask *CMonitorTaskList::Task(CMyListItem *item) const
{
    const auto it = m_tasks.find(item);
    return it == m_tasks.end() ? nullptr : it->second.get();
}

XMLTask *CMonitorTaskList::TaskOfItem(CMyListItem *item)
{
    // Walks up the entry's QObject parents to the first CMonitorTaskList. A null entry, or one
    // with no such ancestor, gives null.
    for (QObject *p = item ? item->parent() : nullptr; p; p = p->parent()) {
        if (CMonitorTaskList *list = qobject_cast<CMonitorTaskList *>(p))
            return list->Task(item);
    }
    return nullptr;
}

int CMonitorTaskList::SaveTasks()
{
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    if (!scheme)
        return 0;
    for (int row = 0; row < Count(); ++row) {
        XMLTask *copy = Task(ItemAt(row));
        if (!copy)
            continue;
        // A copy with id -1 is never looked up, so it always takes the adding branch below.
        XMLTask *stored = copy->GetId() == -1 ? nullptr : scheme->FindTaskById(copy->GetId());
        if (stored) {
            stored->CopyFrom(copy);
            continue;
        }
        // New, or gone from the scheme meanwhile: stored once under a new id.
        auto added = std::make_unique<XMLTask>(0, "", 0);
        added->CopyFrom(copy);
        // The scheme is handed the raw pointer. The id it gives is written back into the copy so
        // the next save replaces that task instead of adding another.
        XMLTask *raw = added.release();
        scheme->AddTask(raw);
        copy->SetId(raw->GetId());
    }
    const int result = scheme->SaveToFile();
    if (result != 0)
        planpages::Tell("Tip.The monitor plans could not be saved!");
    return result;
}

void CMonitorTaskList::setCurrentItemText(QString text)
{
    if (CMyListItem *item = CurrentItem())
        item->SetText(text);
}

void CMonitorTaskList::removeItem(CMyListItem *item)
{
    const int row = IndexOf(item);
    if (row < 0)
        return;
    XMLTask *copy = Task(item);
    XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
    if (copy && scheme && copy->GetId() != -1) {
        CAppContext *ctx = CAppContext::Instance();
        // The running task is matched by name, not by id.
        if (ctx->bTaskRunning.load() == 1 && ctx->strRunningTask == copy->GetName()) {
            planpages::Tell("Tip.Please first stop the task!");
            return;
        }
        scheme->DeleteTask(copy->GetId());
        // The deletion is written to the file at once, and the log entry is posted only when that
        // write returns 0.
        if (scheme->SaveToFile() == 0)
            planpages::PostOperationLog(CatalogueText("Tip.Del monitor task")
                                        + QStringLiteral("[%1]").arg(QString::fromUtf8(copy->GetName())));
        else
            planpages::Tell("Tip.The monitor plans could not be saved!");
    }
    // The copy goes after the list has chosen (and the editor loaded) the next
    // entry, so the editor never holds it.
    auto owned = std::move(m_tasks[item]);
    m_tasks.erase(item);
    RemoveItemAt(row);
    owned.reset();
}

void CMonitorTaskList::onSaveTasks()
{
    SaveTasks();
}
