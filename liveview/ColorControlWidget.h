#pragma once
// CColorControlWidget: the colour page of the tools panel. Four sliders
// (brightness, hue, contrast, saturation, 1-128) adjust the picture of the
// active live window; moving one sends all four values to the live-video
// front. Selecting another window asks its values; the reply moves the
// sliders without sending anything back.
//
// Threads: GUI thread only; replies arrive through queued signals.

#include <QWidget>

#include <functional>

class CAppContext;
class CMySlider;
class CPlayWndInfo;
class QLabel;

struct COLOR_CONTROL_SERVICES {
    CAppContext *context = nullptr;   // null: CAppContext::Instance()
    // (brightness, contrast, saturation, hue); empty: CRealPlayHandle::SetColor.
    std::function<void(int, int, int, int)> setColor;
    // Asks a window's values; empty: CRealPlayHandle::GetColor.
    std::function<void(const CPlayWndInfo *)> getColor;
};

class CColorControlWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultValue = 64;

    explicit CColorControlWidget(QWidget *parent = nullptr,
                                 const COLOR_CONTROL_SERVICES &services = COLOR_CONTROL_SERVICES());
    ~CColorControlWidget() override;

    void SetActiveWnd(int window);

    CMySlider *BrightnessSlider() const { return m_sliders[0]; }
    CMySlider *HueSlider() const { return m_sliders[1]; }
    CMySlider *ContrastSlider() const { return m_sliders[2]; }
    CMySlider *SaturationSlider() const { return m_sliders[3]; }
    QLabel *NumberLabel(int which) const { return m_numbers[which]; }

public slots:
    void slot_ColorChanged(int value);
    void slot_ContrastChanged(int value);
    void slot_SaturationChanged(int value);
    void slot_HueChanged(int value);
    void slot_SetColorPose(int nlight, int nContrast, int nsaturation, int nHue);

private:
    enum { BRIGHTNESS = 0, HUE = 1, CONTRAST = 2, SATURATION = 3 };
    void Send(int brightness, int contrast, int saturation, int hue);
    void Show(int which, int value);
    CAppContext *Context() const;

    COLOR_CONTROL_SERVICES m_services;
    CMySlider *m_sliders[4] = {};
    QLabel *m_numbers[4] = {};
};
