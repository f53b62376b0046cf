// The layering check refuses an include that points the wrong way: each case
// plants one include in a small tree of the layer folders and runs the check
// on it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestCheckLayering : public QObject
{
    Q_OBJECT
private slots:
    void plantedInclude_data();
    void plantedInclude();

private:
    static int RunCheck(const QString &root, QString *output);
};

int TestCheckLayering::RunCheck(const QString &root, QString *output)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return -2;
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {QStringLiteral(OVX_SOURCE_DIR "/scripts/check_layering.py"), root});
    if (!check.waitForFinished(120000))
        return -3;
    *output = QString::fromUtf8(check.readAll());
    return check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
}

void TestCheckLayering::plantedInclude_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("refused");

    QTest::newRow("page includes the video window stand-in")
        << "liveview/Planted.cpp" << "platform/standins/videopane/VideoWndGrid.h" << true;
    QTest::newRow("page includes a pane of the stand-in")
        << "playback/Planted.h" << "platform/standins/videopane/VideoPane.h" << true;
    QTest::newRow("main window includes the gauge stand-in")
        << "mainwindow/Planted.cpp" << "platform/standins/cpugauge/CpuGauge.h" << true;
    QTest::newRow("wiring includes an SDK stand-in")
        << "app/Planted.cpp" << "platform/standins/netsdk_sim/NetSdkSimControl.h" << true;
    QTest::newRow("core includes the main window") << "core/Planted.cpp" << "mainwindow/MainWidget.h" << true;
    QTest::newRow("interface includes core") << "platform/uilibs/Planted.h" << "core/util/Clock.h" << true;
    QTest::newRow("page includes the video window interface")
        << "liveview/Planted.cpp" << "platform/uilibs/VideoWnd.h" << false;
    QTest::newRow("main window includes the gauge interface")
        << "mainwindow/Planted.cpp" << "platform/uilibs/GetCPURate.h" << false;
    QTest::newRow("stand-in implements its interface")
        << "platform/standins/videopane/Planted.cpp" << "platform/uilibs/VideoWnd.h" << false;
}

void TestCheckLayering::plantedInclude()
{
    QFETCH(QString, file);
    QFETCH(QString, include);
    QFETCH(bool, refused);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
    QFile planted(root.filePath(file));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write(QStringLiteral("#include \"%1\"\n").arg(include).toUtf8());
    planted.close();

    QString output;
    const int code = RunCheck(root.path(), &output);
    if (code == -2)
        QSKIP("python3 is not installed");
    QCOMPARE(code, refused ? 1 : 0);
    QCOMPARE(output.contains(QStringLiteral("%1:1:").arg(file)), refused);
}

QTEST_GUILESS_MAIN(TestCheckLayering)
#include "tst_checklayering.moc"
