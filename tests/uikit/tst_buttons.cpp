/*
 * Tests the picture, push and tool buttons and the item button box by driving events into them and
 * reading back what they show. MakePictures writes one solid-coloured PNG per state into a
 * temporary directory, and ShownState maps the button's background texture back to that state
 * index. Most picture-button tests call setCheckable and resize before SetImages, then compare the
 * shown state after each step. The CAppContext singleton obtained in myToolButton is torn down in
 * cleanupTestCase.
 */
#include "core/appcontext/AppContext.h"
#include "uikit/Buttons.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One picture per state, each a colour of its own: state n is qRgb(n * 20 + 10, 0, 0).
QRgb StateColour(int state)
{
    // Only the red channel varies, so each state gets a distinct colour up to state 12 (12 * 20 +
    // 10 = 250); for example, state 3 gives qRgb(70, 0, 0). The tests use states 0 to 7.
    return qRgb(state * 20 + 10, 0, 0);
}

// The returned paths are in state order, so the list index equals the state number. The files are
// named state0.png, state1.png and so on, and a later call with the same directory overwrites
// them.
QStringList MakePictures(const QTemporaryDir &dir, int count)
{
    QStringList paths;
    for (int state = 0; state < count; ++state) {
        // A solid fill keeps every pixel the same colour after the button scales the picture to
        // its own size, so the colour still identifies the state.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(StateColour(state));
        const QString path = dir.path() + QStringLiteral("/state%1.png").arg(state);
        img.save(path);
        paths << path;
    }
    return paths;
}

// The state whose picture the button shows, -1 when it shows none.
int ShownState(const QWidget &button)
{
    // -1 covers both a button that never turned on background filling and one whose brush carries
    // no texture. With three pictures, pictureButtonNeedsFourPictures expects this value.
    const QBrush brush = button.palette().brush(button.backgroundRole());
    if (!button.autoFillBackground() || brush.texture().isNull())
        return -1;
    const QImage face = brush.texture().toImage();
    // The centre pixel is read so the result stays away from any edge blending that scaling may
    // introduce.
    const QRgb c = face.pixel(face.width() / 2, face.height() / 2);
    for (int state = 0; state < 8; ++state)
        if (c == StateColour(state))
            return state;
    // -2 marks a picture that is shown but matches none of states 0 to 7, which keeps it apart
    // from -1, meaning no picture at all.
    return -2;
}

// sendEvent delivers the event synchronously, so a synthetic Enter or Leave is handled before the
// next check without moving the real cursor.
void Send(QWidget *w, QEvent::Type type)
{
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}

// (10, 10) lies inside every button the tests click: 40x20, 48x24 and 120x30.
const QPoint kInside(10, 10);

} // namespace

class TestButtons : public QObject
{
    Q_OBJECT
private slots:
    // Destroys the singleton created by CAppContext::Instance() in myToolButton;
    // skinDressesPictureButton builds its own local context instead.
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void pictureButtonNeedsFourPictures();
    void pictureButtonStates_data();
    void pictureButtonStates();
    void checkableClickEndsOnCheckedHover();
    void disabledCheckedUsesPressedColour();
    void resizeRescalesThePicture();
    void skinDressesPictureButton();
    void pushButtonCommands();
    void myToolButton();
    void itemButtonBox();
};

void TestButtons::pictureButtonNeedsFourPictures()
{
    QTemporaryDir dir;
    CPictureButton button;
    button.resize(40, 20);
    // Three pictures are too few, so the button shows nothing and leaves background filling off,
    // even after ShowState(0).
    button.SetImages(MakePictures(dir, 3));
    button.ShowState(0);
    QCOMPARE(ShownState(button), -1);
    QVERIFY(!button.autoFillBackground());

    button.SetImages(MakePictures(dir, 4));
    // With four pictures, SetImages alone puts up state 0 without any ShowState call.
    QCOMPARE(ShownState(button), 0);
    button.ShowState(9); // beyond the states: only a repaint
    QCOMPARE(ShownState(button), 0);
    button.ShowState(2);
    QCOMPARE(ShownState(button), 2);
}

// Event sequences on a button with eight pictures: e enter, l leave, p press,
// r release, d disable, E enable.
void TestButtons::pictureButtonStates_data()
{
    // The states column holds the expected state after each event, one entry per character. For
    // example, "epl" gives 1 after enter, 1 after press, and 2 after leaving while pressed. States
    // 4 to 7 are the checked counterparts of 0 to 3.
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<int>>("states");
    QTest::newRow("hover and leave") << false << "el" << QList<int>{1, 0};
    QTest::newRow("click while hovered") << false << "epr" << QList<int>{1, 1, 1};
    QTest::newRow("leave while pressed shows pressed") << false << "epl" << QList<int>{1, 1, 2};
    QTest::newRow("disabled ignores hover") << false << "deE" << QList<int>{3, 3, 0};
    QTest::newRow("checkable toggles on and off") << true << "eprpr" << QList<int>{1, 1, 5, 5, 1};
    QTest::newRow("checked leave") << true << "eprl" << QList<int>{1, 1, 5, 4};
    QTest::newRow("checked leave while pressed") << true << "eprpl" << QList<int>{1, 1, 5, 5, 6};
}

void TestButtons::pictureButtonStates()
{
    QFETCH(bool, checkable);
    QFETCH(QString, events);
    QFETCH(QList<int>, states);
    QTemporaryDir dir;
    CPictureButton button;
    button.setCheckable(checkable);
    button.resize(40, 20);
    button.show();
    // Checkable buttons get eight pictures to cover the checked states; plain buttons get four.
    button.SetImages(MakePictures(dir, checkable ? 8 : 4));
    QCOMPARE(ShownState(button), 0);
    for (int i = 0; i < events.size(); ++i) {
        switch (events.at(i).toLatin1()) {
        case 'e': Send(&button, QEvent::Enter); break;
        case 'l': Send(&button, QEvent::Leave); break;
        case 'p': QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, kInside); break;
        case 'r': QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, kInside); break;
        case 'd': button.SetEnabled(false); break;
        case 'E': button.SetEnabled(true); break;
        }
        // On failure the message shows the events applied so far and the state actually shown,
        // such as "after ep: 2".
        QVERIFY2(ShownState(button) == states.at(i),
                 qPrintable(QStringLiteral("after %1: %2").arg(events.left(i + 1)).arg(ShownState(button))));
    }
}

void TestButtons::checkableClickEndsOnCheckedHover()
{
    QTemporaryDir dir;
    CPictureButton button;
    button.setCheckable(true);
    button.resize(40, 20);
    button.show();
    button.SetImages(MakePictures(dir, 8));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    Send(&button, QEvent::Enter);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QVERIFY(button.isChecked());
    QCOMPARE(clicked.count(), 1);
    // Still hovered and now checked, the button shows 5, the checked hover picture.
    QCOMPARE(ShownState(button), 5);
    // Setting the check from code follows the toggle rule as well.
    Send(&button, QEvent::Leave);
    button.setChecked(false);
    // Unchecking from code while the cursor is outside gives 0 without any mouse event.
    QCOMPARE(ShownState(button), 0);
    // A second SetImages does not connect the toggle rule twice.
    button.SetImages(MakePictures(dir, 8));
    button.setChecked(true);
    // A checked button outside the cursor shows 4. A single correct value here after the second
    // SetImages is what the test takes as evidence of one connection.
    QCOMPARE(ShownState(button), 4);
}

void TestButtons::disabledCheckedUsesPressedColour()
{
    QTemporaryDir dir;
    CPictureButton button;
    button.setCheckable(true);
    button.setChecked(true);
    button.resize(40, 20);
    button.SetImages(MakePictures(dir, 8));
    QCOMPARE(ShownState(button), 4);
    // The colours follow the Normal, Hover, Click, Disable order. A disabled checked button takes
    // the third entry, and a disabled unchecked button the fourth, each appended after the border
    // rule.
    button.SetFontColors({"rgb(1,1,1);", "rgb(2,2,2);", "rgb(3,3,3);", "rgb(4,4,4);"});
    button.SetEnabled(false);
    QVERIFY(!button.isEnabled());
    QCOMPARE(ShownState(button), 7);
    QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton{ border:0px;}QToolButton{color:rgb(3,3,3);}"));
    button.setChecked(false);
    // SetEnabled(false) is called again after unchecking, and the picture 3 and colour rgb(4,4,4)
    // are expected after that second call.
    button.SetEnabled(false);
    QCOMPARE(ShownState(button), 3);
    QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton{ border:0px;}QToolButton{color:rgb(4,4,4);}"));
}

void TestButtons::resizeRescalesThePicture()
{
    QTemporaryDir dir;
    CPictureButton button;
    button.SetImages(MakePictures(dir, 4));
    button.resize(64, 32);
    button.show();
    // The test waits for the window to be exposed so the first resize and paint run on a real
    // window. The later resize is checked with no wait, so rescaling happens on resize itself.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.palette().brush(button.backgroundRole()).texture().size(), QSize(64, 32));
    button.resize(30, 50);
    QCOMPARE(button.palette().brush(button.backgroundRole()).texture().size(), QSize(30, 50));
}

void TestButtons::skinDressesPictureButton()
{
    QTemporaryDir dir;
    // The config sits at <dir>/Resources/buttons, beside the bin directory passed to the context.
    // Its picture entries go two levels up from there to reach the PNGs in <dir>.
    QDir(dir.path()).mkpath(QStringLiteral("Resources/buttons"));
    const QStringList pictures = MakePictures(dir, 8);
    QByteArray conf("[Btn]\nFontNormal=9:9:9\nsize=48:24\n");
    // The keys are listed in state order, so key i names picture i, the picture that ShownState
    // reports as state i.
    const char *keys[] = {"Normal", "Hover", "Click", "Disable", "CheckNormal", "CheckHover", "CheckClick", "CheckDisable"};
    for (int i = 0; i < 8; ++i)
        conf += QByteArray(keys[i]) + "=../../" + QFileInfo(pictures.at(i)).fileName().toUtf8() + '\n';
    QFile f(dir.path() + QStringLiteral("/Resources/buttons/PicSetting.Conf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conf);
    f.close();

    CAppContext ctx(dir.path() + QStringLiteral("/bin"));
    CPictureButton button;
    button.setCheckable(true);
    button.setChecked(true);
    ctx.SetPictureButtonStyle(&button, QStringLiteral("Btn"), QStringLiteral("PicSetting.Conf"));
    // "size=48:24" fixes both the minimum and the maximum size.
    QCOMPARE(button.minimumSize(), QSize(48, 24));
    QCOMPARE(button.maximumSize(), QSize(48, 24));
    button.resize(48, 24);
    // The button is checked and not hovered, so it shows CheckNormal (4); the Enter event then
    // switches it to CheckHover (5).
    QCOMPARE(ShownState(button), 4);
    Send(&button, QEvent::Enter);
    QCOMPARE(ShownState(button), 5);
    QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton{ border:0px;}QToolButton{color:rgb(10,10,10);}"));
}

void TestButtons::pushButtonCommands()
{
    CPushButton button;
    button.resize(40, 20);
    button.show();
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    // sig_btnClick carries the command and a phase: 0 on press, 1 on release.
    QSignalSpy clicks(&button, &CPushButton::sig_btnClick);

    // Without a command nothing is sent.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QCOMPARE(clicks.count(), 0);

    button.SetCommand(17);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QVERIFY(button.font().bold());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), (QVariantList{17, 0}));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QVERIFY(!button.font().bold());
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(1), (QVariantList{17, 1}));

    // Toggle mode: the click that checks starts, the one that unchecks stops.
    clicks.clear();
    button.setCheckable(true);
    // In toggle mode, presses send nothing. The release that checks the button sends phase 0, and
    // the release that unchecks it sends phase 1.
    button.SetToggleMode(true);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QCOMPARE(clicks.count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QVERIFY(button.isChecked());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0), (QVariantList{17, 0}));
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QVERIFY(!button.isChecked());
    QCOMPARE(clicks.at(1), (QVariantList{17, 1}));

    // EmitChecked checks the button and bolds it through its own signal.
    QSignalSpy checked(&button, &CPushButton::sig_btnChecked);
    button.EmitChecked(true);
    QCOMPARE(checked.count(), 1);
    QVERIFY(button.isChecked());
    QVERIFY(button.font().bold());
}

void TestButtons::myToolButton()
{
    // Instance() creates the singleton; its border width and colours give the expected style
    // sheet.
    CAppContext *ctx = CAppContext::Instance();
    QWidget attached;
    attached.show();
    CMyToolButton button(QStringLiteral("Devices"), nullptr);
    QVERIFY(!button.parentWidget());
    QVERIFY(button.isCheckable());
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QCOMPARE(button.minimumHeight(), 30);
    QCOMPARE(button.maximumHeight(), 30);
    QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton{border:%1px solid rgb(%2,%3,%4);color:rgb(%5,%6,%7);}")
                                      .arg(ctx->nSubSideItemBorder)
                                      .arg(qRed(ctx->rgbSubSideItemBorder))
                                      .arg(qGreen(ctx->rgbSubSideItemBorder))
                                      .arg(qBlue(ctx->rgbSubSideItemBorder))
                                      .arg(qRed(ctx->rgbSubSideItem))
                                      .arg(qGreen(ctx->rgbSubSideItem))
                                      .arg(qBlue(ctx->rgbSubSideItem)));

    // Attaching a widget to the unchecked button hides that widget.
    button.setWidget(&attached);
    QVERIFY(attached.isHidden());

    button.resize(120, 30);
    button.show();
    QSignalSpy pressed(&button, &CMyToolButton::pressed);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // A click emits pressed with the button itself as argument but no clicked, and it leaves the
    // button unchecked. Checking is left to code such as CItemButtonBox.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).value<QWidget *>(), static_cast<QWidget *>(&button));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button.isChecked());

    // Checking shows the attached widget and bolds the font; unchecking reverses both.
    button.setChecked(true);
    QVERIFY(button.isChecked());
    QVERIFY(!attached.isHidden());
    QVERIFY(button.font().bold());
    button.setChecked(false);
    QVERIFY(attached.isHidden());
    QVERIFY(!button.font().bold());

    // The text is painted by the button itself, in the selected colour when checked.
    button.SetText(QStringLiteral("MMMMMMMM"));
    button.setChecked(true);
    const QImage face = button.grab().toImage();
    bool selectedText = false;
    // The scan covers x 10 to 59 over the full height, where the wide text lies, and one exact
    // pixel of the selected colour is enough to pass.
    for (int x = 10; x < 60 && !selectedText; ++x)
        for (int y = 0; y < 30 && !selectedText; ++y)
            selectedText = face.pixel(x, y) == ctx->rgbSubSideItemSel;
    QVERIFY(selectedText);

    // The arguments are the border width, the border colour and the text colour, in the order the
    // style sheet lists them.
    button.setStyleSheetParam(2, qRgb(1, 2, 3), qRgb(4, 5, 6));
    QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton{border:2px solid rgb(1,2,3);color:rgb(4,5,6);}"));
}

void TestButtons::itemButtonBox()
{
    CItemButtonBox box;
    box.resize(100, 200);
    box.AddItem(QStringLiteral("a"));
    box.AddItem(QStringLiteral("b"));
    CMyToolButton *tool = new CMyToolButton(QStringLiteral("c"));
    QLabel page;
    tool->setWidget(&page);
    box.AddWidget(tool);
    QCOMPARE(box.Count(), 3);
    // No item is current until one is pressed or set.
    QCOMPARE(box.CurrentIndex(), -1);
    for (int i = 0; i < 2; ++i)
        qobject_cast<QAbstractButton *>(box.Item(i))->setCheckable(true);
    box.show();

    QSignalSpy changing(&box, qOverload<int>(&CItemButtonBox::currentItemChanging));
    QSignalSpy changed(&box, qOverload<int>(&CItemButtonBox::currentItemChanged));
    QSignalSpy changingW(&box, qOverload<QWidget *>(&CItemButtonBox::currentItemChanging));
    QSignalSpy changedW(&box, qOverload<QWidget *>(&CItemButtonBox::currentItemChanged));

    // Pressing an item makes it current.
    QTest::mousePress(box.Item(1), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(box.CurrentIndex(), 1);
    QCOMPARE(changing.count(), 1);
    // currentItemChanging reports the previous index (-1 here), and currentItemChanged reports the
    // new one.
    QCOMPARE(changing.at(0).at(0).toInt(), -1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QVERIFY(qobject_cast<QAbstractButton *>(box.Item(1))->isChecked());

    // An attached item reports through its own press signal and runs its own setChecked.
    QTest::mousePress(tool, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(box.CurrentIndex(), 2);
    QCOMPARE(changing.at(1).at(0).toInt(), 1);
    QVERIFY(!qobject_cast<QAbstractButton *>(box.Item(1))->isChecked());
    QVERIFY(tool->isChecked());
    QVERIFY(!page.isHidden());

    box.setCurrentItem(0);
    QCOMPARE(box.CurrentIndex(), 0);
    QVERIFY(page.isHidden());

    // A negative index unchecks the current button but keeps it current.
    box.setCurrentItem(-1);
    QVERIFY(!qobject_cast<QAbstractButton *>(box.Item(0))->isChecked());
    QCOMPARE(box.CurrentIndex(), 0);
    // The three changes are to 1, to 2 and to 0; the -1 call emits no further change.
    QCOMPARE(changed.count(), 3);

    // Indices and widgets outside the box change nothing.
    QLabel stranger;
    box.setCurrentItem(7);
    box.setCurrentItem(&stranger);
    QCOMPARE(changed.count(), 3);
    // The QWidget overloads never fire anywhere in this test.
    QCOMPARE(changingW.count(), 0);
    QCOMPARE(changedW.count(), 0);

    // A deleted item leaves the box.
    delete box.Item(0);
    QCOMPARE(box.Count(), 2);
    // Deleting the current item leaves no current index.
    QCOMPARE(box.CurrentIndex(), -1);
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot in
// declaration order.
QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
