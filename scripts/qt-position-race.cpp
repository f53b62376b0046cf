// A Qt program without the client: shows that under a window manager Qt can
// hold a wrong position for a window whose native window existed before it
// was placed and shown. Built and run by scripts/qt-position-race.sh.
//
// A frameless window is placed and shown twice: first with its native window
// made ahead of the placing (as a native child does, winId()), then hidden,
// placed elsewhere and shown again (no native child needed). A second after
// each show, Qt's position of the window and the X server's are printed;
// "differs" where they are not the same. Exit code 1 when any differed.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Where the X server has the window, from a connection of our own.
QPoint ServerPosition(WId window)
{
    static xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_translate_coordinates_reply_t *r = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), screen->root, 0, 0), nullptr);
    const QPoint at = r ? QPoint(r->dst_x, r->dst_y) : QPoint(-1, -1);
    std::free(r);
    return at;
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Report(const char *step, QWidget &w)
{
    const QPoint qt = w.windowHandle()->position();
    const QPoint server = ServerPosition(w.winId());
    std::printf("%s: Qt %d,%d  X server %d,%d%s\n", step, qt.x(), qt.y(), server.x(), server.y(),
                qt == server ? "" : "  differs");
    return qt == server;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QWidget *child = new QWidget(&window);
    child->setGeometry(10, 10, 200, 150);
    window.resize(400, 300);
    child->winId();   // a native child: the window's native window is made now
    window.move(300, 200);
    window.show();
    Wait(1000);
    bool same = Report("shown", window);
    window.hide();
    Wait(300);
    window.move(500, 300);
    window.show();
    Wait(1000);
    same = Report("shown again elsewhere", window) && same;
    return same ? 0 : 1;
}
