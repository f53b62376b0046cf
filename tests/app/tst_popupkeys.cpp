// The operator types in the client while an alarm brings a window up by
// itself: every key goes on reaching the field typed in, and Save keeps what
// was typed. The whole client runs on the default data in a temporary tree
// laid out as an installation (support/ClientTree.h); this executable links
// itself into the tree and runs there as a child that calls RunClient with
// the real log-in.
//
// The Front DVR's scheduled alarm input 1 (the default rule: its first
// channel in the pop-up) comes a second after its log-in and then every few
// seconds, in a copy of the default device file, so that an alarm comes
// while the operator is typing also when the first one came before. The
// window that comes is the alarm video pop-up (the default settings), or the
// e-map window (the tree's copy of the default data turns the pop-up off,
// the rule's e-map and the e-map pop-up setting on). On the Business tab's
// alarm linkage, the operator clicks the rule's row and the stay-time field,
// selects its text and types 43200, key by key, each key going to the window
// that has the keyboard as the window system sends it; the window comes up
// between the second and the third key. Then the operator clicks Save: the
// stay time 43200 is in the rule and in alarmlink.xml, and the window that
// came up took no key; a click on it then makes it the active window.

#include "alarms/AlarmLinkagePage.h"
#include "alarms/AlarmSourceList.h"
#include "alarms/AlarmVideoDlg.h"
#include "core/datacenter/DataCenter.h"
#include "mainwindow/AlarmHandle.h"
#include "mainwindow/MainTabs.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ports/EmapWindowPort.h"
#include "plans/BusManagePage.h"
#include "support/AlarmSchedule.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "support/EventRound.h"
#include "support/LiveTestSupport.h"
#include "uikit/Buttons.h"
#include "uikit/ToolBox.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>
#include <tuple>

namespace {

const char kChildSwitch[] = "--popupkeys-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";
const char kDefaultDevices[] = OVX_SOURCE_DIR "/platform/standins/netsdk_sim/SimDevices.ini";
constexpr int kFrontDvr = 3;   // "Front DVR", the stand-in's DVR1
constexpr int kTyped = 43200;

using clientchild::Check;

bool Settle()
{
    return eventround::Settle(20000);
}

// A left click at `pos` of a widget as the window system delivers it: to
// the native window it lies in.
void ClickThroughTheWindow(QWidget *target, QPoint pos)
{
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(top, pos));
    QCoreApplication::processEvents();
}

// A key as the keyboard gives it: to the window that has the keyboard.
// The window it went to, null when none had it.
QWindow *Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus)
        QTest::keyClick(focus, key, modifiers);
    return focus;
}

QWindow *Type(char c)
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus)
        QTest::keyClick(focus, c);
    return focus;
}

// Counts the keys a window's native window gets.
class CKeySpy : public QObject
{
public:
    explicit CKeySpy(QObject *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        return false;
    }
    int keys = 0;
};

int StayTimeInTheRule()
{
    const std::unique_ptr<CAlarmTypeLinkage> rule =
        CloneAlarmLinkage(CDataCenter::GetInstance(), kFrontDvr, 0, 1, 0);
    ALARM_LINK_POLICY policy;
    return rule && rule->FindPolicy(kFrontDvr, 0, &policy) == 0 ? policy.stayTime : -1;
}

// `which`: "popup" (the alarm video pop-up) or "emap" (the e-map window),
// the window the tree's settings let the alarm bring up.
void TypeWhileTheAlarmComes(CMainWidget &window, const QByteArray &which)
{
    auto *popup = qobject_cast<CAlarmVideoDlg *>(window.Page(PAGE_ALARM_VIDEO));
    QWidget *emap = window.EmapWindow() ? window.EmapWindow()->EmapWindow() : nullptr;
    window.TabButton(TAB_BUSINESS)->click();
    auto *page = qobject_cast<CBusManagePage *>(window.Page(PAGE_BUSINESS));
    Check(popup && emap && page, QStringLiteral("the pop-up, the e-map window and the business page are made"));
    if (!popup || !emap || !page)
        return;
    QWidget *comes = which == "emap" ? emap : static_cast<QWidget *>(popup);
    QWidget *stays = comes == emap ? static_cast<QWidget *>(popup) : emap;
    page->ToolBox()->setCurrentItem(page->SectionIndex(CBusManagePage::KIND_ALARMLINK));
    CAlarmSourceList *sources = page->AlarmSourceList();
    CAlarmLinkagePage *rules = page->AlarmLinkPage();
    Check(sources && rules && sources->Count() > 0, QStringLiteral("the default data has an alarm source"));
    if (!sources || !rules || sources->Count() == 0)
        return;
    sources->SetCurrentIndex(0);
    Check(Settle(), QStringLiteral("the page settles"));
    QTableWidget *table = rules->Table();
    QLineEdit *field = rules->StayTimeEdit();
    Check(rules->isVisible() && table->rowCount() == 1 && field->isVisible(),
          QStringLiteral("the default rule's row and the stay-time field are shown"));
    if (table->rowCount() != 1)
        return;
    const int before = StayTimeInTheRule();
    Check(before > 0 && before != kTyped, QStringLiteral("the rule keeps a stay time of its own (%1)").arg(before));

    // Only an alarm that comes while the operator types counts. The
    // operator's click on the window makes it the active one, as a window
    // manager does (the offscreen platform has none).
    popup->hide();
    emap->hide();
    QWidget *typing = rules->window();
    typing->windowHandle()->requestActivate();
    Check(livetest::WaitUntil([typing] { return QApplication::activeWindow() == typing; }),
          QStringLiteral("the window of the page is the active window"));
    const QRect cell = table->visualItemRect(table->item(0, 3));
    ClickThroughTheWindow(table->viewport(), cell.center());
    ClickThroughTheWindow(field, field->rect().center());
    Check(field->hasFocus() && field->text() == QString::number(before),
          QStringLiteral("the operator clicks the row and the stay-time field (%1)").arg(field->text()));
    comes->winId();   // its native window, to watch the keys it gets
    CKeySpy spy(comes->windowHandle());

    QWindow *target = typing->windowHandle();
    bool toTheField = Press(Qt::Key_A, Qt::ControlModifier) == target;
    const QByteArray digits = QByteArray::number(kTyped);
    toTheField = Type(digits[0]) == target && toTheField;
    toTheField = Type(digits[1]) == target && toTheField;
    const bool came = livetest::WaitUntil([comes] { return comes->isVisible(); }, 90000);
    Check(came, QStringLiteral("the recorder's alarm brings the %1 while the operator types").arg(QLatin1String(which)));
    if (!came)
        return;
    // The platform's doing on showing the window delivered.
    Check(Settle(), QStringLiteral("the client settles with the %1 up").arg(QLatin1String(which)));
    Check(QApplication::activeWindow() == typing && QGuiApplication::focusWindow() == target,
          QStringLiteral("the window typed in keeps the keyboard (active: %1)")
              .arg(QApplication::activeWindow() ? QLatin1String(QApplication::activeWindow()->metaObject()->className())
                                                : QLatin1String("none")));
    for (int i = 2; i < digits.size(); ++i)
        toTheField = Type(digits[i]) == target && toTheField;
    Check(toTheField && field->text() == QString::fromLatin1(digits),
          QStringLiteral("every key reaches the field (%1)").arg(field->text()));
    Check(spy.keys == 0 && comes->isVisible() && stays->isHidden(),
          QStringLiteral("the %1 alone is up and took no key (%2)").arg(QLatin1String(which)).arg(spy.keys));

    CPictureButton *save = rules->SaveButton();
    ClickThroughTheWindow(save, save->rect().center());
    Check(StayTimeInTheRule() == kTyped,
          QStringLiteral("Save keeps the stay time typed (%1)").arg(StayTimeInTheRule()));
    QFile xml(CDataCenter::GetInstance()->GetDataDirectory() + QStringLiteral("/alarmlink.xml"));
    const QByteArray bytes = xml.open(QIODevice::ReadOnly) ? xml.readAll() : QByteArray();
    Check(bytes.contains("stayTime=\"43200\""), QStringLiteral("alarmlink.xml holds it"));

    // The operator turns to the window that came up: a click makes it the
    // active window.
    ClickThroughTheWindow(comes, QPoint(comes->width() / 2, comes->height() / 2));
    Check(livetest::WaitUntil([comes] { return QApplication::activeWindow() == comes; }),
          QStringLiteral("a click makes the %1 the active window").arg(QLatin1String(which)));
    if (comes == popup) {
        ClickThroughTheWindow(popup->CloseButton(), popup->CloseButton()->rect().center());
        Check(popup->isHidden(), QStringLiteral("then the pop-up's close button closes it"));
    }
}

} // namespace

class TestPopupKeys : public QObject
{
    Q_OBJECT
private slots:
    void keysReachTheFieldWhileAWindowComes_data();
    void keysReachTheFieldWhileAWindowComes();
};

void TestPopupKeys::keysReachTheFieldWhileAWindowComes_data()
{
    // The window the alarm brings, the settings that let it come (the
    // pop-up setting, the rule's e-map and the e-map pop-up setting).
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("alarm");
    QTest::addColumn<QByteArray>("emap");
    QTest::newRow("the alarm pop-up") << QStringLiteral("popup") << QByteArray("PopDialog=true\nPopEmap=false\n")
                                      << QByteArray("Emap=\"0\"");
    QTest::newRow("the alarm e-map") << QStringLiteral("emap") << QByteArray("PopDialog=false\nPopEmap=true\n")
                                     << QByteArray("Emap=\"1\"");
}

void TestPopupKeys::keysReachTheFieldWhileAWindowComes()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, alarm);
    QFETCH(QByteArray, emap);
    // The recorder's schedule a second after its log-in and then every five
    // seconds, each alarm held two.
    QFile file(QString::fromUtf8(kDefaultDevices));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString devices = QString::fromUtf8(file.readAll());
    QVERIFY2(alarmschedule::SetQuickRecorderSchedule(&devices), "the default recorder has an alarm schedule");

    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_keys"));
    QVERIFY(!program.isEmpty());
    QProcessEnvironment env = tree.ShippedEnvironment();
    const QString path = tree.Root() + QStringLiteral("/SimDevices.ini");
    QFile copy(path);
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(devices.toUtf8()) == devices.toUtf8().size());
    copy.close();
    env.insert(QStringLiteral("OVX_NETSDK_SIM_DEVICES"), path);
    for (const auto &edit : {std::make_tuple("/admin/alarmlink.xml", QByteArray("Emap=\"0\""), emap),
                             std::make_tuple("/admin/Config.ini", QByteArray("PopDialog=true\n"), alarm)}) {
        QFile data(tree.User() + QLatin1String(std::get<0>(edit)));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QByteArray bytes = data.readAll();
        data.close();
        QVERIFY2(bytes.count(std::get<1>(edit)) == 1, std::get<0>(edit));
        bytes.replace(std::get<1>(edit), std::get<2>(edit));
        QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Truncate) && data.write(bytes) == bytes.size());
    }

    const clientchild::RESULT run =
        clientchild::Run(program, {QString::fromLatin1(kChildSwitch), which}, tree.Root(), env, 240000);
    const QByteArray report = run.output + "\nstarted " + QByteArray::number(run.started) + ", ended in time "
                              + QByteArray::number(run.ended) + ", exited with 0 " + QByteArray::number(run.clean);
    QVERIFY2(run.clean && !run.output.contains("FAIL:"), report.constData());
    QVERIFY2(run.output.contains("PASS: every key reaches the field"), report.constData());
    QVERIFY2(run.output.contains("PASS: Save keeps the stay time typed"), report.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0) {
        const QByteArray which(argv[2]);
        return clientchild::RunClientChild(argv[0], [which](CMainWidget &window, QStringList &) {
            TypeWhileTheAlarmComes(window, which);
            window.on_closeBtn_clicked(false, false);
        });
    }
    QCoreApplication app(argc, argv);
    TestPopupKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_popupkeys.moc"
