// The whole client on the shipped runtime tree (support/ClientTree.h: the
// real Resources and Language folders, a copy of the default data), started
// as main() starts it, looked at as an operator sees it: the title bar with
// the logo, the user-menu key and the window buttons is there and usable,
// the user menu speaks English, the tab labels are readable, and the side
// panel holds its sections, the PTZ panel included, at the window's minimum
// size. This executable links itself into the tree and runs there as a
// child that prints its checks and ends with the number that failed.
#include "app/ClientMain.h"
#include "liveview/RTMonitorOption.h"
#include "mainwindow/MainWidget.h"
#include "support/ClientDrive.h"
#include "support/ClientTree.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"
#include "uikit/ToolBox.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>

namespace {

const char kChildSwitch[] = "--skin-child";
const char kDefaultUserData[] = OVX_SOURCE_DIR "/runtime/User";

using clienttree::Check;

QRect InWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

double Luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast between the darkest and the lightest pixel of a widget that
// shows dark text on a light face or the other way round, as drawn in its
// window.
double Contrast(QWidget *w)
{
    const QImage image = w->window()->grab(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size())).toImage();
    double low = 1.0, high = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = Luminance(image.pixel(x, y));
            low = std::min(low, l);
            high = std::max(high, l);
        }
    return (high + 0.05) / (low + 0.05);
}

void LookAtTheWindow(CMainWidget &window, const QStringList &menuTexts)
{
    // The title bar and its buttons.
    QWidget *logo = window.TextLogoWidget();
    QWidget *bar = window.TitleWidget();
    QWidget *box = window.SysButtonBox();
    Check(logo->isVisible() && logo->width() > 0 && logo->height() > 0,
          QStringLiteral("the logo shows (%1x%2)").arg(logo->width()).arg(logo->height()));
    Check(bar->isVisible() && bar->height() > 0, QStringLiteral("the title bar has a height (%1)").arg(bar->height()));
    Check(box->isVisible() && InWindow(bar, &window).contains(InWindow(box, &window)),
          QStringLiteral("the window buttons' box lies inside the title bar"));
    const QRect inside = window.rect();
    QRect former;
    for (const char *name : {"m_KeyMenu", "Minibtn", "maxBtn", "closeBtn"}) {
        auto *button = window.findChild<CPictureButton *>(QLatin1String(name));
        const QRect place = button ? InWindow(button, &window) : QRect();
        Check(button && button->isVisible() && button->width() >= 16 && button->height() >= 16
                  && inside.contains(place) && InWindow(box, &window).contains(place) && !place.intersects(former),
              QStringLiteral("%1 shows in the title bar at %2,%3 (%4x%5)")
                  .arg(QLatin1String(name)).arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()));
        // Its face is a picture (a light sign on the dark bar), not the
        // bar's plain colour.
        if (button) {
            const double ratio = Contrast(button);
            Check(ratio >= 4.5, QStringLiteral("%1 draws its picture (contrast %2)").arg(QLatin1String(name)).arg(ratio, 0, 'f', 1));
        }
        former = place;
    }
    auto *close = window.findChild<CPictureButton *>(QStringLiteral("closeBtn"));
    Check(close && InWindow(close, &window).right() >= window.width() - 4,
          QStringLiteral("the close button ends the title bar at the window's right edge"));

    // The user menu: a click on the key opens it, in English.
    window.KeyMenuButton()->click();
    Check(menuTexts == QStringList({QStringLiteral("Log out"), QStringLiteral("Change password"), QStringLiteral("Lock screen")}),
          QStringLiteral("the user menu offers log-out, password change and lock (%1)").arg(menuTexts.join(QStringLiteral(", "))));

    // Tab labels: readable against their face, checked or not.
    for (int tab : {int(TAB_MONITOR), int(TAB_PLAYBACK)}) {
        QToolButton *button = window.TabButton(tab);
        const double ratio = Contrast(button);
        Check(button->isVisible() && ratio >= 4.5,
              QStringLiteral("tab \"%1\" reads at a contrast of %2").arg(button->text()).arg(ratio, 0, 'f', 1));
    }

    // The side panel at the window's minimum size: every section, the PTZ
    // panel's right column included, lies inside it.
    window.resize(window.minimumSize());
    QApplication::processEvents();
    auto *panel = qobject_cast<CRTMonitorOption *>(window.Page(PAGE_LIVE_SIDE));
    Check(panel && panel->isVisible(), QStringLiteral("the side panel shows"));
    if (!panel)
        return;
    const QRect side = InWindow(panel, &window);
    for (int s = 0; s < CRTMonitorOption::SECTION_COUNT; ++s) {
        QWidget *section = panel->SectionWidget(s);
        const QRect place = InWindow(section, &window);
        Check(section->isVisible() && side.contains(place),
              QStringLiteral("side section %1 lies inside the panel (%2,%3 %4x%5 in %6,%7 %8x%9)")
                  .arg(s).arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                  .arg(side.x()).arg(side.y()).arg(side.width()).arg(side.height()));
    }
    QWidget *ptz = panel->findChild<QWidget *>(QStringLiteral("PTZContralWidget"));
    Check(ptz && ptz->isVisible(), QStringLiteral("the PTZ panel shows"));
    int cut = 0;
    if (ptz)
        for (QWidget *child : ptz->findChildren<QWidget *>())
            if (child->isVisible() && !side.contains(InWindow(child, &window))) {
                ++cut;
                Check(false, QStringLiteral("the PTZ control %1 at %2 (%3 wide) is cut off")
                                 .arg(QLatin1String(child->metaObject()->className()))
                                 .arg(InWindow(child, &window).x()).arg(child->width()));
            }
    Check(ptz && cut == 0, QStringLiteral("every PTZ control lies inside the side panel"));
    for (CEladticTitle *title : panel->findChildren<CEladticTitle *>())
        if (title->isVisible())
            Check(title->height() >= 20 && title->height() <= 40,
                  QStringLiteral("a section title is a bar, %1 high").arg(title->height()));
}

int RunChild(char *program)
{
    TipsDlg::SetAnswerer([](TipsDlg &) { return 1; });
    CLIENT_START start;
    start.login = &ExecLoginDialog;
    InstallClientPages(start.services);
    start.services.ask = [](const QString &, const QString &) { return 1; };
    QStringList menuTexts;
    start.services.runMenu = [&menuTexts](QMenu &menu) {
        for (QAction *action : menu.actions())
            menuTexts << action->text();
    };
    start.shown = [&menuTexts](CMainWidget &window) {
        QPointer<CMainWidget> target(&window);
        QTimer::singleShot(0, &window, [target, &menuTexts] {
            if (!target)
                return;
            LookAtTheWindow(*target, menuTexts);
            target->on_closeBtn_clicked(false, false);
        });
    };
    clientchild::RunClientToEnd(program, start);
    return clienttree::ChildFailures();
}

} // namespace

class TestClientStartSkin : public QObject
{
    Q_OBJECT
private slots:
    void titleBarAndSidePanelOnTheShippedTree();
};

void TestClientStartSkin::titleBarAndSidePanelOnTheShippedTree()
{
    clienttree::CClientTree tree;
    QVERIFY(tree.Create(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDefaultUserData)));
    const QString program = tree.AddProgram(QCoreApplication::applicationFilePath(), QStringLiteral("ovxclient_skin"));
    QVERIFY(!program.isEmpty());
    const clienttree::CHILD_RUN run = clienttree::RunInTree(tree, program, {QString::fromLatin1(kChildSwitch)});
    const QByteArray &output = run.output;
    QVERIFY2(run.started, qPrintable(run.error));
    QVERIFY2(run.exitedWithZero, output.constData());
    QVERIFY2(output.contains("PASS: the user menu offers"), output.constData());
    QVERIFY2(output.contains("PASS: closeBtn shows in the title bar"), output.constData());
    QVERIFY2(output.contains("PASS: every PTZ control lies inside the side panel"), output.constData());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argv[0]);
    QCoreApplication app(argc, argv);
    TestClientStartSkin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientstartskin.moc"
