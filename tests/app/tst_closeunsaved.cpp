// Closing the whole client with unsaved e-map work. The client runs in a
// temporary tree laid out as an installation (support/ClientTree.h) on the
// default data; this executable links itself into the tree and runs there as
// a child that calls RunClient with the real log-in. In the Business tab's
// e-map section the child adds a picture through the picture dialog (which
// copies it into the user's maps folder), opens it as a map and drops Lobby
// Camera onto it, then closes the client:
// - with the close button, answering Save: map.info holds the map with the
//   camera, and the picture stays;
// - with the close button, answering Cancel (the client stays open, the
//   changes kept), then again, answering Discard: no map.info and no
//   picture is left in the maps folder;
// - with SIGTERM: no question at all, and no map.info or picture is left.
// The parent reads the maps folder once the child has ended.

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "emap/EMapEditPage.h"
#include "emap/EditMapSources.h"
#include "emap/MapInfoFile.h"
#include "emap/MapView.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/devicemodels/MyDeviceListModeModel.h"
#include "plans/BusManagePage.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/EmapFixture.h"
#include "uikit/SaveQuestion.h"
#include "uikit/ToolBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const char kChildSwitch[] = "--closeunsaved-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const int kLobbyCamera = 6;

using clientchild::Check;

QString Text(const char *key)
{
    return CatalogueText(key);
}

QModelIndex FindRow(QStandardItemModel &model, const QString &text)
{
    const QList<QStandardItem *> found = model.findItems(text, Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first()->index();
}

// The e-map section of the Business tab, with a new picture placed as a map
// and Lobby Camera on it. Null when a step failed.
CEMapEditPage *EditAMap(CMainWidget &window)
{
    window.TabButton(TAB_BUSINESS)->click();
    auto *business = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(business != nullptr, QStringLiteral("the Business tab shows the business page"));
    if (!business)
        return nullptr;
    business->ToolBox()->setCurrentItem(business->SectionIndex(CBusManagePage::KIND_EMAP));
    CEMapEditPage *emap = business->EMapPage();
    Check(emap && emap->isVisible(), QStringLiteral("the e-map section shows the e-map editor"));
    if (!emap)
        return nullptr;

    // The picture dialog, answered once it is up: a file outside the maps
    // folder, a name, OK.
    const QString source = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../floor.png"));
    Check(emaptest::WritePicture(source, 640, 480), QStringLiteral("the picture to add is written"));
    bool answered = false;
    QTimer::singleShot(0, emap, [&answered, source] {
        auto *dialog = qobject_cast<CEditMapSources *>(QApplication::activeModalWidget());
        if (!dialog)
            return clientchild::RejectActiveModal();
        answered = true;
        dialog->FilePathEdit()->setText(source);
        dialog->NameEdit()->setText(QStringLiteral("Ground floor"));
        dialog->on_ok_clicked();
    });
    emap->findChild<QAbstractButton *>(QStringLiteral("newMapSource"))->click();
    Check(answered, QStringLiteral("the picture dialog comes up"));
    Check(emap->PictureList()->count() == 1, QStringLiteral("the picture is listed"));
    if (emap->PictureList()->count() != 1)
        return nullptr;
    emit emap->PictureList()->itemActivated(emap->PictureList()->item(0));
    CMapView *view = emap->MapView();
    Check(view->CurrentScene() != nullptr, QStringLiteral("the picture opens as a map"));
    const QModelIndex camera = FindRow(*emap->DeviceModel(), QStringLiteral("Lobby Camera"));
    Check(camera.isValid(), QStringLiteral("the e-map device tree lists Lobby Camera"));
    if (!camera.isValid() || !view->CurrentScene())
        return nullptr;
    std::unique_ptr<QMimeData> drag(emap->DeviceModel()->mimeData({camera}));
    Check(emaptest::Drop(*view, drag.get(), view->viewport()->rect().center()),
          QStringLiteral("Lobby Camera is dropped on the map"));
    Check(emap->HasUnsavedChanges(), QStringLiteral("the e-map editor holds unsaved changes"));
    return emap;
}

// Answers the questions with `answers` in turn and keeps their texts.
void AnswerWith(QStringList *asked, std::shared_ptr<QList<int>> answers)
{
    TipsDlg::SetAnswerer([asked, answers](TipsDlg &box) {
        asked->append(box.TextLabel()->text());
        return answers->isEmpty() ? int(CSaveQuestion::kCancel) : answers->takeFirst();
    });
}

int RunChild(char *program, const QByteArray &how)
{
    QStringList asked;
    const int failures = clientchild::RunClientChild(program, [how, &asked](CMainWidget &window, QStringList &) {
        CEMapEditPage *emap = EditAMap(window);
        if (!emap) {
            window.on_closeBtn_clicked(false, false);
            return;
        }
        const QString question = Text("Tip.The map setting has changed,do you want to save now?");
        QAbstractButton *close = window.SysButtonBox()->findChild<QAbstractButton *>(QStringLiteral("closeBtn"));
        if (how == "save") {
            AnswerWith(&asked, std::make_shared<QList<int>>(QList<int>{CSaveQuestion::kSave}));
            close->click();
            Check(asked.count(question) == 1,
                  QStringLiteral("the close asks the maps' question once (%1)").arg(asked.join(QLatin1Char('|'))));
        } else if (how == "cancel-discard") {
            AnswerWith(&asked, std::make_shared<QList<int>>(QList<int>{CSaveQuestion::kCancel}));
            close->click();
            Check(asked.count(question) == 1, QStringLiteral("the close asks the maps' question"));
            // Anything the close had queued comes before this marker.
            bool marker = false;
            QTimer::singleShot(0, &window, [&marker] { marker = true; });
            Check(QTest::qWaitFor([&marker] { return marker; }, 10000), QStringLiteral("the marker comes"));
            Check(window.isVisible() && emap->HasUnsavedChanges(),
                  QStringLiteral("Cancel keeps the client open with the changes"));
            asked.clear();
            AnswerWith(&asked, std::make_shared<QList<int>>(QList<int>{CSaveQuestion::kDiscard}));
            close->click();
            Check(asked.count(question) == 1, QStringLiteral("the second close asks again"));
        } else {
            AnswerWith(&asked, std::make_shared<QList<int>>());
            ::kill(::getpid(), SIGTERM);
        }
    });
    Q_UNUSED(failures);
    if (how == "signal")
        Check(!asked.contains(Text("Tip.The map setting has changed,do you want to save now?")),
              QStringLiteral("SIGTERM closes without the maps' question (%1)").arg(asked.join(QLatin1Char('|'))));
    return clientchild::Failures();
}

} // namespace

class TestCloseUnsaved : public QObject
{
    Q_OBJECT
private slots:
    void closeWithAnUnsavedMap_data();
    void closeWithAnUnsavedMap();
};

void TestCloseUnsaved::closeWithAnUnsavedMap_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<bool>("saved");
    QTest::newRow("close button, Save") << QByteArray("save") << true;
    QTest::newRow("close button, Cancel, then Discard") << QByteArray("cancel-discard") << false;
    QTest::newRow("SIGTERM") << QByteArray("signal") << false;
}

void TestCloseUnsaved::closeWithAnUnsavedMap()
{
    QFETCH(QByteArray, how);
    QFETCH(bool, saved);
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program =
        tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_closeunsaved"));
    QVERIFY(!program.isEmpty());
    const clientchild::RESULT run = clientchild::Run(
        program, {QString::fromLatin1(kChildSwitch), QString::fromLatin1(how)}, tree.Root(), tree.Environment(), 240000);
    QVERIFY2(run.started && run.ended && run.clean && !run.output.contains("FAIL:"), run.output.constData());
    QVERIFY2(run.output.contains("PASS: the e-map editor holds unsaved changes"), run.output.constData());

    const QString maps = tree.User() + QStringLiteral("/admin/maps/");
    const QStringList files = QDir(maps).entryList(QDir::Files, QDir::Name);
    if (!saved) {
        QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
        return;
    }
    QCOMPARE(files, (QStringList{"floor.png", "map.info"}));
    CMapInfoFile file;
    QVERIFY(file.Open(maps));
    TiXmlElement *picture = file.ImgInfo()->FirstChildElement("IMG");
    QVERIFY(picture);
    QCOMPARE(QString::fromUtf8(picture->Attribute("image")), QStringLiteral("floor.png"));
    TiXmlElement *scene = file.FindScene(CMapInfoFile::Attribute(picture, "id", -1));
    QVERIFY(scene);
    TiXmlElement *hotSpot = scene->FirstChildElement("IDEV");
    QVERIFY(hotSpot);
    QCOMPARE(CMapInfoFile::Attribute(hotSpot, "id", -1), kLobbyCamera);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0], QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    TestCloseUnsaved test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closeunsaved.moc"
