#pragma once
// Shared set-up of the plan page tests: a MonitorScheme.xml in a temporary
// folder loaded into the data center's scheme, devices in the data center,
// prompts answered and recorded, and the operation-log entries the pages
// post. Header only; GUI thread.

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "devicelayer/protocol/LogMessages.h"
#include "plans/MonitorPlanWidget.h"
#include "plans/MonitorTaskList.h"
#include "support/DeviceTreeFixture.h"
#include "uikit/TipsDlg.h"

#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>

namespace plantest {

// Two stored tasks: A (id 3; window 1 tours device 1 channels 0 and 1) and
// B (id 7; four windows, window 2 shows device 2 channel 0).
inline const char *TwoTasksXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<MonitorScheme><Tasks idCreator=\"7\">"
           "<Task id=\"3\" name=\"A\" windows=\"1\"><Window wndNO=\"1\">"
           "<Channel id=\"1\" no=\"0\" subStream=\"0\" timeSpan=\"10\" presetPos=\"0\"/>"
           "<Channel id=\"1\" no=\"1\" subStream=\"1\" timeSpan=\"20\" presetPos=\"0\"/>"
           "</Window></Task>"
           "<Task id=\"7\" name=\"B\" windows=\"4\"><Window wndNO=\"2\">"
           "<Channel id=\"2\" no=\"0\" subStream=\"0\" timeSpan=\"30\" presetPos=\"0\"/>"
           "</Window></Task>"
           "</Tasks><Projects/></MonitorScheme>\n";
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QString Text(const char *key)
{
    return CInitLanguage::Instance()->GetString(QString::fromLatin1(key));
}

// A temporary folder with MonitorScheme.xml loaded into the data center.
struct SchemeFolder {
    QTemporaryDir dir;

    QString Path() const { return dir.path() + QStringLiteral("/MonitorScheme.xml"); }

    bool Load(const QByteArray &xml)
    {
        QFile file(Path());
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            return false;
        file.close();
        XMLMonitorScheme *scheme = CDataCenter::GetInstance()->GetMonitorScheme();
        scheme->ClearTasks();
        scheme->ClearProjects();
        return scheme->LoadFromFile(Path().toUtf8().constData()) == 0;
    }

    QByteArray Contents() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The devices the plan tests name: 1 "Front DVR" (vendor 0), 2 "Lobby
// Camera", 3 a device without name (its address shows).
inline void AddPlanDevices()
{
    treetest::AddDevice({1, 0, "Front DVR", 4, DEVICE_TYPE_DVR, 0, 0, 0, "10.0.0.1"});
    treetest::AddDevice({2, 0, "Lobby Camera", 1, DEVICE_TYPE_IPC, 0, 0, 0, "10.0.0.2"});
    treetest::AddDevice({3, 0, "", 1, DEVICE_TYPE_IPC, 0, 0, 0, "10.0.0.3"});
}

// Answers every prompt with `answer` and keeps its text.
class Prompts
{
public:
    explicit Prompts(int answer = 1)
    {
        TipsDlg::SetAnswerer([this, answer](TipsDlg &box) {
            texts << box.TextLabel()->text();
            return answer;
        });
    }
    ~Prompts() { TipsDlg::SetAnswerer(TipsDlg::Answerer()); }
    Prompts(const Prompts &) = delete;
    Prompts &operator=(const Prompts &) = delete;

    QStringList texts;
};

// The texts of the operation-log entries posted since the last call.
inline QStringList TakeOperationLog()
{
    QStringList out;
    PROCESS_MSG msg;
    while (CAppContext::Instance()->TakeFirstEvent(&msg) == 0) {
        if (msg.nCommand == CMD_LOG_RECORD)
            out << QString::fromUtf8(OperationLogMsg::From(msg).text);
    }
    return out;
}

// The task list and the plan editor connected as the business page connects
// them.
inline void WireTourSection(CMonitorTaskList *list, CMonitorPlanWidget *editor)
{
    QObject::connect(list, &CListManageBase::itemCreated, editor, &CMonitorPlanWidget::newTaskCreated);
    QObject::connect(list, qOverload<CMyListItem *>(&CMyCtrlList::currentItemChanged), editor,
                     &CMonitorPlanWidget::changeCurrentTask);
    QObject::connect(editor, &CMonitorPlanWidget::taskNameChanged, list, &CMonitorTaskList::setCurrentItemText);
    QObject::connect(editor, &CMonitorPlanWidget::saveAll, list, &CMonitorTaskList::onSaveTasks);
}

// A channel node of the device tree (channel from 0).
inline Tree_Item_Node Channel(int device, int index)
{
    Tree_Item_Node node;
    node.type = TREE_NODE_CHANNEL;
    node.id = device;
    node.index = index;
    return node;
}

// Marks the named task as the running one (empty: nothing runs).
inline void SetRunning(const char *name)
{
    CAppContext *ctx = CAppContext::Instance();
    ctx->bTaskRunning = name ? 1 : 0;
    ctx->strRunningTask = name ? name : "";
}

} // namespace plantest
