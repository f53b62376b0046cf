// Surface renderer benchmark (run by hand: build/bin/bench_surface [frames]).
//
// A 704 x 576 frame drawn into a pane of 352 x 288 and one of 1920 x 1080,
// by the surface renderer (YUV surface, scaled blit to an RGB surface of the
// pane's size, hand-over) and by the QImage renderer (conversion at the
// frame's size, hand-over; the pane scales when it paints). Two figures per
// case: the renderer's own cost on the decoding thread, and that cost plus
// the pane's paint of the picture (what a frame costs until it is seen).

#include "devicelayer/media/DDrawRander.h"
#include "devicelayer/media/QImageRender.h"
#include "platform/standins/videopane/VideoPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

QByteArray MakeFrame(int width, int height)
{
    QByteArray frame(width * height * 3 / 2, '\0');
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<char>((i * 7 + i / width) & 0xff);
    return frame;
}

struct Figures {
    double renderMs;
    double renderAndPaintMs;
};

Figures Measure(VideoRender &renderer, CVideoPane &pane, const QByteArray &frame, int w, int h, int frames)
{
    const auto *y = reinterpret_cast<const unsigned char *>(frame.constData());
    const unsigned char *u = y + w * h;
    const unsigned char *v = y + w * h * 5 / 4;
    for (int i = 0; i < 10; ++i)
        renderer.Render(y, u, v, w, h, nullptr);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        renderer.Render(y, u, v, w, h, nullptr);
    const double renderMs = timer.nsecsElapsed() / 1e6 / frames;

    QImage screen(pane.size(), QImage::Format_RGB32);
    timer.restart();
    for (int i = 0; i < frames; ++i) {
        renderer.Render(y, u, v, w, h, nullptr);
        QPainter painter(&screen);
        pane.render(&painter);
    }
    const double bothMs = timer.nsecsElapsed() / 1e6 / frames;
    return {renderMs, bothMs};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const int w = 704, h = 576;
    const QByteArray frame = MakeFrame(w, h);

    std::printf("frame %dx%d, %d frames per case, ms per frame\n", w, h, frames);
    std::printf("%-12s %-10s %12s %18s\n", "pane", "renderer", "render", "render + paint");
    for (const QSize size : {QSize(352, 288), QSize(1920, 1080)}) {
        for (int kind = 0; kind < 2; ++kind) {
            CVideoPane pane;
            pane.resize(size);
            pane.show();
            std::unique_ptr<VideoRender> renderer;
            if (kind == 0)
                renderer = std::make_unique<DDrawRander>();
            else
                renderer = std::make_unique<QImageRender>();
            if (renderer->Init(0, &pane, w, h, true) != 0) {
                std::printf("%dx%d: the renderer could not be set up\n", size.width(), size.height());
                continue;
            }
            const Figures f = Measure(*renderer, pane, frame, w, h, frames);
            std::printf("%4dx%-7d %-10s %12.3f %18.3f\n", size.width(), size.height(), kind == 0 ? "surface" : "QImage",
                        f.renderMs, f.renderAndPaintMs);
        }
    }
    return 0;
}
