/*
 * Lays out four sliders, each with a number label, and sends a full set of four colour values
 * whenever any slider changes, reading the other three sliders at that moment. Services given at
 * construction replace the context, the send and the request; any left empty fall back to
 * singletons. SetActiveWnd asks for a live window's values, and slot_SetColorPose applies the
 * answer. That slot is connected from the parent's sig_setColor when the parent declares that
 * signal.
 */
#include "liveview/ColorControlWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "uikit/SliderSplitterTree.h"

#include <QGridLayout>
#include <QLabel>

namespace {
QString Tr(const char *key)
{
    CInitLanguage *lang = CInitLanguage::Instance();
    return lang ? lang->GetString(QString::fromLatin1(key)) : QString::fromLatin1(key);
}
} // namespace

CColorControlWidget::CColorControlWidget(QWidget *parent, const COLOR_CONTROL_SERVICES &services)
    : QWidget(parent), m_services(services)
{
    // Listed in enum order (brightness, hue, contrast, saturation), so keys[i] labels
    // m_sliders[i].
    static const char *const keys[4] = {"Brightness:", "hue:", "contrast:", "saturation:"};
    QLabel *texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = new QLabel(Tr(keys[i]), this);
        m_sliders[i] = new CMySlider(this);
        m_sliders[i]->SetRange(1, 128);
        m_sliders[i]->setValue(kDefaultValue);
        m_numbers[i] = new QLabel(this);
        m_numbers[i]->setNum(kDefaultValue);
        connect(m_sliders[i], &CMySlider::valueChanged, m_numbers[i], qOverload<int>(&QLabel::setNum));
    }
    auto *grid = new QGridLayout(this);
    // nOemType 1 stacks each label above its slider. Any other value gives one row per slider in
    // enum order, and 2 also turns the text white.
    const int oem = Context() ? Context()->nOemType : 0;
    if (oem == 1) {
        // Maps a display row to a slider index: row 1 shows index 2, contrast, in grid rows 2 and
        // 3.
        static const int order[4] = {BRIGHTNESS, CONTRAST, HUE, SATURATION};
        for (int r = 0; r < 4; ++r) {
            const int i = order[r];
            grid->addWidget(texts[i], r * 2, 0);
            grid->addWidget(m_sliders[i], r * 2 + 1, 0);
            grid->addWidget(m_numbers[i], r * 2 + 1, 1);
        }
        grid->setHorizontalSpacing(2);
        grid->setVerticalSpacing(2);
        grid->setAlignment(Qt::AlignCenter);
    } else {
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(texts[i], i, 0);
            grid->addWidget(m_sliders[i], i, 1);
            grid->addWidget(m_numbers[i], i, 2);
        }
        grid->setHorizontalSpacing(2);
        if (oem == 2)
            setStyleSheet(QStringLiteral("color:rgb(255,255,255);"));
    }
    connect(m_sliders[BRIGHTNESS], &CMySlider::valueChanged, this, &CColorControlWidget::slot_ColorChanged);
    connect(m_sliders[CONTRAST], &CMySlider::valueChanged, this, &CColorControlWidget::slot_ContrastChanged);
    connect(m_sliders[SATURATION], &CMySlider::valueChanged, this, &CColorControlWidget::slot_SaturationChanged);
    connect(m_sliders[HUE], &CMySlider::valueChanged, this, &CColorControlWidget::slot_HueChanged);
    // A string connection is made only when the parent declares the signal, which avoids Qt's
    // warning under other parents.
    if (parent && parent->metaObject()->indexOfSignal("sig_setColor(int,int,int,int)") >= 0)
        connect(parent, SIGNAL(sig_setColor(int,int,int,int)), this, SLOT(slot_SetColorPose(int,int,int,int)));
}

CColorControlWidget::~CColorControlWidget() = default;

CAppContext *CColorControlWidget::Context() const
{
    return m_services.context ? m_services.context : CAppContext::Instance();
}

// Values go out in the order brightness, contrast, saturation, hue, which is not the order of the
// slider indices.
void CColorControlWidget::Send(int brightness, int contrast, int saturation, int hue)
{
    if (m_services.setColor)
        m_services.setColor(brightness, contrast, saturation, hue);
    else if (CRealPlayHandle *front = CRealPlayHandle::Instance())
        front->SetColor(brightness, contrast, saturation, hue);
}

// Each change slot substitutes its own new value and reads the other three sliders, so every send
// carries a full, current set.
void CColorControlWidget::slot_ColorChanged(int value)
{
    Send(value, m_sliders[CONTRAST]->Value(), m_sliders[SATURATION]->Value(), m_sliders[HUE]->Value());
}

void CColorControlWidget::slot_ContrastChanged(int value)
{
    Send(m_sliders[BRIGHTNESS]->Value(), value, m_sliders[SATURATION]->Value(), m_sliders[HUE]->Value());
}

void CColorControlWidget::slot_SaturationChanged(int value)
{
    Send(m_sliders[BRIGHTNESS]->Value(), m_sliders[CONTRAST]->Value(), value, m_sliders[HUE]->Value());
}

void CColorControlWidget::slot_HueChanged(int value)
{
    Send(m_sliders[BRIGHTNESS]->Value(), m_sliders[CONTRAST]->Value(), m_sliders[SATURATION]->Value(), value);
}

void CColorControlWidget::Show(int which, int value)
{
    // Sets the label directly as well as through the slider.
    m_sliders[which]->setValue(value);
    m_numbers[which]->setNum(value);
}

void CColorControlWidget::slot_SetColorPose(int nlight, int nContrast, int nsaturation, int nHue)
{
    Show(BRIGHTNESS, nlight);
    Show(CONTRAST, nContrast);
    Show(SATURATION, nsaturation);
    Show(HUE, nHue);
}

void CColorControlWidget::SetActiveWnd(int window)
{
    CAppContext *context = Context();
    CPlayWndInfo *wnd = context && window >= 0 && window < CAppContext::LIVE_WINDOWS ? context->GetWindow(window) : nullptr;
    if (wnd && wnd->nState == 1) {
        if (m_services.getColor)
            m_services.getColor(wnd);
        else if (CRealPlayHandle *front = CRealPlayHandle::Instance())
            front->GetColor(wnd);
        return;
    }
    // An invalid index or a window not in state 1 sends no request and returns every slider and
    // label to 64.
    for (int i = 0; i < 4; ++i)
        Show(i, kDefaultValue);
}
