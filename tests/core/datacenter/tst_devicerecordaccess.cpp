// A held device record gives only its id, its tree node and copies taken
// under the data center's lock: code outside the data center that reads a
// held record's texts or handles does not build. The test compiles a fixture
// (tests/data/datacenter/held_record_reads.cpp) with the project's compiler
// and include folders: the allowed reads compile, and each planted read fails
// on its own line.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A compile on a loaded machine may be slow; only a hang fails here.
constexpr int kCompileBoundMs = 240000;

QString Fixture()
{
    return QStringLiteral(OVX_TEST_DATA_DIR "/datacenter/held_record_reads.cpp");
}

struct CompileResult {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

CompileResult Compile(const QString &define)
{
    QStringList args{QStringLiteral("-std=c++17"), QStringLiteral("-fPIC"), QStringLiteral("-fsyntax-only"),
                     QStringLiteral("-DTIXML_USE_STL"), QStringLiteral("@" OVX_ACCESS_RESPONSE_FILE)};
    if (!define.isEmpty())
        args << QStringLiteral("-D") + define;
    args << Fixture();
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::MergedChannels);
    compiler.start(QStringLiteral(OVX_CXX_COMPILER), args);
    CompileResult r;
    r.finished = compiler.waitForStarted(kCompileBoundMs) && compiler.waitForFinished(kCompileBoundMs);
    r.output = QString::fromLocal8Bit(compiler.readAll());
    r.exitCode = compiler.exitStatus() == QProcess::NormalExit ? compiler.exitCode() : -1;
    return r;
}

// The line of the fixture that carries the marker, counted from 1; 0 when none.
int MarkedLine(const QString &marker)
{
    QFile f(Fixture());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QString comment = QStringLiteral("// ") + marker;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().endsWith(comment))
            return i + 1;
    }
    return 0;
}

} // namespace

class TestDeviceRecordAccess : public QObject
{
    Q_OBJECT
private slots:
    void allowedReadsBuild();
    void plantedReadFailsToBuild_data();
    void plantedReadFailsToBuild();
};

void TestDeviceRecordAccess::allowedReadsBuild()
{
    const CompileResult r = Compile(QString());
    QVERIFY2(r.finished, "the compiler did not finish");
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

void TestDeviceRecordAccess::plantedReadFailsToBuild_data()
{
    QTest::addColumn<QString>("plant");
    QTest::newRow("address through ->") << "PLANT_ADDRESS";
    QTest::newRow("log-in handle through *") << "PLANT_LOGIN_HANDLE";
    QTest::newRow("look-up as a raw pointer") << "PLANT_RAW_POINTER";
    QTest::newRow("a get() of the record") << "PLANT_GET";
    QTest::newRow("the hold's own pointer") << "PLANT_PRIVATE_RECORD";
    QTest::newRow("a walk's record") << "PLANT_WALK";
}

void TestDeviceRecordAccess::plantedReadFailsToBuild()
{
    QFETCH(QString, plant);
    const int line = MarkedLine(plant);
    QVERIFY2(line > 0, qPrintable(plant));
    const CompileResult r = Compile(plant);
    QVERIFY2(r.finished, "the compiler did not finish");
    QVERIFY2(r.exitCode != 0, "the planted read compiled");
    // The build fails on the planted line, not for some other reason.
    const QRegularExpression atLine(QStringLiteral("held_record_reads\\.cpp:%1:\\d+: error").arg(line));
    QVERIFY2(r.output.contains(atLine), qPrintable(r.output));
    const QRegularExpression elsewhere(QStringLiteral("held_record_reads\\.cpp:(\\d+):\\d+: error"));
    for (auto it = elsewhere.globalMatch(r.output); it.hasNext();) {
        const int at = it.next().captured(1).toInt();
        QVERIFY2(at == line || at == line + 1, qPrintable(r.output));
    }
}

QTEST_GUILESS_MAIN(TestDeviceRecordAccess)
#include "tst_devicerecordaccess.moc"
