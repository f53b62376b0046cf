// The running client on the default data keeps its storage index, takes the
// snapshot format from the settings and keeps the shared device model in step:
// a child of this executable, placed in a temporary installation tree
// (support/ClientTree.h), runs RunClient with the real log-in and checks what
// it sees; the parent reads StoryageInfo.db back with the sqlite3 tool.
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "liveview/DisplayWidget.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/MyDeviceListModel.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "platform/os/DiskSpace.h"
#include "support/ClientChild.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"
#include "support/SqliteTool.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

using clientchild::Check;

// main compares the first argument with this switch. The parent passes it to the copy of this
// executable in the tree, so that copy runs RunChild instead of the Qt test.
const char kChildSwitch[] = "--client-child";

// The default data folder that CClientTree::Create copies into the temporary tree, so the child
// and the parent read the same device list.
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
// The parent expects devID 3 in every index row, so this id and that check must change together.
constexpr int kFrontDvr = 3;
constexpr int kLobbyCamera = 6;
// The organisation id that ModifyDevice gives the lobby camera; GroupOf must then report the group
// text "Recorders".
constexpr int kRecorders = 1;

QString IndexFile()
{
    // The child looks for the index in the data center's config folder, while the parent opens
    // tree.User() directly.
    return CDataCenter::GetInstance()->GetGlobalConfigDir() + QStringLiteral("/StoryageInfo.db");
}

// Paths of one table of the index, oldest first.
QStringList IndexedPaths(const char *table)
{
    // RunSqlite3 sets ok to false when the tool fails. An empty list is then returned, so a size
    // check fails instead of reading error text as paths.
    bool ok = false;
    // ORDER BY id makes first() the oldest row and last() the newest, which Snapshots and
    // Recordings rely on.
    const QString out = RunSqlite3(IndexFile(), QStringLiteral("SELECT filePath FROM %1 ORDER BY id;").arg(QLatin1String(table)), &ok);
    return ok ? out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// Walks column 0 depth first, with each parent's text before its children. For a group "Cameras"
// holding "Lobby Camera" it gives {"Cameras", "Lobby Camera"}. A null model gives an empty list.
QStringList ModelTexts(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int i = 0; model && i < model->rowCount(parent); ++i) {
        const QModelIndex index = model->index(i, 0, parent);
        out << index.data().toString();
        out += ModelTexts(model, index);
    }
    return out;
}

// The parent group's text of a device row in the model, empty when absent.

QString GroupOf(const QAbstractItemModel *model, const QString &device)
{
    // Searches the whole tree from the first top-level row and keeps only the first exact match,
    // so a duplicate name later in the tree is ignored. A top-level hit has an invalid parent, so
    // the result is empty then too.
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, device, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QString() : hits.first().parent().data().toString();
}

QString RecordingFile(const QString &folder, qint64 minSize)
{
    // Returns the first file in iteration order that is larger than minSize, looking through all
    // subfolders, or an empty string when none is.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).size() > minSize)
            return path;
    }
    return QString();
}

// Polls for up to ms milliseconds for a file of more than 4096 bytes under the folder.
bool RecordsFor(const QString &folder, int ms)
{
    // A recording that holds more than a few frames.
    return livetest::WaitUntil([&] { return !RecordingFile(folder, 4096).isEmpty(); }, ms);
}

void SharedModel(CMainWidget &window)
{
    // Existing() returns nullptr when no model has been made yet. The function stops there because
    // every later check dereferences the model.
    CMyDeviceListModel *model = CMyDeviceListModel::Existing();
    Check(model != nullptr, QStringLiteral("the shared device model exists after start-up"));
    if (!model)
        return;
    // The tester watches the model through the add, move and delete below, and reports broken
    // model rules as warnings. It lives until the function returns.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    Check(GroupOf(model, QStringLiteral("Lobby Camera")) == QLatin1String("Cameras"),
          QStringLiteral("the model lists the lobby camera under Cameras"));

    DEVICE_INFO added;
    CopyFixedText(added.szDevName, "Gate Camera");
    CopyFixedText(added.szAddress, "10.77.0.9");
    CopyFixedText(added.szUserName, "admin");
    added.nPort = 37777;
    // Org 2 is expected to be the "Cameras" group, so the new row must appear under that text.
    added.nOrgID = 2;
    added.nTotalChannel = 1;
    added.nDevFac = 1;
    added.nDevType = DEVICE_TYPE_IPC;
    Check(window.AddDevice(added) == 0 && GroupOf(model, QStringLiteral("Gate Camera")) == QLatin1String("Cameras"),
          QStringLiteral("an added device appears in the shared model"));

    DEVICE_INFO lobby;
    // Starts from the stored record and changes only the organisation, so the row must move
    // without being recreated by name.
    CDataCenter::GetInstance()->CopyDevice(kLobbyCamera, &lobby);
    lobby.nOrgID = kRecorders;
    Check(window.ModifyDevice(lobby) == 0 && GroupOf(model, QStringLiteral("Lobby Camera")) == QLatin1String("Recorders"),
          QStringLiteral("a device moved to another group moves in the shared model"));

    // AddDevice does not hand back the new id, so the id is found by name. The last match wins. If
    // no device matches, gateId stays 0 and the check below fails.
    int gateId = 0;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef d = dc->GetFirstDevice(); d; d = dc->GetNextDevice()) {
        if (FixedTextToString(d.Copy().szDevName) == QLatin1String("Gate Camera"))
            gateId = d.Id();
    }
    DEVICE_INFO gate;
    dc->CopyDevice(gateId, &gate);
    window.DeleteDevice(gate);
    Check(gateId > 0 && !ModelTexts(model).contains(QStringLiteral("Gate Camera")),
          QStringLiteral("a deleted device leaves the shared model"));
}

void Snapshots(CMainWidget &window)
{
    auto *grid = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID));
    CDataCenter *dc = CDataCenter::GetInstance();
    // Format 1 runs first and format 0 second, so the index ends with two Picture rows, which the
    // parent counts.
    for (int format : {1, 0}) {
        dc->UpdateConfig([format](SYSTEM_CONFIG &c) { c.storage.nCapture = format; });
        // Counting the rows before the click lets the wait accept exactly one new row from this
        // snapshot.
        const int before = IndexedPaths("Picture").size();
        grid->slot_OnWndBtnClicked(0, BTN_SNAPSHOT);
        const bool indexed = livetest::WaitUntil([before] { return IndexedPaths("Picture").size() == before + 1; });
        const QString path = indexed ? IndexedPaths("Picture").last() : QString();
        QFile file(path);
        // The first two bytes are the file signature. An empty path makes open fail, head stays
        // empty and the check fails.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
        const bool bmp = path.endsWith(QLatin1String(".bmp")) && head == "BM";
        const bool jpeg = path.endsWith(QLatin1String(".jpg")) && head == QByteArray("\xFF\xD8");
        Check(indexed && (format == 1 ? bmp : jpeg),
              QStringLiteral("capture format %1 gives a %2 snapshot in the index (%3)")
                  .arg(format).arg(format == 1 ? "BMP" : "JPEG", path));
    }
}

void Recordings()
{
    CRealPlayHandle *front = CRealPlayHandle::Instance();
    CDataCenter *dc = CDataCenter::GetInstance();
    STORAGE_CONFIG storage;
    dc->GetStorageConfig(&storage);
    // Manual recordings go to the folder named in the stored storage config; the checks require
    // the indexed path to start with it.
    const QString folder = storage.strHandleRecordPath;
    const std::string key = MakeChannelKey(kFrontDvr, 0);

    // The first ToggleRecord starts recording window 0. The next call on the same window stops it.
    Check(front->ToggleRecord(0) == 0 && livetest::WaitUntil([&] { return dc->IsChannelRecording(key); }),
          QStringLiteral("window 0 records"));
    Check(RecordsFor(folder, 20000), QStringLiteral("the recording grows"));
    front->ToggleRecord(0);
    const bool first = livetest::WaitUntil([] { return IndexedPaths("ManualRecord").size() == 1; });
    const QString firstPath = first ? IndexedPaths("ManualRecord").first() : QString();
    Check(first && QFileInfo::exists(firstPath) && firstPath.startsWith(folder),
          QStringLiteral("the stopped recording is one row of the index with its real path"));

    // The disk is full while the first recording is there; cover is on.
    dc->UpdateConfig([](SYSTEM_CONFIG &c) { c.storage.bCover = true; });
    // Reports a 100 GiB disk with no free space while the first recording exists, and 50 GiB free
    // once it is gone. The second start can only go ahead after cover deletes that file.
    SetDiskSpaceSource([firstPath](const QString &, DISK_SPACE_INFO *info) {
        info->totalBytes = 100ull << 30;
        info->freeBytes = QFileInfo::exists(firstPath) ? 0 : 50ull << 30;
        return true;
    });
    Check(front->ToggleRecord(0) == CRealPlayHandle::RECORD_WAITING,
          QStringLiteral("with cover on and the disk full, the start waits for the clean-up without holding the window"));
    Check(livetest::WaitUntil([&] { return !QFileInfo::exists(firstPath); }),
          QStringLiteral("the oldest recording is cleaned up"));
    Check(livetest::WaitUntil([&] { return dc->IsChannelRecording(key); }),
          QStringLiteral("and then the window records"));
    // Lets the second recording grow past 4096 bytes before it is stopped; the result is not
    // checked here.
    livetest::WaitUntil([&] { return !RecordingFile(folder, 4096).isEmpty(); }, 20000);
    front->ToggleRecord(0);
    // After the stop the index must hold one row that is neither the deleted path nor a missing
    // file.
    Check(livetest::WaitUntil([firstPath] {
              const QStringList rows = IndexedPaths("ManualRecord");
              return rows.size() == 1 && rows.first() != firstPath && QFileInfo::exists(rows.first());
          }),
          QStringLiteral("the index holds only the new recording"));
    // Clears the fake disk source so later code does not see a full disk.
    SetDiskSpaceSource({});
}

int RunChild(char *program)
{
    // Steps run in this order: wait for window 0 to go live, then the model checks, then
    // snapshots, then recordings. The snapshot and the recordings both act on window 0.
    clientchild::RunClientChild(program, nullptr, [](CMainWidget &window, const QStringList &) {
        CPlayWndInfo *wnd = window.Context()->GetWindow(0);
        Check(livetest::WaitUntil([wnd] { return wnd->nState == 1 && wnd->nDeviceId == kFrontDvr; }, 30000),
              QStringLiteral("window 0 shows the recorder live"));
        SharedModel(window);
        Snapshots(window);
        Recordings();
    });
    // Runs after RunClientChild returns, when the client has closed. The shared model must have
    // been destroyed by then.
    Check(CMyDeviceListModel::Existing() == nullptr, QStringLiteral("the shared device model is gone after the close"));
    // The child's exit code is its number of failed checks, and the parent reads it together with
    // the printed lines.
    return clientchild::Failures();
}

} // namespace

class TestClientStorage : public QObject
{
    Q_OBJECT
private slots:
    void indexSnapshotsAndSharedModel();
};

void TestClientStorage::indexSnapshotsAndSharedModel()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    // AddProgram places this executable in the tree under a new name and returns an empty path
    // when that fails.
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_child"));
    QVERIFY(!program.isEmpty());

    // Runs the child from the tree root with the tree's environment and allows up to 240 seconds.
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), tree.Environment(), 240000);
    const QByteArray &output = run.output;
    QVERIFY2(run.clean && !output.contains("FAIL:"), output.constData());
    // Requiring these PASS lines catches a child that exits cleanly but skipped its checks.
    for (const char *line : {"PASS: a device moved to another group moves in the shared model",
                             "PASS: capture format 1 gives a BMP snapshot", "PASS: capture format 0 gives a JPEG snapshot",
                             "PASS: and then the window records", "PASS: the index holds only the new recording",
                             "PASS: the shared device model is gone after the close"})
        QVERIFY2(output.contains(line), output.constData());

    // What the client left in its index, read by a program of its own: one
    // recording and two snapshots, with real files and times.
    bool ok = false;
    // Each output row is '|' separated: a tag, devID, channelNo, a 0/1 time test and the path.
    // Three rows are expected: one recording plus the BMP and JPEG snapshots.
    const QString rows = RunSqlite3(tree.User() + QStringLiteral("/StoryageInfo.db"),
                                    QStringLiteral("SELECT 'R', devID, channelNo, startTime <= endTime AND startTime > 0, filePath FROM ManualRecord;"
                                                   "SELECT 'P', devID, channelNo, startTime > 0, filePath FROM Picture;"),
                                    &ok);
    QVERIFY2(ok, qPrintable(rows));
    const QStringList lines = rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        QCOMPARE(f.size(), 5);
        QCOMPARE(f[1], QStringLiteral("3"));
        QCOMPARE(f[2], QStringLiteral("0"));
        QCOMPARE(f[3], QStringLiteral("1"));
        QVERIFY2(QFileInfo::exists(f[4]), qPrintable(line));
    }
}

int main(int argc, char **argv)
{
    // The switch is tested before any QCoreApplication is built here, so the child branch starts
    // the client its own way.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestClientStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientstorage.moc"
