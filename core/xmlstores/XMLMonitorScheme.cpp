/*
 * Holds a monitor scheme in memory and moves it to and from one XML file: tasks own up to
 * kMaxWindows windows, each window owns a list of channels, and projects list item tasks that name
 * a task by id and a begin time. LoadFromFile clears the scheme, reads the MonitorScheme root
 * through the damaged-file guard, fills tasks and projects in ParseXml, then raises the id counter
 * above every task id in the file. SaveToFile builds a fresh document with BuildXml and writes it
 * through the same guard to the path kept from the last load. Failures return an XmlResult code
 * and leave a text in m_lastError.
 */
#include "core/xmlstores/XMLMonitorScheme.h"

#include "core/util/FixedText.h"
#include "core/xmlstores/XmlFile.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const char kInvalidParam[] = "Invalid Param";
const char kLoadFailed[] = "Load File Failed";
const char kSaveFailed[] = "Save File Failed";
const char kNoRoot[] = "Not Found Root Node";

// A null name on either side never matches, so a task or project stored with a null name is never
// found by name.
bool SameName(const char *a, const char *b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// XMLChannel

XMLChannel::XMLChannel(int id_, int no_, int subStream_, int timeSpan_, int presetPos_)
    : id(id_)
    , no(no_)
    , subStream(subStream_)
    , timeSpan(timeSpan_)
    , presetPos(presetPos_)
{
}

XMLChannel *XMLChannel::Clone() const
{
    return new XMLChannel(id, no, subStream, timeSpan, presetPos);
}

// ---------------------------------------------------------------------------
// XMLWindow

XMLWindow::XMLWindow(int index)
    : m_index(index)
{
}

// The window's list takes the new channel; RemoveChannel later deletes what TakeAt hands back.
XMLChannel *XMLWindow::AddChannel(int id, int no, int subStream, int timeSpan, int presetPos)
{
    auto *channel = new XMLChannel(id, no, subStream, timeSpan, presetPos);
    m_channels.Append(channel);
    return channel;
}

// Only a null channel is refused; the same id and number may occur more than once, and
// RemoveChannel then removes the first match.
int XMLWindow::AppendChannel(XMLChannel *channel)
{
    if (!channel)
        return -1;
    m_channels.Append(channel);
    return 0;
}

// The tour cursor is moved so it keeps pointing at the same channel after the removal at index i.
int XMLWindow::RemoveChannel(int id, int no)
{
    const std::size_t i =
        m_channels.IndexOf([&](const XMLChannel &c) { return c.id == id && c.no == no; });
    if (i == kEnd)
        return -1;
    delete m_channels.TakeAt(i);
    m_channels.AdjustAfterRemoval(&m_tourCursor, i);
    return 0;
}

void XMLWindow::ClearChannels()
{
    m_channels.Clear();
    m_tourCursor = kEnd;
}

// Returns the channel after the cursor when advance is nonzero, else the first channel; with three
// channels and the cursor on index 2, advancing gives index 3, which is past the end, so the
// cursor wraps to 0.
XMLChannel *XMLWindow::NextTourChannel(int advance)
{
    if (m_channels.IsEmpty())
        return nullptr;
    // A cursor not inside the list, such as kEnd after ResetCursors, always restarts at the first
    // channel.
    if (advance != 0 && m_tourCursor < m_channels.Size()) {
        ++m_tourCursor;
        if (m_tourCursor < m_channels.Size())
            return m_channels.At(m_tourCursor);
    }
    m_tourCursor = 0;
    return m_channels.At(0);
}

void XMLWindow::ResetCursors()
{
    m_channels.ResetCursor();
    m_tourCursor = kEnd;
}

// Every channel is cloned into the new window, but the tour cursor is not carried over.
XMLWindow *XMLWindow::Clone() const
{
    auto *copy = new XMLWindow(m_index);
    for (const XMLChannel *c : m_channels.Items())
        copy->m_channels.Append(c->Clone());
    return copy;
}

// ---------------------------------------------------------------------------
// XMLTask

XMLTask::XMLTask(int id, const char *name, int windowCount)
    : m_id(id)
    , m_windowCount(windowCount < 0 ? 0 : (windowCount > kMaxWindows ? kMaxWindows : windowCount))
{
    // The name is copied into the fixed field; windows are not created here, the constructor only
    // clamps the count to 0..kMaxWindows.
    CopyFixedText(m_name, name);
    for (XMLWindow *&w : m_windows)
        w = nullptr;
}

XMLTask::~XMLTask()
{
    ClearWindows();
}

int XMLTask::CreateWindows(int count)
{
    return SetWindowCount(count);
}

// Slots below count are kept, or created when empty; slots at or above count are deleted. For
// count 2 the first two windows exist and the rest are null. An out-of-range count returns -1 and
// changes nothing.
int XMLTask::SetWindowCount(int count)
{
    if (count < 0 || count > kMaxWindows)
        return -1;
    for (int i = 0; i < kMaxWindows; ++i) {
        if (i >= count) {
            delete m_windows[i];
            m_windows[i] = nullptr;
        } else if (!m_windows[i]) {
            m_windows[i] = new XMLWindow(i);
        }
    }
    m_windowCount = count;
    return 0;
}

XMLWindow *XMLTask::GetWindow(int index) const
{
    if (index < 0 || index >= kMaxWindows)
        return nullptr;
    return m_windows[index];
}

// The task takes ownership of window and places it by the window's own index, deleting any other
// window at that slot; passing the window already there keeps it. The window count is not changed.
int XMLTask::SetWindow(XMLWindow *window)
{
    if (!window)
        return -1;
    const int index = window->GetIndex();
    if (index < 0 || index >= kMaxWindows)
        return -1;
    if (m_windows[index] != window) {
        delete m_windows[index];
        m_windows[index] = window;
    }
    return 0;
}

void XMLTask::ClearWindows()
{
    for (XMLWindow *&w : m_windows) {
        delete w;
        w = nullptr;
    }
    m_windowCount = 0;
}

// Windows are cloned into their own slots while the count is still 0 after ClearWindows; the id,
// name and count of other are set only afterwards.
int XMLTask::CopyFrom(const XMLTask *other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    ClearWindows();
    // Only slots below other's window count are copied, matching what BuildXml writes.
    for (int i = 0; i < other->m_windowCount; ++i) {
        if (other->m_windows[i])
            SetWindow(other->m_windows[i]->Clone());
    }
    m_id = other->m_id;
    std::memcpy(m_name, other->m_name, sizeof m_name);
    m_windowCount = other->m_windowCount;
    return 0;
}

XMLTask *XMLTask::Clone() const
{
    // An empty task made only to receive the copy; CopyFrom then overwrites its id, name and
    // windows.
    auto *copy = new XMLTask(0, "", 0);
    copy->CopyFrom(this);
    return copy;
}

// ---------------------------------------------------------------------------
// XMLItemTask and XMLProject

XMLItemTask::XMLItemTask(int taskId_, int beginTime_, int endTime_)
    : taskId(taskId_)
    , beginTime(beginTime_)
    , endTime(endTime_)
{
}

XMLItemTask *XMLItemTask::Clone() const
{
    return new XMLItemTask(taskId, beginTime, endTime);
}

XMLProject::XMLProject(const char *name)
{
    CopyFixedText(m_name, name);
}

XMLItemTask *XMLProject::AddItemTask(int taskId, int beginTime, int endTime)
{
    auto *item = new XMLItemTask(taskId, beginTime, endTime);
    m_items.Append(item);
    return item;
}

bool XMLProject::HasItemTask(int taskId, int beginTime) const
{
    return FindItemTask(taskId, beginTime) != nullptr;
}

XMLItemTask *XMLProject::FindItemTask(int taskId, int beginTime) const
{
    return m_items.FindFirst(
        [&](const XMLItemTask &t) { return t.taskId == taskId && t.beginTime == beginTime; });
}

int XMLProject::RemoveItemTask(int taskId, int beginTime)
{
    return m_items.RemoveFirst([&](const XMLItemTask &t) {
        return t.taskId == taskId && t.beginTime == beginTime;
    }) ? 0 : -1;
}

int XMLProject::RemoveItemTasksOfTask(int taskId)
{
    m_items.RemoveAll([&](const XMLItemTask &t) { return t.taskId == taskId; });
    return 0;
}

void XMLProject::ClearItemTasks()
{
    m_items.Clear();
}

// The name is copied and other's items are appended after the items this project already holds;
// they do not replace them.
int XMLProject::CopyFrom(const XMLProject *other)
{
    if (!other)
        return -1;
    if (other != this)
        std::memcpy(m_name, other->m_name, sizeof m_name);
    // A snapshot, so copying a project into itself stays bounded.
    const std::vector<XMLItemTask *> items = other->m_items.Items();
    for (const XMLItemTask *t : items)
        m_items.Append(t->Clone());
    return 0;
}

XMLProject *XMLProject::Clone() const
{
    auto *copy = new XMLProject("");
    copy->CopyFrom(this);
    return copy;
}

// ---------------------------------------------------------------------------
// XMLMonitorScheme

XMLMonitorScheme::XMLMonitorScheme()
{
    std::memset(m_path, 0, sizeof m_path);
    std::memset(m_lastError, 0, sizeof m_lastError);
}

XMLMonitorScheme::~XMLMonitorScheme()
{
    // Projects refer to tasks by id only; the order does not matter.
    ClearProjects();
    ClearTasks();
}

int XMLMonitorScheme::Fail(int code, const char *text)
{
    CopyFixedText(m_lastError, text);
    return code;
}

int XMLMonitorScheme::FailAttribute(const char *name)
{
    std::snprintf(m_lastError, sizeof m_lastError, "Not Found Attribute=[%s]", name);
    return XmlResult::MissingChildAttr;
}

// Normally the counter is incremented and returned, so ids climb from 1 after ClearTasks. Once it
// is INT_MAX, the lowest unused id is searched: with tasks 1, 2 and 4 the result is 3.
int XMLMonitorScheme::NextId()
{
    if (m_idCreator < INT_MAX)
        return ++m_idCreator;
    // The counter is at its ceiling (only a file can bring it there): hand
    // out the lowest positive id no task uses.
    for (int candidate = 1;; ++candidate) {
        if (!FindTaskById(candidate))
            return candidate;
    }
}

XMLTask *XMLMonitorScheme::CreateTask(const char *name, int windowCount)
{
    if (!name)
        return nullptr;
    auto *task = new XMLTask(NextId(), name, windowCount);
    m_tasks.Append(task);
    return task;
}

// Any id the task carried is replaced with a fresh one, so a task added twice would appear under
// two ids.
int XMLMonitorScheme::AddTask(XMLTask *task)
{
    if (!task)
        return -1;
    task->SetId(NextId());
    m_tasks.Append(task);
    return 0;
}

bool XMLMonitorScheme::HasTaskName(const char *name) const
{
    return FindTaskByName(name) != nullptr;
}

XMLTask *XMLMonitorScheme::FindTaskByName(const char *name) const
{
    if (!name)
        return nullptr;
    return m_tasks.FindFirst([&](const XMLTask &t) { return SameName(t.GetName(), name); });
}

XMLTask *XMLMonitorScheme::FindTaskById(int id) const
{
    return m_tasks.FindFirst([&](const XMLTask &t) { return t.GetId() == id; });
}

int XMLMonitorScheme::DeleteTask(int id)
{
    // IndexOf finds the first task with the id; when none has it, task is null and -1 is returned
    // with nothing changed.
    XMLTask *task = m_tasks.TakeAt(m_tasks.IndexOf([&](const XMLTask &t) { return t.GetId() == id; }));
    if (!task)
        return -1;
    // Item tasks in every project that name this id are removed before the task is deleted, so no
    // project keeps a reference to a missing task.
    RemoveTaskFromProjects(id);
    delete task;
    return 0;
}

int XMLMonitorScheme::DeleteTaskByName(const char *name)
{
    // A null name returns 0, while a name no task has returns -1.
    if (!name)
        return 0;
    const XMLTask *task = FindTaskByName(name);
    return task ? DeleteTask(task->GetId()) : -1;
}

void XMLMonitorScheme::RemoveTaskFromProjects(int id)
{
    for (XMLProject *project : m_projects.Items())
        project->RemoveItemTasksOfTask(id);
}

void XMLMonitorScheme::ClearTasks()
{
    m_tasks.Clear();
    m_idCreator = 0;
}

XMLProject *XMLMonitorScheme::CreateProject(const char *name)
{
    if (!name)
        return nullptr;
    auto *project = new XMLProject(name);
    m_projects.Append(project);
    return project;
}

int XMLMonitorScheme::AddProject(XMLProject *project)
{
    if (!project)
        return -1;
    m_projects.Append(project);
    return 0;
}

bool XMLMonitorScheme::HasProjectName(const char *name) const
{
    return FindProjectByName(name) != nullptr;
}

XMLProject *XMLMonitorScheme::FindProjectByName(const char *name) const
{
    if (!name)
        return nullptr;
    return m_projects.FindFirst([&](const XMLProject &p) { return SameName(p.GetName(), name); });
}

// Removes the first project with that name and returns 0 whether or not one matched.
int XMLMonitorScheme::DeleteProjectByName(const char *name)
{
    if (!name)
        return -1;
    m_projects.RemoveFirst([&](const XMLProject &p) { return SameName(p.GetName(), name); });
    return 0;
}

void XMLMonitorScheme::ClearProjects()
{
    m_projects.Clear();
}

int XMLMonitorScheme::LoadFromFile(const char *path)
{
    // A path that does not fit the path field is refused rather than cut,
    // so a later save can never go to a different file.
    if (!path || !*path || std::strlen(path) >= sizeof m_path)
        return Fail(XmlResult::NoPath, kInvalidParam);
    // The scheme is cleared and the path stored before the file is read, so a failed load leaves
    // an empty scheme whose next save goes to this path.
    ClearProjects();
    ClearTasks();
    CopyFixedText(m_path, path);

    const QString filePath = PlanXml::PathFromUtf8(path);
    TiXmlDocument doc;
    const TiXmlElement *root = nullptr;
    const int loaded = m_guard.LoadRoot(filePath, doc, "MonitorScheme", &root);
    if (loaded != XmlResult::Ok)
        return Fail(loaded, loaded == XmlResult::NoRoot ? kNoRoot : kLoadFailed);
    const int result = ParseXml(root);
    // The counter is raised even after a failed parse, so tasks kept from a partial parse and the
    // ids still in the file are never handed out again.
    RaiseIdCreatorAboveFileIds(root);
    // The guard is told whether the parse succeeded, with the same path it loaded from.
    m_guard.NoteLoad(filePath, result == XmlResult::Ok);
    return result;
}

// Returns at the first missing required attribute; tasks, windows and projects read before that
// point stay in the scheme.
int XMLMonitorScheme::ParseXml(const TiXmlElement *root)
{
    if (const TiXmlElement *tasks = root->FirstChildElement("Tasks")) {
        // The counter is required; whatever it says, it is raised above the
        // file's ids after the parse, so no id is handed out twice.
        if (!PlanXml::RequiredIntAttribute(tasks, "idCreator", &m_idCreator))
            return FailAttribute("idCreator");
        for (const TiXmlElement *te = tasks->FirstChildElement("Task"); te;
             te = te->NextSiblingElement("Task")) {
            int id = 0;
            int windows = 0;
            if (!PlanXml::RequiredIntAttribute(te, "id", &id))
                return FailAttribute("id");
            if (!PlanXml::RequiredIntAttribute(te, "windows", &windows))
                return FailAttribute("windows");
            const char *name = te->Attribute("name");
            if (!name)
                return FailAttribute("name");
            // The constructor clamps the windows attribute to 0..kMaxWindows, and CreateWindows
            // then makes exactly that many empty windows.
            auto *task = new XMLTask(id, name, windows);
            m_tasks.Append(task);
            task->CreateWindows(task->GetWindowCount());

            for (const TiXmlElement *we = te->FirstChildElement("Window"); we;
                 we = we->NextSiblingElement("Window")) {
                int wndNo = 0;
                // wndNO counts from 1, so wndNO 1 fills window index 0; a number outside
                // 1..kMaxWindows or beyond the task's window count finds no window and that Window
                // element is skipped with its channels.
                if (!PlanXml::RequiredIntAttribute(we, "wndNO", &wndNo))
                    return FailAttribute("wndNO");
                XMLWindow *window =
                    (wndNo >= 1 && wndNo <= XMLTask::kMaxWindows) ? task->GetWindow(wndNo - 1) : nullptr;
                if (!window)
                    continue;
                for (const TiXmlElement *ce = we->FirstChildElement("Channel"); ce;
                     ce = ce->NextSiblingElement("Channel")) {
                    int v[5] = {0, 0, 0, 0, 0};
                    static const char *const kNames[5] = {"id", "no", "subStream", "timeSpan",
                                                          "presetPos"};
                    // All five channel attributes are required; the first one missing ends the
                    // whole parse.
                    for (int k = 0; k < 5; ++k) {
                        if (!PlanXml::RequiredIntAttribute(ce, kNames[k], &v[k]))
                            return FailAttribute(kNames[k]);
                    }
                    window->AddChannel(v[0], v[1], v[2], v[3], v[4]);
                }
            }
        }
    }

    if (const TiXmlElement *projects = root->FirstChildElement("Projects")) {
        for (const TiXmlElement *pe = projects->FirstChildElement("Project"); pe;
             pe = pe->NextSiblingElement("Project")) {
            const char *name = pe->Attribute("name");
            if (!name)
                return FailAttribute("name");
            // Project names are not checked for repeats, and item task ids are not checked against
            // the tasks just read.
            XMLProject *project = CreateProject(name);
            for (const TiXmlElement *ie = pe->FirstChildElement("ITask"); ie;
                 ie = ie->NextSiblingElement("ITask")) {
                int taskId = 0;
                int beginTime = 0;
                if (!PlanXml::RequiredIntAttribute(ie, "id", &taskId))
                    return FailAttribute("id");
                if (!PlanXml::RequiredIntAttribute(ie, "beginTime", &beginTime))
                    return FailAttribute("beginTime");
                // endTime is optional and reads as 0 when absent.
                project->AddItemTask(taskId, beginTime, PlanXml::IntAttributeOr(ie, "endTime", 0));
            }
        }
    }
    return XmlResult::Ok;
}

void XMLMonitorScheme::RaiseIdCreatorAboveFileIds(const TiXmlElement *root)
{
    // Every task id of the file counts, also those after a failing element,
    // so ids handed out later never repeat one of them.
    const TiXmlElement *tasks = root->FirstChildElement("Tasks");
    if (!tasks)
        return;
    for (const TiXmlElement *te = tasks->FirstChildElement("Task"); te;
         te = te->NextSiblingElement("Task")) {
        int id = 0;
        if (PlanXml::RequiredIntAttribute(te, "id", &id) && id > m_idCreator)
            m_idCreator = id;
    }
}

void XMLMonitorScheme::BuildXml(TiXmlDocument &doc) const
{
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("MonitorScheme");
    doc.LinkEndChild(root);

    // The Tasks element, and with it idCreator, is written only when tasks exist; a file without
    // tasks therefore loads with the counter left at 0 by ClearTasks.
    if (!m_tasks.IsEmpty()) {
        auto *tasks = new TiXmlElement("Tasks");
        PlanXml::SetSignedAttribute(tasks, "idCreator", m_idCreator);
        root->LinkEndChild(tasks);
        for (const XMLTask *task : m_tasks.Items()) {
            auto *te = new TiXmlElement("Task");
            PlanXml::SetSignedAttribute(te, "id", task->GetId());
            te->SetAttribute("name", task->GetName());
            PlanXml::SetSignedAttribute(te, "windows", task->GetWindowCount());
            tasks->LinkEndChild(te);
            for (int i = 0; i < task->GetWindowCount(); ++i) {
                const XMLWindow *window = task->GetWindow(i);
                if (!window)
                    continue;
                auto *we = new TiXmlElement("Window");
                // The zero-based index is written as the one-based wndNO that ParseXml expects.
                PlanXml::SetSignedAttribute(we, "wndNO", window->GetIndex() + 1);
                te->LinkEndChild(we);
                for (const XMLChannel *c : window->Channels()) {
                    auto *ce = new TiXmlElement("Channel");
                    PlanXml::SetSignedAttribute(ce, "id", c->id);
                    PlanXml::SetSignedAttribute(ce, "no", c->no);
                    PlanXml::SetSignedAttribute(ce, "subStream", c->subStream);
                    PlanXml::SetSignedAttribute(ce, "timeSpan", c->timeSpan);
                    PlanXml::SetSignedAttribute(ce, "presetPos", c->presetPos);
                    we->LinkEndChild(ce);
                }
            }
        }
    }

    // Projects with no tasks are still written; only an empty project list leaves out the Projects
    // element.
    if (!m_projects.IsEmpty()) {
        auto *projects = new TiXmlElement("Projects");
        root->LinkEndChild(projects);
        for (const XMLProject *project : m_projects.Items()) {
            auto *pe = new TiXmlElement("Project");
            pe->SetAttribute("name", project->GetName());
            projects->LinkEndChild(pe);
            for (const XMLItemTask *t : project->Items()) {
                auto *ie = new TiXmlElement("ITask");
                PlanXml::SetSignedAttribute(ie, "id", t->taskId);
                PlanXml::SetUnsignedAttribute(ie, "beginTime", t->beginTime);
                PlanXml::SetUnsignedAttribute(ie, "endTime", t->endTime);
                pe->LinkEndChild(ie);
            }
        }
    }
}

// The argument is ignored; the document is rebuilt from memory on every save.
int XMLMonitorScheme::SaveToFile(int /*unused*/)
{
    // Only a path stored by LoadFromFile can be saved to; before any load this fails with NoPath.
    if (m_path[0] == '\0')
        return Fail(XmlResult::NoPath, kInvalidParam);
    const QString filePath = QString::fromUtf8(m_path);
    TiXmlDocument doc;
    BuildXml(doc);
    // Any failure the guard reports is returned as FileFailed, with the same fixed error text.
    if (m_guard.Save(doc, filePath) != XmlResult::Ok)
        return Fail(XmlResult::FileFailed, kSaveFailed);
    return XmlResult::Ok;
}
