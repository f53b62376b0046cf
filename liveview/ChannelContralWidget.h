#pragma once
// CChannelContralWidget: a ready-made panel of controls for the active live
// window (record, stop, snapshot, listen, volume). Nothing in the live view
// places it; the tools panel keeps a slot for one. Its buttons act through
// the same paths as the pane buttons of the live grid: sig_videowndmessage
// goes to the main window's slot_VideoWndMessage(int,Btn_type_EX) and
// sig_setVoice to its slot_setDecVoice(int,int), both connected by name when
// the main window has them.
//
// Threads: GUI thread only. The window records are read here without a lock
// (see CPlayWndInfo).

#include "platform/uilibs/VideoWnd.h"

#include <QWidget>

class CAppContext;
class CPictureButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSlider;
class QToolButton;

class CChannelContralWidget : public QWidget
{
    Q_OBJECT
public:
    // `context` null: CAppContext::Instance().
    explicit CChannelContralWidget(QWidget *parent = nullptr, CAppContext *context = nullptr);
    ~CChannelContralWidget() override;

    // A window showing live video becomes the one served: every control is
    // enabled, record and listen checked from its record, the slider only
    // while its sound is on. Any other window: both switches unchecked,
    // every control disabled, the window served before kept.
    void SetActiveWnd(int window);
    int Window() const { return m_nWnd; }

    // The form.
    QLabel *m_lbRecord = nullptr;
    CPictureButton *m_btnRecord = nullptr;
    QLabel *m_lbScreenshot = nullptr;
    QToolButton *m_btnScreenshot = nullptr;
    QLabel *m_lbListenning = nullptr;
    CPictureButton *m_btnListenning = nullptr;
    QLabel *m_lbStop = nullptr;
    QToolButton *m_btnStop = nullptr;
    QLabel *m_lbVolume = nullptr;
    QSlider *m_SlidermVolume = nullptr;
    QLabel *m_lbVolumeValue = nullptr;

signals:
    void sig_videowndmessage(int window, Btn_type_EX button);
    void sig_setVoice(int window, int volume);

public slots:
    void slot_onStopClick();
    void slot_onRecordClick();
    void slot_onCaptureClick();
    void slot_onAudioClick();
    void slot_OnSliderMove(int value);
    void slot_SetPose(int value);

private:
    void BuildForm();
    void EnableAll(bool enable);

    CAppContext *const m_ctx;
    int m_nWnd = 0;
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
};
