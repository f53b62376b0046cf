// The layering check refuses an include that points the wrong way, in every
// form it may be written: each case plants one include line in a small tree
// of the layer folders (with the stand-in headers it may name) and runs the
// check on it.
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
    // Runs the check on root and returns its exit code, with negative codes for runs that could
    // not be judged.
    static int RunCheck(const QString &root, QString *output);
};

// -2 means python3 was not found. -3 means the script did not finish within 120 s, and
// waitForFinished also returns false when the process never starts. -1 means it crashed. output is
// set only when the run finished.
int TestCheckLayering::RunCheck(const QString &root, QString *output)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return -2;
    QProcess check;
    // Standard error is merged into output, so the "file:1:" check sees messages on either stream.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {QStringLiteral(OVX_SOURCE_DIR "/scripts/check_layering.py"), root});
    if (!check.waitForFinished(120000))
        return -3;
    *output = QString::fromUtf8(check.readAll());
    return check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
}

void TestCheckLayering::plantedInclude_data()
{
    // file is the path, below root, where the line is planted; refused is the outcome expected
    // from the check.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");   // the include line as written
    QTest::addColumn<bool>("refused");

    // The first six rows point into a layer they may not reach; the next three are allowed.
    QTest::newRow("page includes the video window stand-in")
        << "liveview/Planted.cpp" << "#include \"platform/standins/videopane/VideoWndGrid.h\"" << true;
    QTest::newRow("page includes a pane of the stand-in")
        << "playback/Planted.h" << "#include \"platform/standins/videopane/VideoPane.h\"" << true;
    QTest::newRow("main window includes the gauge stand-in")
        << "mainwindow/Planted.cpp" << "#include \"platform/standins/cpugauge/CpuGauge.h\"" << true;
    QTest::newRow("wiring includes an SDK stand-in")
        << "app/Planted.cpp" << "#include \"platform/standins/netsdk_sim/NetSdkSimControl.h\"" << true;
    QTest::newRow("core includes the main window")
        << "core/Planted.cpp" << "#include \"mainwindow/MainWidget.h\"" << true;
    QTest::newRow("interface includes core")
        << "platform/uilibs/Planted.h" << "#include \"core/util/Clock.h\"" << true;
    QTest::newRow("page includes the video window interface")
        << "liveview/Planted.cpp" << "#include \"platform/uilibs/VideoWnd.h\"" << false;
    QTest::newRow("main window includes the gauge interface")
        << "mainwindow/Planted.cpp" << "#include \"platform/uilibs/GetCPURate.h\"" << false;
    QTest::newRow("stand-in implements its interface")
        << "platform/standins/videopane/Planted.cpp" << "#include \"platform/uilibs/VideoWnd.h\"" << false;

    // Other ways of writing the same include.
    QTest::newRow("angle brackets")
        << "liveview/Planted.cpp" << "#include <platform/standins/videopane/VideoWndGrid.h>" << true;
    // Bare names have no folder, yet they are refused here and allowed for LiveHelper.h. So the
    // outcome follows where a header of that name lies in the tree.
    QTest::newRow("bare name") << "liveview/Planted.cpp" << "#include \"VideoWndGrid.h\"" << true;
    QTest::newRow("bare name in angle brackets") << "playback/Planted.h" << "#include <VideoPane.h>" << true;
    QTest::newRow("no space, spaces after the hash")
        << "mainwindow/Planted.cpp" << "  #  include\"platform/standins/cpugauge/CpuGauge.h\"" << true;
    QTest::newRow("path below an include folder of its own")
        << "app/Planted.cpp" << "#include <netsdk_sim/NetSdkSimControl.h>" << true;
    QTest::newRow("relative path") << "core/Planted.cpp" << "#include \"../mainwindow/MainWidget.h\"" << true;
    QTest::newRow("core names a main-window header bare") << "core/Planted.cpp" << "#include <MainWidget.h>" << true;
    QTest::newRow("bare name of a header beside it")
        << "liveview/Planted.cpp" << "#include \"LiveHelper.h\"" << false;
    QTest::newRow("system header") << "liveview/Planted.cpp" << "#include <vector>" << false;
    // No libyuv folder exists in the tree, so this include is allowed.
    QTest::newRow("library header with a folder") << "liveview/Planted.cpp" << "#include <libyuv/scale.h>" << false;
}

void TestCheckLayering::plantedInclude()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(bool, refused);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The headers the includes may reach, each in its own folder.
    const QStringList headers{QStringLiteral("platform/standins/videopane/VideoWndGrid.h"),
                              QStringLiteral("platform/standins/videopane/VideoPane.h"),
                              QStringLiteral("platform/standins/cpugauge/CpuGauge.h"),
                              QStringLiteral("platform/standins/netsdk_sim/NetSdkSimControl.h"),
                              QStringLiteral("platform/uilibs/VideoWnd.h"),
                              QStringLiteral("platform/uilibs/GetCPURate.h"),
                              QStringLiteral("mainwindow/MainWidget.h"),
                              QStringLiteral("core/util/Clock.h"),
                              QStringLiteral("liveview/LiveHelper.h")};
    // The headers are created empty; only their paths are put in the tree.
    for (const QString &header : headers) {
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(header).path()));
        QFile empty(root.filePath(header));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    // The planted file's folder may already exist from the headers; mkpath succeeds either way.
    QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
    QFile planted(root.filePath(file));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write((line + QLatin1Char('\n')).toUtf8());
    planted.close();

    QString output;
    const int code = RunCheck(root.path(), &output);
    // Without python3 the row is skipped, not failed. -3 and -1 fall through to the compare and
    // fail it.
    if (code == -2)
        QSKIP("python3 is not installed");
    QCOMPARE(code, refused ? 1 : 0);
    // A refusal names the file and line, as in "liveview/Planted.cpp:1:". An allowed include must
    // print no such text.
    QCOMPARE(output.contains(QStringLiteral("%1:1:").arg(file)), refused);
}

QTEST_GUILESS_MAIN(TestCheckLayering)
#include "tst_checklayering.moc"
