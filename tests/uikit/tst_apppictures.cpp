// Pictures named relative to the application directory are found with the
// real case of their folders.
#include "uikit/AppPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_AppPictures : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;
    QString m_bin;

    void Touch(const QString &relative)
    {
        const QString path = m_root.path() + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_bin = m_root.path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(m_bin));
        Touch(QStringLiteral("Resources/icons/off.png"));
        Touch(QStringLiteral("Resources/buttons/on.png"));
        Touch(QStringLiteral("Resources/buttons/Quote\"d.png"));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "../Resources/icons/off.png" << "Resources/icons/off.png";
        QTest::newRow("folder in lower case") << "../resources/buttons/on.png" << "Resources/buttons/on.png";
        QTest::newRow("every part in other case") << "../RESOURCES/Buttons/ON.PNG" << "Resources/buttons/on.png";
        QTest::newRow("backslashes and dots") << "..\\resources\\.\\icons\\off.png" << "Resources/icons/off.png";
        QTest::newRow("missing file kept as written") << "../resources/icons/none.png" << "Resources/icons/none.png";
        QTest::newRow("missing folder kept as written") << "../Pictures/x/off.png" << "Pictures/x/off.png";
    }
    void resolve()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(AppPictures::Resolve(relative, m_bin), QDir::cleanPath(m_root.path() + QLatin1Char('/') + expected));
    }

    void defaultsToTheExecutableFolder()
    {
        QCOMPARE(AppPictures::Resolve(QStringLiteral("x.png")),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/x.png"));
    }

    void styleUrlIsQuoted()
    {
        const QString url = AppPictures::StyleUrl(QStringLiteral("../resources/buttons/quote\"d.png"), m_bin);
        QCOMPARE(url, QStringLiteral("url(\"%1/Resources/buttons/Quote\\\"d.png\")").arg(QDir::cleanPath(m_root.path())));
    }
};

QTEST_MAIN(tst_AppPictures)
#include "tst_apppictures.moc"
