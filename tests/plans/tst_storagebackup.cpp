// The storage plan end to end: the whole client in a temporary tree (see
// support/ClientTree.h) starts the real backup stand-in, whose clock runs
// fast from a Tuesday 09:58:30. In the Business tab's storage section the
// child adds channel 2 of "Front DVR", sets Tuesday 10:00-10:05, saves and
// answers the restart question with OK; the stand-in reads the plan again
// and records 10:00-10:05 in one-minute files. The parent then checks the
// files (the stream container the player stand-in plays, frame numbers
// rising) and finds them through the storage index's QueryFiles.
// On the default settings (timed recording off at start) the same save tells
// the operator that the plan records only with timed recording on.
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "core/storageindex/StorageIndexDB.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "plans/BusManagePage.h"
#include "plans/StorePlanPage.h"
#include "plans/StorePlanTable.h"
#include "platform/standins/common/SimStreamFormat.h"
#include "support/ArkivoStatus.h"
#include "support/ClientChildRun.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace {

const char kChildSwitch[] = "--storage-child";
const char kNoTimedChildSwitch[] = "--storage-untimed-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const char kClock[] = "2026-12-15T09:58:30,20";  // a Tuesday, twenty times as fast

using clientchild::Check;

void SetUpPlan(CMainWidget &window)
{
    window.TabButton(TAB_BUSINESS)->click();
    CBusManagePage *business = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    CStorePlanPage *page = business ? business->StoragePage() : nullptr;
    Check(page && page->isVisible(), QStringLiteral("the Business tab opens on the storage plan"));
    if (!page)
        return;
    QStandardItemModel rows;
    Tree_Item_Node node;
    node.type = TREE_NODE_CHANNEL;
    node.id = 3;
    node.index = 1;
    QStandardItem *row = new QStandardItem(QStringLiteral("Channel 2"));
    row->setData(TreeNodeToVariant(node), TREE_NODE_ROLE);
    rows.appendRow(row);
    page->slot_DbClickDeviceTree(row->index());
    Check(page->IsChannelAdded(3, 1), QStringLiteral("channel 2 of Front DVR is in the plan"));
    TIME_SECTION &tuesday = page->WeekGrid()->GetSections(false)[2][0];
    tuesday.beginHour = 10;
    tuesday.endHour = 10;
    tuesday.endMinute = 5;
    page->WeekGrid()->SetPaintRect();
    page->SaveButton()->click();
}

int RunChild(char *program, const QString &statusPath)
{
    return clientchild::RunClientChild(program, [statusPath](CMainWidget &window, QStringList &prompts) {
        SetUpPlan(window);
        Check(prompts.size() == 1, QStringLiteral("the save asked for the restart (%1)").arg(prompts.join('|')));
        // Waits until the stand-in has recorded the whole section.
        QPointer<CMainWidget> target(&window);
        auto *poll = new QTimer(&window);
        auto deadline = std::make_shared<QDeadlineTimer>(90000);
        QObject::connect(poll, &QTimer::timeout, [poll, deadline, target, statusPath] {
            const QMap<QString, QString> status = ReadArkivoStatus(statusPath);
            const bool done = status.value(QStringLiteral("plan_reads")).toInt() >= 2
                              && status.value(QStringLiteral("clock")) > QLatin1String("2026-12-15T10:05:05")
                              && status.value(QStringLiteral("channel.3.1")) == QLatin1String("idle");
            if (!done && !deadline->hasExpired())
                return;
            poll->stop();
            Check(done, QStringLiteral("the stand-in read the plan again and recorded the section"));
            Check(status.value(QStringLiteral("files")).toInt() >= 5,
                  QStringLiteral("one file per minute (%1)").arg(status.value(QStringLiteral("files"))));
            if (target)
                target->on_closeBtn_clicked(false, false);
        });
        poll->start(100);
    });
}

int RunUntimedChild(char *program)
{
    return clientchild::RunClientChild(program, nullptr, [](CMainWidget &window, const QStringList &prompts) {
        Check(CAppContext::Instance()->nBackupState.load() == BACKUP_PAUSED,
              QStringLiteral("the backup program runs without timed recording"));
        SetUpPlan(window);
        const QStringList expected{CatalogueText("Tip.Restart the backup progress to use the configure?"),
                                   CatalogueText("Tip.The storage plan records only with timed recording on!")};
        Check(prompts == expected, QStringLiteral("the save says the plan records only with timed recording on (%1)")
                                       .arg(prompts.join(QLatin1Char('|'))));
    });
}

// Frame numbers of the video packets of a container file, in file order.
QList<quint32> FrameNumbers(const QString &path)
{
    QList<quint32> frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray bytes = file.readAll();
    int at = 0;
    // A file may begin inside a packet: find the first header.
    while (at + int(sizeof(SIM_STREAM_HEADER)) <= bytes.size()) {
        SIM_STREAM_HEADER header;
        std::memcpy(&header, bytes.constData() + at, sizeof header);
        if (header.magic != SIM_STREAM_MAGIC) {
            ++at;
            continue;
        }
        if (header.kind == SIM_KIND_VIDEO)
            frames << header.frameNumber;
        at += int(sizeof header) + int(header.bodyLength);
    }
    return frames;
}

} // namespace

class TestStorageBackup : public QObject
{
    Q_OBJECT
private slots:
    void recordsTheSavedPlan();
    void untimedBackupSaysSo();
};

void TestStorageBackup::recordsTheSavedPlan()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_store"));
    QVERIFY(!program.isEmpty());
    const QString records = tree.Root() + QStringLiteral("/records");
    {
        QSettings config(tree.User() + QStringLiteral("/admin/Config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("Basic/StartRecordPlan"), true);
        config.setValue(QStringLiteral("Storage/TimePackInterval"), 1);
        config.setValue(QStringLiteral("Storage/BackupRecordPath"), records);
    }
    const QString status = tree.User() + QStringLiteral("/admin/Arkivo.status");
    QProcessEnvironment env = tree.Environment();
    env.insert(QStringLiteral("OVX_ARKIVO_CLOCK"), QString::fromLatin1(kClock));
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch), status}, tree.Root(), env, 150000);
    QVERIFY2(run.clean, run.output.constData());

    // The files: under the sanitised folder of the channel, each a stream the
    // player stand-in plays, frame numbers rising across the files.
    QStringList files;
    QDirIterator it(records, {QStringLiteral("*.h264")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QVERIFY2(files.size() >= 5, qPrintable(files.join(',')));
    QVERIFY(files.first().contains(QLatin1String("/Front DVR_2/20261215100")));
    quint32 last = 0;
    for (const QString &path : files) {
        const QList<quint32> frames = FrameNumbers(path);
        QVERIFY2(!frames.isEmpty(), qPrintable(path));
        for (quint32 frame : frames) {
            QVERIFY(frame > last);
            last = frame;
        }
    }

    // The index finds them.
    CStorageIndexDB index(tree.User(), [] { return STORAGE_CLEANUP_SETTINGS(); });
    RECORD_QUERY query = {};
    query.nDeviceId = 3;
    query.nChannel = 1;
    query.nRecordType = 3;
    query.nMaxCount = 64;
    query.tmStart = uint32_t(QDateTime(QDate(2026, 12, 15), QTime(9, 0)).toSecsSinceEpoch());
    query.tmEnd = uint32_t(QDateTime(QDate(2026, 12, 15), QTime(11, 0)).toSecsSinceEpoch());
    std::vector<RECORD_FILE_INFO> found(64);
    QCOMPARE(index.QueryFiles(query, found.data()), files.size());
}

void TestStorageBackup::untimedBackupSaysSo()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_untimed"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kNoTimedChildSwitch)}, tree.Root(), tree.Environment());
    QVERIFY2(run.clean, run.output.constData());
    QVERIFY2(run.output.contains("PASS: the save says the plan records only"), run.output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kNoTimedChildSwitch) == 0)
        return RunUntimedChild(argv[0]);
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0], QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestStorageBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storagebackup.moc"
