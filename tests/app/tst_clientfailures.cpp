// Snapshots and recordings into folders the client cannot write, in the
// whole client on the default data (a child of this executable in a
// temporary installation tree, support/ClientTree.h): the System page
// refuses a picture folder that runs through a file, naming the folder and
// the system's reason, and stores writable picture and record folders; once
// those have become files, the snapshot and record buttons of window 3 (the
// Store NVR's channel 1 in the restored layout) say in the window why
// nothing was taken or recorded.
#include "accounts/SystemManagePage.h"
#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "liveview/DisplayWidget.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "support/ClientChildRun.h"
#include "support/ClientTree.h"
#include "support/LiveTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using clientchild::Check;

const char kChildSwitch[] = "--failures-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const int kStoreNvr = 4;
const char kStoreNvrTag[] = "NVR1";
const int kLiveWindow = 3;  // the restored layout shows the NVR's channel 1 there
// What the system says of a path through a file.
const char kNotADirectory[] = "Not a directory";

bool MakeFile(const QString &path)
{
    QDir(path).removeRecursively();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The text a pane shows for a folder that has become a file.
QString FolderReason(const char *key, const QString &folder)
{
    return CatalogueText(key).arg(
        CatalogueText("Tip.Folder not writable").arg(QDir::toNativeSeparators(folder), QLatin1String(kNotADirectory)));
}

void RefuseAndFail(CMainWidget &window, const QStringList &prompts)
{
    CDataCenter *dc = CDataCenter::GetInstance();
    CVideoWnd *panes = qobject_cast<CDisplayWidget *>(window.Page(PAGE_LIVE_GRID))->VideoWnd();
    CPlayWndInfo *live = window.Context()->GetWindow(kLiveWindow);
    unsigned frame = 0;
    Check(livetest::WaitUntil([live] { return live->nState == 1 && live->nDeviceId == kStoreNvr; }, 30000)
              && livetest::WaitForScaledPicture(panes->GetHWND(kLiveWindow), kStoreNvrTag, 0, 0, &frame, 20000),
          QStringLiteral("window 3 shows the Store NVR's channel 1 live"));

    // The System page: a picture folder under a file is refused with the
    // folder and the system's reason, and nothing is stored.
    window.TabButton(TAB_SYSTEM)->click();
    auto *page = qobject_cast<CSystemManagePage *>(window.Page(PAGE_SYSTEM));
    Check(page && page->isVisible(), QStringLiteral("the System tab shows the system settings page"));
    if (!page)
        return;
    const QString data = dc->GetDataDirectory();
    const QString blocker = data + QStringLiteral("/blocker");
    Check(MakeFile(blocker), QStringLiteral("a file stands in the data folder"));
    const QString storedPictures = dc->GetConfigCopy().storage.strPicturePath;
    auto *pictures = page->findChild<QLineEdit *>(QStringLiteral("m_lePicturePath"));
    auto *records = page->findChild<QLineEdit *>(QStringLiteral("m_leHandleRdPath"));
    auto *ok = page->findChild<QToolButton *>(QStringLiteral("m_btnOK"));
    const QString underFile = blocker + QStringLiteral("/Pictures");
    pictures->setText(underFile);
    const int before = prompts.size();
    ok->click();
    const QString refusal = CatalogueText("Sys.The folder cannot be written.")
                                .arg(QDir::toNativeSeparators(underFile), QLatin1String(kNotADirectory));
    Check(prompts.size() == before + 1 && prompts.last() == refusal,
          QStringLiteral("OK refuses the picture folder under a file with its reason (%1)").arg(prompts.mid(before).join(QLatin1Char('|'))));
    Check(dc->GetConfigCopy().storage.strPicturePath == storedPictures, QStringLiteral("the refused folder is not stored"));

    // Folders the client can write are stored; afterwards files take their
    // places.
    const QString shots = data + QStringLiteral("/Shots");
    const QString recordings = data + QStringLiteral("/Recordings");
    pictures->setText(shots);
    records->setText(recordings);
    ok->click();
    const STORAGE_CONFIG stored = dc->GetConfigCopy().storage;
    Check(prompts.size() == before + 1 && stored.strPicturePath == shots && stored.strHandleRecordPath == recordings,
          QStringLiteral("writable picture and record folders are stored without a word"));
    Check(MakeFile(shots) && MakeFile(recordings), QStringLiteral("files take the places of both folders"));

    // Window 3's snapshot and record buttons: the window says why.
    window.TabButton(TAB_MONITOR)->click();
    QTest::mouseClick(panes->GetHWND(kLiveWindow), Qt::LeftButton);
    QToolButton *snapshot = panes->PaneButton(kLiveWindow, BTN_SNAPSHOT);
    Check(livetest::WaitUntil([snapshot] { return snapshot->isEnabled(); }),
          QStringLiteral("window 3 is the active one, its buttons usable"));
    QTest::mouseClick(snapshot, Qt::LeftButton);
    const QString snapshotReason = FolderReason("Live.Snapshot failed", shots);
    Check(livetest::WaitUntil([&] { return panes->Message(kLiveWindow) == snapshotReason; }),
          QStringLiteral("window 3 says why the snapshot failed (%1)").arg(panes->Message(kLiveWindow)));
    QTest::mouseClick(panes->PaneButton(kLiveWindow, BTN_RECORD), Qt::LeftButton);
    const QString recordReason = FolderReason("Live.Recording failed", recordings);
    Check(livetest::WaitUntil([&] { return panes->Message(kLiveWindow) == recordReason; }),
          QStringLiteral("window 3 says why the recording did not start (%1)").arg(panes->Message(kLiveWindow)));
    Check(!dc->IsChannelRecording(MakeChannelKey(kStoreNvr, 0)) && panes->WndBtnState(kLiveWindow, BTN_RECORD) != 1,
          QStringLiteral("window 3 does not record"));
    QFile::remove(shots);
    QFile::remove(recordings);
    QFile::remove(blocker);
}

} // namespace

class TestClientFailures : public QObject
{
    Q_OBJECT
private slots:
    void unwritableFoldersSayWhy();
};

void TestClientFailures::unwritableFoldersSayWhy()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_failures"));
    QVERIFY(!program.isEmpty());
    // OK on the System page writes the autostart entry of this tree's own.
    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.Root() + QStringLiteral("/config"));
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch)}, tree.Root(), env, 240000);
    QVERIFY2(run.started && run.ended && run.clean, run.output.constData());
    QVERIFY2(!run.output.contains("FAIL:"), run.output.constData());
    for (const char *line : {"PASS: OK refuses the picture folder under a file with its reason",
                             "PASS: window 3 says why the snapshot failed",
                             "PASS: window 3 says why the recording did not start"})
        QVERIFY2(run.output.contains(line), run.output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return clientchild::RunClientChild(argv[0], nullptr, [](CMainWidget &window, const QStringList &prompts) {
            RefuseAndFail(window, prompts);
        });
    QCoreApplication app(argc, argv);
    TestClientFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientfailures.moc"
