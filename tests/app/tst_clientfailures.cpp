// Snapshots and recordings into folders the client cannot write, in the
// whole client on the default data (a child of this executable in a
// temporary installation tree, support/ClientTree.h): the System page
// refuses a picture folder that runs through a file, naming the folder and
// the system's reason, and stores writable picture and record folders; once
// those have become files, the snapshot and record buttons of window 3 (the
// Store NVR's channel 1 in the restored layout) say in the window why
// nothing was taken or recorded. At the client's default size the
// snapshot's reason reads whole on window 3: wrapped inside the window, the
// reason first, the folder shortened in the middle to its start and its own
// name, white on a dark box over the picture, and the whole text as the
// window's tool tip. With OVX_FAILURES_SHOT set, it saves the main window
// showing it under that prefix (scripts/screenshots.sh).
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
#include "support/ShownText.h"
#include "support/TextContrast.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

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

// What a tool tip shows, as plain text.
QString ShownTip(const QString &tip)
{
    return showntext::Rendered(tip, Qt::AutoText);
}

// Window `index` shows `text` readably at the main window's size: its lines
// within the window, the reason and the folder's start and own name among
// them, light on a dark box over the picture, the whole text as its tool tip
// that pointing at the message shows.
void MessageReads(CMainWidget &window, CVideoWnd *panes, int index, const QString &text, const QString &folder)
{
    QWidget *video = panes->GetHWND(index);
    auto *label = video->findChild<QLabel *>(QStringLiteral("message"));
    Check(label && label->isVisible(), QStringLiteral("window %1 shows a message").arg(index));
    if (!label)
        return;
    const QFontMetrics fm = label->fontMetrics();
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    QStringList cut;
    if (!video->rect().contains(label->geometry()))
        cut << QStringLiteral("the box reaches out of the window");
    for (const QString &line : lines)
        if (fm.horizontalAdvance(line) > label->contentsRect().width())
            cut << QStringLiteral("\"%1\" wider than the box").arg(line);
    if (lines.size() * fm.lineSpacing() > label->contentsRect().height())
        cut << QStringLiteral("%1 lines taller than the box").arg(lines.size());
    const QString shown = lines.join(QLatin1Char(' '));
    const QString native = QDir::toNativeSeparators(folder);
    const QString start = native.left(native.indexOf(QLatin1Char('/'), 1) + 1);
    const QString ownName = native.mid(native.lastIndexOf(QLatin1Char('/')));
    for (const QString &part : {QString::fromLatin1(kNotADirectory), QLatin1Char('"') + start, ownName + QLatin1Char('"')})
        if (!shown.contains(part))
            cut << QStringLiteral("\"%1\" not shown").arg(part);
    Check(cut.isEmpty(), QStringLiteral("window %1 (%2 x %3 in a main window of %4 x %5) shows the reason whole (%6)%7")
                             .arg(index).arg(video->width()).arg(video->height()).arg(window.width())
                             .arg(window.height()).arg(shown, cut.isEmpty() ? QString() : QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
    const double contrast = contrasttest::TextContrast(video->grab().toImage(), label->geometry());
    Check(contrast >= 4.5, QStringLiteral("window %1's message reads on its picture (contrast %2:1)").arg(index).arg(contrast, 0, 'f', 1));

    const QPoint at = label->mapTo(&window, label->rect().center());
    QWidget *under = window.childAt(at);
    bool tipShown = false;
    if (under) {
        const QPoint local = under->mapFrom(&window, at);
        QHelpEvent help(QEvent::ToolTip, local, under->mapToGlobal(local));
        QCoreApplication::sendEvent(under, &help);
        tipShown = QToolTip::isVisible() && ShownTip(QToolTip::text()) == text;
        QToolTip::hideText();
    }
    Check(ShownTip(video->toolTip()) == text && tipShown,
          QStringLiteral("pointing at window %1's message shows the whole text (%2)").arg(index).arg(video->toolTip()));
}

void Shot(QWidget *widget, const char *name)
{
    const QString prefix = qEnvironmentVariable("OVX_FAILURES_SHOT");
    if (prefix.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget->grab().save(prefix + QLatin1Char('.') + QLatin1String(name) + QStringLiteral(".png"));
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
    MessageReads(window, panes, kLiveWindow, snapshotReason, shots);
    Shot(&window, "live-snapshot-failed");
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
                             "PASS: window 3 (", "PASS: window 3's message reads on its picture",
                             "PASS: pointing at window 3's message shows the whole text",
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
