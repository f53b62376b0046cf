/*
 * Tests the dialog that takes a picture, a name and a description and copies the picture into a
 * maps folder, and the list whose picture entries are dragged onto maps. ScriptedSources feeds the
 * Browse button answers from a queue instead of a file chooser. Prompts catches every prompt box
 * and answers it, so no box blocks a test. RecordingList keeps each drag's payload and icon
 * instead of running the drag. Mouse events are sent straight to the list's viewport through
 * SendMouse. Each test makes its own temporary folder and sets the maps folder before pressing OK.
 */
#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "emap/EditMapSources.h"
#include "emap/MapInfoFile.h"
#include "uikit/MyMimeData.h"
#include "uikit/TipsDlg.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <tinyxml.h>

namespace {

// The file chooser answers from a list.
class ScriptedSources : public CEditMapSources
{
public:
    // Answers are taken from the front. Once the list is empty, every further Browse gets an empty
    // string.
    QStringList answers;

protected:
    // An empty string is what the dialog treats as a cancelled choice, as
    // emptyFieldsKeepTheDialogOpen shows.
    QString ChooseFile() override { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};

// A list that records its drags instead of running them.
class RecordingList : public CListWidgetWithDrag
{
public:
    struct Drag
    {
        // The list owns the payload, so it outlives the drag and the test can read it afterwards.
        std::unique_ptr<MyMimeData> payload;
        QIcon icon;
    };
    std::vector<Drag> drags;

protected:
    // The base RunDrag is not called, so no drag loop starts. The raw payload is taken into a
    // unique_ptr and deleted with the list.
    void RunDrag(MyMimeData *payload, const QIcon &icon) override
    {
        drags.push_back({std::unique_ptr<MyMimeData>(payload), icon});
    }
};

QString MakePicture(const QString &path, QColor colour)
{
    // A 20 by 10 picture of one colour. Tests later tell a copy from an earlier file by the colour
    // at pixel (0, 0).
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(colour);
    // The ".png" suffix of the path chooses the format.
    img.save(path);
    return path;
}

// Collects the texts of the prompt boxes instead of showing them.
struct Prompts
{
    QStringList texts;
    Prompts()
    {
        // The lambda records the box's label text and answers 1, so the box returns at once.
        TipsDlg::SetAnswerer([this](TipsDlg &dlg) {
            texts << dlg.TextLabel()->text();
            return 1;
        });
    }
    // The answerer holds this, so it is cleared before the object and its list go away.
    ~Prompts() { TipsDlg::SetAnswerer({}); }
};

QString Tip(const char *key)
{
    // The key is looked up in the catalogue that initTestCase loads; expected texts come from the
    // same source as the dialog's.
    return CInitLanguage::Instance()->GetString(QString::fromUtf8(key));
}

void SendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The global position is derived from the local one, so both agree. sendEvent delivers at
    // once, so checks can follow directly.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestEditMapSources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The path is set before LoadConfig reads the catalogue.
        CInitLanguage::Instance()->SetPath();
        CInitLanguage::Instance()->LoadConfig();
    }
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void buildsTheForm();
    void emptyFieldsKeepTheDialogOpen();
    void cancelledChooserKeepsThePicture();
    void copiesIntoTheMapsFolder();
    void takenNameGetsAFreeName();
    void pictureAlreadyInTheFolder();
    void failedCopyIsReported();
    void shortMoveStartsNoDrag();
    void dragCarriesThePictureId();
    void rightClickReportsTheCurrentEntry();
};

void TestEditMapSources::buildsTheForm()
{
    CEditMapSources dlg;
    QCOMPARE(dlg.size(), QSize(472, 223));
    QVERIFY(!dlg.FilePathEdit()->isEnabled());
    QCOMPARE(dlg.FilePathEdit()->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("browse"))->text(), Tip("Emap.Browse"));
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("label_3"))->text(), Tip("Emap.Picture Discribe:"));
}

void TestEditMapSources::emptyFieldsKeepTheDialogOpen()
{
    Prompts prompts;
    QTemporaryDir dir;
    ScriptedSources dlg;
    // The maps folder is named but not created; the last check proves a refused OK makes nothing.
    dlg.SetMapsFolder(dir.path() + QStringLiteral("/maps"));
    dlg.answers = QStringList{QString()};
    // The only answer is empty, so the path edit stays empty.
    dlg.findChild<QPushButton *>(QStringLiteral("browse"))->click(); // chooser cancelled
    QCOMPARE(dlg.FilePathEdit()->text(), QString());
    dlg.NameEdit()->setText(QStringLiteral("Hall"));
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    // With a name but no path, only the path prompt appears.
    QCOMPARE(prompts.texts, QStringList{Tip("Tip.The path of picture is empty!")});
    // result() stays 0 while the dialog is not accepted.
    QCOMPARE(dlg.result(), 0);

    dlg.FilePathEdit()->setText(MakePicture(dir.path() + QStringLiteral("/a.png"), Qt::red));
    dlg.NameEdit()->clear();
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(prompts.texts.last(), Tip("Tip.The name of picture is empty!"));
    QCOMPARE(dlg.result(), 0);
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/maps"))); // nothing copied
}

// Browse, a picture chosen, Browse again and the chooser cancelled: the
// picture stays and OK takes it; a later choice replaces it.
void TestEditMapSources::cancelledChooserKeepsThePicture()
{
    Prompts prompts;
    QTemporaryDir dir;
    const QString hall = MakePicture(dir.path() + QStringLiteral("/hall.png"), Qt::red);
    const QString yard = MakePicture(dir.path() + QStringLiteral("/yard.png"), Qt::blue);
    ScriptedSources dlg;
    dlg.SetMapsFolder(dir.path() + QStringLiteral("/maps"));
    // Four answers: hall, cancel, yard, cancel. Each cancel leaves the previous choice in the
    // edit.
    dlg.answers = QStringList{hall, QString(), yard, QString()};
    auto *browse = dlg.findChild<QPushButton *>(QStringLiteral("browse"));
    browse->click();
    browse->click(); // cancelled
    QCOMPARE(dlg.FilePathEdit()->text(), hall);
    browse->click();
    browse->click(); // cancelled
    QCOMPARE(dlg.FilePathEdit()->text(), yard);
    QVERIFY(dlg.answers.isEmpty());
    dlg.NameEdit()->setText(QStringLiteral("Yard"));
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QVERIFY(prompts.texts.isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // PicturePath is the file name inside the maps folder, not the full path.
    QCOMPARE(dlg.PicturePath(), QStringLiteral("yard.png"));
}

void TestEditMapSources::copiesIntoTheMapsFolder()
{
    Prompts prompts;
    QTemporaryDir dir;
    const QString source = MakePicture(dir.path() + QStringLiteral("/hall.png"), Qt::red);
    ScriptedSources dlg;
    // Neither user nor maps exists yet; the copy must create both levels.
    dlg.SetMapsFolder(dir.path() + QStringLiteral("/user/maps"));
    dlg.answers = QStringList{source};
    dlg.findChild<QPushButton *>(QStringLiteral("browse"))->click();
    dlg.NameEdit()->setText(QStringLiteral(" Hall "));
    dlg.DescriptionEdit()->setPlainText(QStringLiteral("ground floor"));
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(prompts.texts.isEmpty());
    QCOMPARE(dlg.PicturePath(), QStringLiteral("hall.png"));
    // The name is passed on with its spaces.
    QCOMPARE(dlg.PictureName(), QStringLiteral(" Hall ")); // not trimmed
    QCOMPARE(dlg.PictureDescription(), QStringLiteral("ground floor"));
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/user/maps/hall.png")));
}

void TestEditMapSources::takenNameGetsAFreeName()
{
    Prompts prompts;
    QTemporaryDir dir;
    const QString maps = dir.path() + QStringLiteral("/maps/");
    QDir().mkpath(maps);
    // hall.png and hall_1.png are both taken, so the copy of a second hall.png moves on to
    // hall_2.png.
    MakePicture(maps + QStringLiteral("hall.png"), Qt::blue);
    MakePicture(maps + QStringLiteral("hall_1.png"), Qt::blue);
    QDir().mkpath(dir.path() + QStringLiteral("/elsewhere"));
    const QString source = MakePicture(dir.path() + QStringLiteral("/elsewhere/hall.png"), Qt::red);
    CEditMapSources dlg;
    dlg.SetMapsFolder(maps);
    dlg.FilePathEdit()->setText(source);
    dlg.NameEdit()->setText(QStringLiteral("Hall"));
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.PicturePath(), QStringLiteral("hall_2.png"));
    // The file that was there is kept; the copy is the chosen picture.
    QCOMPARE(QImage(maps + QStringLiteral("hall.png")).pixelColor(0, 0), QColor(Qt::blue));
    // Red is the source's colour, so hall_2.png is the chosen picture.
    QCOMPARE(QImage(maps + QStringLiteral("hall_2.png")).pixelColor(0, 0), QColor(Qt::red));
}

void TestEditMapSources::pictureAlreadyInTheFolder()
{
    Prompts prompts;
    QTemporaryDir dir;
    const QString maps = dir.path() + QStringLiteral("/maps/");
    QDir().mkpath(maps);
    // The chosen file already lies in the maps folder. It is used as is: same name, and the folder
    // still holds only that one file.
    const QString inside = MakePicture(maps + QStringLiteral("yard.png"), Qt::blue);
    CEditMapSources dlg;
    dlg.SetMapsFolder(maps);
    dlg.FilePathEdit()->setText(inside);
    dlg.NameEdit()->setText(QStringLiteral("Yard"));
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.PicturePath(), QStringLiteral("yard.png"));
    QCOMPARE(QDir(maps).entryList(QDir::Files), QStringList{QStringLiteral("yard.png")});
}

void TestEditMapSources::failedCopyIsReported()
{
    Prompts prompts;
    QTemporaryDir dir;
    CEditMapSources dlg;
    dlg.SetMapsFolder(dir.path() + QStringLiteral("/maps"));
    // The source does not exist, so the copy fails, one prompt is shown and no picture path is
    // set.
    dlg.FilePathEdit()->setText(dir.path() + QStringLiteral("/gone.png"));
    dlg.NameEdit()->setText(QStringLiteral("Gone"));
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(dlg.result(), 0);
    QCOMPARE(prompts.texts, QStringList{Tip("Tip.Failed to copy the picture into the maps folder!")});
    QVERIFY(dlg.PicturePath().isEmpty());

    // A maps folder that cannot be made (a file stands in its way).
    const QString source = MakePicture(dir.path() + QStringLiteral("/ok.png"), Qt::red);
    // A plain file named "blocked" makes "blocked/maps" impossible to create.
    QFile blocker(dir.path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dlg.SetMapsFolder(dir.path() + QStringLiteral("/blocked/maps"));
    dlg.FilePathEdit()->setText(source);
    dlg.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(dlg.result(), 0);
    // The name is still set from the first half. The second failure adds exactly one more prompt.
    QCOMPARE(prompts.texts.size(), 2);
}

void TestEditMapSources::shortMoveStartsNoDrag()
{
    RecordingList list;
    list.resize(200, 200);
    // Shown so visualItemRect gives a real rectangle under the mouse.
    list.show();
    TiXmlElement img("IMG");
    img.SetAttribute("id", 10003);
    CMyListWidgetItem *item = new CMyListWidgetItem(QIcon(), QStringLiteral("Hall"), &list);
    // The item keeps a pointer to the element and reads id 10003 from it.
    item->SetElement(&img);
    const QPoint at = list.visualItemRect(item).center();
    SendMouse(list.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Moves are measured from the press point. A move of distance - 1 starts nothing and one of
    // exactly distance starts a drag. With a distance of 10, 9 pixels do nothing and 10 do.
    const int distance = QApplication::startDragDistance();
    SendMouse(list.viewport(), QEvent::MouseMove, at + QPoint(distance - 1, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(list.drags.size(), std::size_t(0));
    // Without the button held nothing starts either.
    SendMouse(list.viewport(), QEvent::MouseMove, at + QPoint(distance + 5, 0), Qt::NoButton, Qt::NoButton);
    QCOMPARE(list.drags.size(), std::size_t(0));
    SendMouse(list.viewport(), QEvent::MouseMove, at + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(list.drags.size(), std::size_t(1));
}

void TestEditMapSources::dragCarriesThePictureId()
{
    RecordingList list;
    list.resize(200, 200);
    list.show();
    // Held in a unique_ptr so the element can be destroyed in the middle of the test.
    std::unique_ptr<TiXmlElement> img(new TiXmlElement("IMG"));
    img->SetAttribute("id", 10004);
    QPixmap pix(32, 32);
    pix.fill(Qt::green);
    CMyListWidgetItem *item = new CMyListWidgetItem(QIcon(pix), QStringLiteral("Yard"), &list);
    item->SetElement(img.get());
    CMyListWidgetItem *bare = new CMyListWidgetItem(QIcon(), QStringLiteral("no id"), &list);
    bare->SetElement(nullptr);
    // An entry with no element reports -1 as its picture id.
    QCOMPARE(bare->PictureId(), -1);

    const QPoint at = list.visualItemRect(item).center();
    SendMouse(list.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(list.viewport(), QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(list.drags.size(), std::size_t(1));
    MyMimeData::Payload payload;
    // The element may go away while the drag runs: the payload holds the id.
    img.reset();
    QVERIFY(MyMimeData::Read(list.drags.front().payload.get(), &payload));
    QCOMPARE(payload.kind, MyMimeData::ITEM_MAP_PICTURE);
    QCOMPARE(payload.pictureId, 10004);
    QCOMPARE(payload.text, QStringLiteral("Yard"));
    QVERIFY(!list.drags.front().icon.isNull());

    // An entry without picture id is not dragged.
    const QPoint atBare = list.visualItemRect(bare).center();
    SendMouse(list.viewport(), QEvent::MouseButtonPress, atBare, Qt::LeftButton, Qt::LeftButton);
    SendMouse(list.viewport(), QEvent::MouseMove, atBare + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    // The drag count stays at one.
    QCOMPARE(list.drags.size(), std::size_t(1));
}

void TestEditMapSources::rightClickReportsTheCurrentEntry()
{
    // A plain list is enough here: a right press reports an entry and starts no drag.
    CListWidgetWithDrag list;
    list.resize(200, 300);
    list.show();
    QList<CMyListWidgetItem *> reported;
    connect(&list, &CListWidgetWithDrag::itemRclicked, this,
            [&reported](CMyListWidgetItem *item) { reported << item; });
    // No current entry: nothing.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(10, 280), Qt::RightButton, Qt::RightButton);
    QVERIFY(reported.isEmpty());

    CMyListWidgetItem *a = new CMyListWidgetItem(QIcon(), QStringLiteral("A"), &list);
    CMyListWidgetItem *b = new CMyListWidgetItem(QIcon(), QStringLiteral("B"), &list);
    // A right press on B makes B current and reports it.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, list.visualItemRect(b).center(), Qt::RightButton,
              Qt::RightButton);
    QCOMPARE(list.currentItem(), b);
    QCOMPARE(reported, QList<CMyListWidgetItem *>{b});
    // The left press makes A current without a report.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, list.visualItemRect(a).center(), Qt::LeftButton,
              Qt::LeftButton);
    // On empty space: the entry that was current before.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(10, 280), Qt::RightButton, Qt::RightButton);
    // A right press on empty space reports A, the entry that was current before.
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported.last(), a);
}

QTEST_MAIN(TestEditMapSources)
#include "tst_editmapsources.moc"
