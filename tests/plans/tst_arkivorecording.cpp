// The backup stand-in's recording on its own, in a tree laid out as an
// installation (support/ClientTree.h) with a fast clock from a Tuesday
// 09:59:58: a pause stops the data, a plan read again without the channel
// records nothing more, and a device that cannot be reached is tried again.
// Each "nothing happened" is shown by the stand-in's clock in its status
// passing a later time, never by a sleep.
#include "platform/standins/arkivo/ArkivoControl.h"
#include "support/ArkivoStatus.h"
#include "support/ClientTree.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

namespace {

// The plan gives device 3 a single channel, channel 1; the status key "channel.3.1" that Recording
// and the tests read follows these two numbers.
const char kPlan[] = "<BackupManager><Maininfo PacketTime=\"15\"/><ChannelS>"
                     "<Channel DevID=\"3\" ChannelNo=\"1\" Name=\"Channel1\" channeltype=\"2\"/>"
                     "</ChannelS></BackupManager>";
// The same plan with an empty channel list, written over backup.xml to check what a second read of
// the plan does.
const char kNoChannels[] = "<BackupManager><Maininfo PacketTime=\"15\"/><ChannelS/></BackupManager>";
const char kTuesday10to11[] = "<BackupManager><Weeks><Week WeekNo=\"2\">"
                              "<Period Status=\"2\" StartTime=\"36000\" EndTime=\"39600\"/>"
                              "</Week></Weeks></BackupManager>";

// True only when the file opened, was truncated and every byte was written; a short write counts
// as failure.
bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class Run
{
public:
    // Builds the tree, points the record path into it, writes the plan and the period, then starts
    // Arkivo with the fast clock. It returns false if any step fails or if the status never shows
    // a port within WaitFor's default minute.
    bool Start(const QByteArray &plan)
    {
        if (!m_tree.Create(QCoreApplication::applicationDirPath(), QStringLiteral(OVX_SOURCE_DIR "/runtime/User")))
            return false;
        QSettings config(Admin() + QStringLiteral("/Config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("Storage/TimePackInterval"), 1);
        config.setValue(QStringLiteral("Storage/BackupRecordPath"), Records());
        config.sync();
        if (!Write(Admin() + QStringLiteral("/backup.xml"), plan)
            || !Write(Admin() + QStringLiteral("/backupPeriod.xml"), kTuesday10to11))
            return false;
        m_env = m_tree.Environment();
        m_env.insert(QStringLiteral("OVX_ARKIVO_CLOCK"), QStringLiteral("2026-12-15T09:59:58,20"));
        m_process.setProcessEnvironment(m_env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(m_tree.Bin() + QStringLiteral("/Arkivo"), {QStringLiteral("admin"), QStringLiteral("TimeRecord")});
        // The status file is first written once the port is open.
        return m_process.waitForStarted(10000)
               && WaitFor([](const QMap<QString, QString> &s) { return !s.value(QStringLiteral("port")).isEmpty(); });
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            Send("qprocess::quite\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill(), m_process.waitForFinished(5000);
        }
    }

    QString Admin() const { return m_tree.User() + QStringLiteral("/admin"); }
    QString Records() const { return m_tree.Root() + QStringLiteral("/records"); }
    QMap<QString, QString> Status() const { return ReadArkivoStatus(Admin() + QStringLiteral("/Arkivo.status")); }

    // Sends one command to the port named in the tree's environment and reads until a newline
    // arrives or five seconds pass without data. The command counts as taken only if the answer
    // echoes it byte for byte.
    bool Send(const QByteArray &command)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_env.value(QStringLiteral("OVX_BACKUP_PORT")).toUInt()));
        if (!socket.waitForConnected(5000))
            return false;
        socket.write(command);
        socket.waitForBytesWritten(5000);
        QByteArray answer;
        while (!answer.endsWith('\n') && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer == command;
    }

    // Waits until the status satisfies `ready`.
    bool WaitFor(const std::function<bool(const QMap<QString, QString> &)> &ready, int ms = 60000) const
    {
        QDeadlineTimer deadline(ms);
        // Polls every 20 ms. qWait keeps events running between reads, and on timeout the result
        // is simply false.
        while (!deadline.hasExpired()) {
            if (ready(Status()))
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    // Waits until the stand-in's clock has passed `time` (hh:mm:ss on the day).
    bool WaitClock(const QString &time) const
    {
        // Compares as strings: with the status clock in this zero-padded form, "…T10:01:11" sorts
        // after "…T10:01:10", so a lexical > means a later time.
        const QString mark = QStringLiteral("2026-12-15T") + time;
        return WaitFor([&mark](const QMap<QString, QString> &s) { return s.value(QStringLiteral("clock")) > mark; });
    }

    // Recorded files with their sizes.
    QMap<QString, qint64> Files() const
    {
        QMap<QString, qint64> files;
        // Walks the records recursively. Comparing maps of path to size catches both new files and
        // growth of existing ones.
        QDirIterator it(Records(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            files.insert(it.filePath(), it.fileInfo().size());
        }
        return files;
    }

private:
    clienttree::CClientTree m_tree;
    QProcessEnvironment m_env;
    QProcess m_process;
};

bool Recording(const QMap<QString, QString> &s)
{
    return s.value(QStringLiteral("channel.3.1")) == QLatin1String("recording");
}

} // namespace

class TestArkivoRecording : public QObject
{
    Q_OBJECT
private slots:
    void pauseStopsTheData();
    void planWithoutTheChannelRecordsNothing();
    void unreachableDeviceIsTriedAgain();
};

// Waiting until 10:01:10 lets data pile up first. The snapshot taken after the pause must stay the
// same while the clock passes 10:02:30.
void TestArkivoRecording::pauseStopsTheData()
{
    Run run;
    QVERIFY(run.Start(kPlan));
    QVERIFY(run.WaitFor(Recording));
    QVERIFY(run.WaitClock(QStringLiteral("10:01:10")));
    QVERIFY(run.Send("qprocess::pause\n"));
    QVERIFY(run.WaitFor([](const QMap<QString, QString> &s) {
        return s.value(QStringLiteral("state")) == QLatin1String("paused")
               && s.value(QStringLiteral("channel.3.1")) == QLatin1String("idle");
    }));
    const QMap<QString, qint64> paused = run.Files();
    QVERIFY(!paused.isEmpty());
    QVERIFY(run.WaitClock(QStringLiteral("10:02:30")));
    QCOMPARE(run.Files(), paused);

    // Resumed, it records again.
    QVERIFY(run.Send("qprocess::resum\n"));
    QVERIFY(run.WaitFor(Recording));
}

void TestArkivoRecording::planWithoutTheChannelRecordsNothing()
{
    Run run;
    QVERIFY(run.Start(kPlan));
    QVERIFY(run.WaitFor(Recording));
    QVERIFY(Write(run.Admin() + QStringLiteral("/backup.xml"), kNoChannels));
    QVERIFY(run.Send("qprocess::restart\n"));
    // plan_reads reaching 2 shows that the restart read backup.xml again, and channels 0 shows
    // that the empty list was taken.
    QVERIFY(run.WaitFor([](const QMap<QString, QString> &s) {
        return s.value(QStringLiteral("plan_reads")) == QLatin1String("2")
               && s.value(QStringLiteral("channels")) == QLatin1String("0");
    }));
    const QMap<QString, qint64> before = run.Files();
    // Running the clock to 10:03:00 gives the process time to record; an unchanged file map shows
    // it recorded nothing.
    QVERIFY(run.WaitClock(QStringLiteral("10:03:00")));
    QCOMPARE(run.Files(), before);
}

void TestArkivoRecording::unreachableDeviceIsTriedAgain()
{
    Run run;
    // Front DVR at an address no simulated device answers.
    const QString data = run.Admin() + QStringLiteral("/data.xml");
    QVERIFY(run.Start(kPlan));
    QVERIFY(run.Send("qprocess::pause\n"));
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // Checks that the address is present first, so the replace below cannot pass silently by
    // changing nothing.
    QVERIFY(text.contains("Adress=\"127.0.0.1\""));
    text.replace("Adress=\"127.0.0.1\"", "Adress=\"127.0.0.77\"");
    QVERIFY(Write(data, text));
    QVERIFY(run.Send("qprocess::restart\n"));
    QVERIFY(run.Send("qprocess::resum\n"));
    // At least three failed opens shows the device was tried again rather than given up after the
    // first failure.
    QVERIFY(run.WaitFor([](const QMap<QString, QString> &s) {
        return s.value(QStringLiteral("channel.3.1")) == QLatin1String("unreachable")
               && s.value(QStringLiteral("failed_opens")).toInt() >= 3;
    }));
    // An unreachable device must leave no recorded file at all.
    QVERIFY(run.Files().isEmpty());
}

QTEST_MAIN(TestArkivoRecording)
#include "tst_arkivorecording.moc"
