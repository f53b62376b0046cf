// The default users folder the build lays out beside the executables
// (cmake/UserDefaults.cmake), run in CMake's script mode on temporary
// folders: defaults arrive once, and nothing the operator changed or removed
// is ever replaced.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void layOutOnce_data();
    void layOutOnce();
    void earlierShippedDefaultIsReplaced();

private:
    // Lays out `source` into the users folder of the temporary build folder.
    bool LayOut(const QString &source);
    QString Users() const { return m_dir->path() + QStringLiteral("/build/User"); }
    QString Source() const { return m_dir->path() + QStringLiteral("/source"); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUserDefaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(Write(Source() + QStringLiteral("/Config.ini"), "v1 config\n"));
    QVERIFY(Write(Source() + QStringLiteral("/admin/data.xml"), "v1 data\n"));
    QVERIFY(Write(Source() + QStringLiteral("/admin/.keep"), ""));
}

bool TestUserDefaults::LayOut(const QString &source)
{
    const QString driver = m_dir->path() + QStringLiteral("/drive.cmake");
    if (!Write(driver, "cmake_minimum_required(VERSION 3.25)\n"
                       "set(CMAKE_BINARY_DIR \"${BIN}\")\n"
                       "include(\"" OVX_SOURCE_DIR "/cmake/UserDefaults.cmake\")\n"
                       "ovx_user_defaults(\"${SRC}\" \"${BIN}/User\")\n"))
        return false;
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(OVX_CMAKE_COMMAND),
                {QStringLiteral("-DBIN=") + m_dir->path() + QStringLiteral("/build"), QStringLiteral("-DSRC=") + source,
                 QStringLiteral("-P"), driver});
    const bool ok = cmake.waitForFinished(60000) && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << cmake.readAll();
    return ok;
}

void TestUserDefaults::layOutOnce_data()
{
    // Between two lay-outs: what happens to the users folder, whether the
    // defaults change, and what Config.ini and data.xml then hold.
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("newDefaults");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("nothing changed") << "" << false << QByteArray("v1 config\n") << QByteArray("v1 data\n");
    QTest::newRow("unchanged files take new defaults") << "" << true << QByteArray("v2 config\n") << QByteArray("v2 data\n");
    QTest::newRow("the operator's file stays") << "edit" << true << QByteArray("mine\n") << QByteArray("v2 data\n");
    QTest::newRow("a removed file stays away") << "remove" << true << QByteArray("<missing>") << QByteArray("v2 data\n");
    QTest::newRow("a removed folder comes back whole") << "removeAll" << true << QByteArray("v2 config\n") << QByteArray("v2 data\n");
}

void TestUserDefaults::layOutOnce()
{
    QFETCH(QString, between);
    QFETCH(bool, newDefaults);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, data);

    QVERIFY(LayOut(Source()));
    QCOMPARE(Read(Users() + QStringLiteral("/Config.ini")), QByteArray("v1 config\n"));
    QCOMPARE(Read(Users() + QStringLiteral("/admin/data.xml")), QByteArray("v1 data\n"));
    QVERIFY(!QFile::exists(Users() + QStringLiteral("/admin/.keep")));

    if (between == QLatin1String("edit"))
        QVERIFY(Write(Users() + QStringLiteral("/Config.ini"), "mine\n"));
    else if (between == QLatin1String("remove"))
        QVERIFY(QFile::remove(Users() + QStringLiteral("/Config.ini")));
    else if (between == QLatin1String("removeAll"))
        QVERIFY(QDir(Users()).removeRecursively());
    if (newDefaults) {
        QVERIFY(Write(Source() + QStringLiteral("/Config.ini"), "v2 config\n"));
        QVERIFY(Write(Source() + QStringLiteral("/admin/data.xml"), "v2 data\n"));
    }

    QVERIFY(LayOut(Source()));
    QCOMPARE(Read(Users() + QStringLiteral("/Config.ini")), config);
    QCOMPARE(Read(Users() + QStringLiteral("/admin/data.xml")), data);
    // A third run changes nothing further.
    QVERIFY(LayOut(Source()));
    QCOMPARE(Read(Users() + QStringLiteral("/Config.ini")), config);
    QCOMPARE(Read(Users() + QStringLiteral("/admin/data.xml")), data);
}

void TestUserDefaults::earlierShippedDefaultIsReplaced()
{
    // A users folder laid out by an older build (no record of it) that still
    // holds the first shipped Config.ini gets the current one; a file of the
    // operator's is kept.
    const QString shipped = QStringLiteral(OVX_SOURCE_DIR "/runtime/User");
    QVERIFY(Write(Users() + QStringLiteral("/Config.ini"), "[Basic]\nLanguage=English\nTitle=OVX Client\n"));
    QVERIFY(Write(Users() + QStringLiteral("/admin/data.xml"), "<mine/>\n"));
    QVERIFY(LayOut(shipped));
    QCOMPARE(Read(Users() + QStringLiteral("/Config.ini")), Read(shipped + QStringLiteral("/Config.ini")));
    QCOMPARE(Read(Users() + QStringLiteral("/admin/data.xml")), QByteArray("<mine/>\n"));
    QCOMPARE(Read(Users() + QStringLiteral("/admin/preview.xml")), Read(shipped + QStringLiteral("/admin/preview.xml")));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
