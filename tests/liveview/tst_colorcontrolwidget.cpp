// The colour page: defaults without video, replies that send nothing back,
// and drags that send all four values.
#include "liveview/ColorControlWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "uikit/SliderSplitterTree.h"

#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

class tst_ColorControlWidget : public QObject
{
    Q_OBJECT
private slots:
    // One widget runs through all three steps, so each step starts from the slider values the one
    // before it left.
    void behaviour()
    {
        QTemporaryDir dir;
        CAppContext context(dir.path());
        // Each setColor call is stored as brightness, contrast, saturation and hue, in that order;
        // asked counts the getColor calls.
        QList<QList<int>> sent;
        int asked = 0;
        COLOR_CONTROL_SERVICES s;
        s.context = &context;
        s.setColor = [&](int b, int c, int sa, int h) { sent << QList<int>{b, c, sa, h}; };
        s.getColor = [&](const CPlayWndInfo *) { ++asked; };
        CColorControlWidget w(nullptr, s);

        // A reply only moves the sliders and labels; sent stays empty, so the reply is never sent
        // back. Label 2 shows 20, the second argument.
        w.slot_SetColorPose(10, 20, 30, 40);
        QVERIFY(sent.isEmpty());
        QCOMPARE(w.BrightnessSlider()->Value(), 10);
        QCOMPARE(w.HueSlider()->Value(), 40);
        QCOMPARE(w.NumberLabel(2)->text(), QStringLiteral("20"));

        // Window 3 is not playing, so choosing it puts all four sliders and labels back to 64 and
        // asks nothing.
        w.SetActiveWnd(3);
        QCOMPARE(asked, 0);
        for (CMySlider *slider : {w.BrightnessSlider(), w.HueSlider(), w.ContrastSlider(), w.SaturationSlider()})
            QCOMPARE(slider->Value(), 64);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.NumberLabel(i)->text(), QStringLiteral("64"));
        // With the window in state 1, the same choice calls getColor once.
        context.GetWindow(3)->nState = 1;
        w.SetActiveWnd(3);
        QCOMPARE(asked, 1);

        // A drag over three values sends three requests of all four values.
        auto drag = [](CMySlider *slider, int value) {
            // Each press, move and release sends one request with all four current values. Hue 65
            // and then 66 give two requests; contrast 70 is then sent with hue still at 66.
            slider->Slider()->setSliderDown(true);
            slider->Slider()->setSliderPosition(value);
            slider->Slider()->setSliderDown(false);
        };
        drag(w.HueSlider(), 65);
        drag(w.HueSlider(), 66);
        drag(w.ContrastSlider(), 70);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0], (QList<int>{64, 64, 64, 65}));
        QCOMPARE(sent[1], (QList<int>{64, 64, 64, 66}));
        QCOMPARE(sent[2], (QList<int>{64, 70, 64, 66}));
    }
};

QTEST_MAIN(tst_ColorControlWidget)
#include "tst_colorcontrolwidget.moc"
