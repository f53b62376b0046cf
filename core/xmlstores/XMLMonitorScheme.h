#pragma once
// The monitor (tour) plans of the logged-in user, kept in MonitorScheme.xml:
// named tasks, each a layout of up to 64 windows that tour lists of camera
// channels, and named projects, each a day schedule of task starts.
//
// Threads and locks: no lock. The scheme is loaded, edited, saved and walked
// on the GUI thread. The plan runner tours its own copy of a task (Clone or
// CopyFrom) on its thread and never touches the scheme's objects.

#include "core/xmlstores/PlanXmlHelpers.h"
#include "core/xmlstores/XmlFile.h"

#include <cstddef>
#include <vector>

// One channel of a window's tour.
class XMLChannel
{
public:
    XMLChannel() = default;
    XMLChannel(int id, int no, int subStream, int timeSpan, int presetPos);
    virtual ~XMLChannel() = default;
    XMLChannel *Clone() const;

    int id = 0;         // device id
    int no = -1;        // channel number on the device, from 0
    int subStream = 0;  // stream type the plan runner opens it with
    int timeSpan = 0;   // stay time on this channel, seconds
    int presetPos = -1; // preset position, -1 none
};

// One window of a task with its tour of channels.
class XMLWindow
{
public:
    explicit XMLWindow(int index);
    virtual ~XMLWindow() = default;
    XMLWindow(const XMLWindow &) = delete;
    XMLWindow &operator=(const XMLWindow &) = delete;

    int GetIndex() const { return m_index; }

    XMLChannel *AddChannel(int id, int no, int subStream, int timeSpan, int presetPos);
    // Appends the channel (ownership passes): 0, or -1 for null.
    int AppendChannel(XMLChannel *channel);
    // Deletes the first channel of that device and number: 0, or -1.
    int RemoveChannel(int id, int no);
    void ClearChannels();

    // Listing walk: null at the end and on every call after it.
    XMLChannel *FirstChannel() { return m_channels.First(); }
    XMLChannel *NextChannel() { return m_channels.Next(); }
    // Tour walk: with `advance` non-zero the channel after the tour cursor,
    // wrapping to the first after the last; with 0 (or from the start) the
    // first channel. Null for an empty list.
    XMLChannel *NextTourChannel(int advance);
    void ResetCursors();
    // The channels in tour order, read without moving a cursor.
    const std::vector<XMLChannel *> &Channels() const { return m_channels.Items(); }

    XMLWindow *Clone() const;

private:
    static constexpr std::size_t kEnd = PlanXml::OwnedCursorList<XMLChannel>::npos;

    int m_index;
    PlanXml::OwnedCursorList<XMLChannel> m_channels; // holds the listing cursor
    std::size_t m_tourCursor = kEnd;
};

// One monitor task.
class XMLTask
{
public:
    static constexpr int kMaxWindows = 64;
    static constexpr std::size_t kNameSize = 64;

    // Copies the name (cut at a character boundary when it does not fit);
    // the window count is kept within 0..64. No window is created.
    XMLTask(int id, const char *name, int windowCount);
    virtual ~XMLTask();
    XMLTask(const XMLTask &) = delete;
    XMLTask &operator=(const XMLTask &) = delete;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const char *GetName() const { return m_name; }
    int GetWindowCount() const { return m_windowCount; }

    // Count outside 0..64: -1, nothing changes. Else the window count
    // becomes `count`, every empty slot below it gets a window and windows
    // at or above it are deleted, so slots at or above the count stay
    // empty; 0. The two names are kept for their callers.
    int CreateWindows(int count);
    int SetWindowCount(int count);
    // The window in slot `index`; null outside 0..63 and for an empty slot.
    XMLWindow *GetWindow(int index) const;
    // Stores the window (ownership passes) in the slot of its index,
    // deleting the window held there: 0; -1 for null or an index outside
    // 0..63.
    int SetWindow(XMLWindow *window);
    void ClearWindows();

    // Copies id, name, window count and a deep copy of the windows: 0, or -1
    // for null.
    int CopyFrom(const XMLTask *other);
    XMLTask *Clone() const;

private:
    int m_id;
    char m_name[kNameSize];
    int m_windowCount;
    XMLWindow *m_windows[kMaxWindows];
};

// One entry of a project's day schedule, identified by (task id, beginTime).
class XMLItemTask
{
public:
    XMLItemTask() = default;
    XMLItemTask(int taskId, int beginTime, int endTime);
    virtual ~XMLItemTask() = default;
    XMLItemTask *Clone() const;

    int taskId = 0;    // id of the task to run
    int beginTime = 0; // start, minutes after midnight
    int endTime = 0;   // end, minutes after midnight
};

// One named day schedule.
class XMLProject
{
public:
    static constexpr std::size_t kNameSize = 64;

    explicit XMLProject(const char *name);
    virtual ~XMLProject() = default;
    XMLProject(const XMLProject &) = delete;
    XMLProject &operator=(const XMLProject &) = delete;

    const char *GetName() const { return m_name; }

    XMLItemTask *AddItemTask(int taskId, int beginTime, int endTime);
    bool HasItemTask(int taskId, int beginTime) const;
    XMLItemTask *FindItemTask(int taskId, int beginTime) const;
    int RemoveItemTask(int taskId, int beginTime);
    // Deletes every entry of the task: 0.
    int RemoveItemTasksOfTask(int taskId);
    void ClearItemTasks();

    XMLItemTask *FirstItemTask() { return m_items.First(); }
    XMLItemTask *NextItemTask() { return m_items.Next(); }
    // The entries in order, read without moving the cursor.
    const std::vector<XMLItemTask *> &Items() const { return m_items.Items(); }

    // Copies the name and appends copies of the other's entries (its own
    // entries stay): 0, or -1 for null.
    int CopyFrom(const XMLProject *other);
    XMLProject *Clone() const;

private:
    char m_name[kNameSize];
    PlanXml::OwnedCursorList<XMLItemTask> m_items;
};

// The store of tasks and projects.
class XMLMonitorScheme
{
public:
    static constexpr std::size_t kPathSize = 256;
    static constexpr std::size_t kErrorSize = 1024;

    XMLMonitorScheme();
    virtual ~XMLMonitorScheme();
    XMLMonitorScheme(const XMLMonitorScheme &) = delete;
    XMLMonitorScheme &operator=(const XMLMonitorScheme &) = delete;

    // Reads the file and keeps its path for SaveToFile. 0; -101 for a null
    // path or one that does not fit the path field (nothing changes);
    // -102 when the file is missing or not well-formed; -201 without the
    // root element; -202 for a missing required attribute (what was read
    // before stays). A file that is present but fails to load is not
    // replaced by SaveToFile until a later load succeeds.
    int LoadFromFile(const char *path);
    // Writes the scheme to the kept path: 0; -101 without a path; -102 when
    // the file cannot be written or failed to load. The argument is unused.
    int SaveToFile(int unused = 0);
    const char *GetLastError() const { return m_lastError; }

    // The next task id; always above every id that was read from the file.
    int NextId();
    int GetIdCreator() const { return m_idCreator; }

    XMLTask *CreateTask(const char *name, int windowCount);
    // Gives the task a fresh id and appends it (ownership passes): 0, -1 for
    // null.
    int AddTask(XMLTask *task);
    bool HasTaskName(const char *name) const;
    XMLTask *FindTaskByName(const char *name) const;
    XMLTask *FindTaskById(int id) const;
    // Removes the task and every project entry that uses it: 0, -1 when no
    // task has the id.
    int DeleteTask(int id);
    // 0 for a null name, -1 when no task has the name, else as DeleteTask.
    int DeleteTaskByName(const char *name);
    void RemoveTaskFromProjects(int id);
    // Deletes every task; the id counter restarts at 0.
    void ClearTasks();
    XMLTask *FirstTask() { return m_tasks.First(); }
    XMLTask *NextTask() { return m_tasks.Next(); }

    XMLProject *CreateProject(const char *name);
    int AddProject(XMLProject *project);
    bool HasProjectName(const char *name) const;
    XMLProject *FindProjectByName(const char *name) const;
    // -1 for a null name; else deletes the first project of that name: 0.
    int DeleteProjectByName(const char *name);
    void ClearProjects();
    XMLProject *FirstProject() { return m_projects.First(); }
    XMLProject *NextProject() { return m_projects.Next(); }

private:
    int Fail(int code, const char *text);
    int FailAttribute(const char *name);
    int ParseXml(const TiXmlElement *root);
    void BuildXml(TiXmlDocument &doc) const;
    void RaiseIdCreatorAboveFileIds(const TiXmlElement *root);

    char m_path[kPathSize];
    PlanXml::OwnedCursorList<XMLProject> m_projects;
    PlanXml::OwnedCursorList<XMLTask> m_tasks;
    int m_idCreator = 0;
    char m_lastError[kErrorSize];
    DamagedFileGuard m_guard{DamagedFileGuard::LastLoadOnly};
};
