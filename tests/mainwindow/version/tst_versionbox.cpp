// The version box: the version lines of the executable and of the outside
// components beside it, lines left out for missing files or files without a
// version, and the dialog's title, text and OK button.

#include "mainwindow/MainWidget.h"
#include "mainwindow/version/VersionDlg.h"

#include "core/language/InitLanguage.h"
#include "platform/os/FileVersion.h"
#include "uikit/Buttons.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QString Notice()
{
    return QStringLiteral("\r\n\tOvx3 2026 ") + CatalogueText("Version.All rights reserved.");
}

bool CopyBesideApp(const char *name, const QString &folder)
{
    return QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name),
                       folder + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

class TestVersionBox : public QObject
{
    Q_OBJECT
private slots:
    void executableLine();
    void componentLines_data();
    void componentLines();
    void componentsBesideTheExecutable();
    void dialog();
};

void TestVersionBox::executableLine()
{
    const QString version = FileVersionText(QCoreApplication::applicationFilePath());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch());
    // Without a file name the label is the executable's own file name.
    QCOMPARE(CMainWidget::GetFileVersion(QStringLiteral("ignored"), QString()),
             QStringLiteral("tst_versionbox\t%1\r\n").arg(version));
    QCOMPARE(CMainWidget::GetFileVersion(QStringLiteral("Self"), QCoreApplication::applicationFilePath()),
             QStringLiteral("Self\t%1\r\n").arg(version));
    QCOMPARE(CMainWidget::GetFileVersion(QStringLiteral("Gone"), QStringLiteral("no-such-file")), QString());
}

// Which outside files lie in the folder: "note" a stand-in with its version,
// "bare" a file without one, "" none.
void TestVersionBox::componentLines_data()
{
    QTest::addColumn<QString>("arkivo");
    QTest::addColumn<QString>("configure");
    QTest::newRow("both") << "note" << "note";
    QTest::newRow("neither") << "" << "";
    QTest::newRow("backup program only") << "note" << "";
    QTest::newRow("files without a version") << "bare" << "bare";
}

void TestVersionBox::componentLines()
{
    QFETCH(QString, arkivo);
    QFETCH(QString, configure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const struct {
        QString kind;
        const char *file;
        const char *label;
    } components[] = {{arkivo, "Arkivo", "Arkivo.exe"}, {configure, "libConfigure.so", "Configure.dll"}};

    const QString version = FileVersionText(QCoreApplication::applicationFilePath());
    QString expected = QStringLiteral("tst_versionbox\t%1\r\n").arg(version);
    for (const auto &c : components) {
        if (c.kind == QLatin1String("note")) {
            QVERIFY(CopyBesideApp(c.file, dir.path()));
            expected += CatalogueText(c.label) + QStringLiteral("\t%1\r\n").arg(version);
        } else if (c.kind == QLatin1String("bare")) {
            QFile f(dir.filePath(QLatin1String(c.file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no version here");
        }
    }
    expected += Notice();
    QCOMPARE(CMainWidget::AboutBoxText(dir.path()), expected);
}

void TestVersionBox::componentsBesideTheExecutable()
{
    // Found beside the executable whatever the current directory.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString text = CMainWidget::AboutBoxText();
    QVERIFY(QDir::setCurrent(before));
    const QString version = FileVersionText(QCoreApplication::applicationFilePath());
    QCOMPARE(text, QStringLiteral("tst_versionbox\t%1\r\n").arg(version)
                       + CatalogueText("Arkivo.exe") + QStringLiteral("\t%1\r\n").arg(version)
                       + CatalogueText("Configure.dll") + QStringLiteral("\t%1\r\n").arg(version) + Notice());
}

void TestVersionBox::dialog()
{
    VersionDlg box;
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(box.OkButton()->text(), CatalogueText("OK"));
    const QString text = CMainWidget::AboutBoxText();
    bool seen = false;
    QTimer::singleShot(0, &box, [&] {
        seen = box.isVisible() && box.VersionLabel()->text() == text && box.VersionLabel()->wordWrap()
               && box.TitleLabel()->text() == CatalogueText("Ovx3 Version Information");
        QTest::mouseClick(box.OkButton(), Qt::LeftButton);
        // Should the click not end it, the box still ends and the checks
        // below report it.
        if (box.isVisible())
            box.done(7);
    });
    QCOMPARE(box.ShowText(text), 1);
    QVERIFY(seen);
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(TestVersionBox)
#include "tst_versionbox.moc"
