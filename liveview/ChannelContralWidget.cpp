/*
 * Builds two rows of labelled record, snapshot, listen and stop buttons above a volume row, and
 * turns each click or slider drag into a signal tagged with the served window index m_nWnd. The
 * constructor builds the form, wires the controls to their slots, and links both outgoing signals
 * to the main window by signature only when that window declares the matching slots. It then
 * adopts the context's active live window. Only SetActiveWnd changes m_nWnd, and the click slots
 * only emit.
 */
#include "liveview/ChannelContralWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/language/InitLanguage.h"
#include "mainwindow/MainWidget.h"
#include "uikit/Buttons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace {

const QString kMainWnd = QStringLiteral("MainWnd");

// Without a language catalogue the key itself is shown, so a label reads as its key rather than
// staying blank.
QString Text(const char *key)
{
    CInitLanguage *lang = CInitLanguage::Instance();
    const QString k = QString::fromLatin1(key);
    return lang ? lang->GetString(k) : k;
}

} // namespace

CChannelContralWidget::CChannelContralWidget(QWidget *parent, CAppContext *context)
    : QWidget(parent), m_ctx(context ? context : CAppContext::Instance())
{
    // Registering the enum under this name lets sig_videowndmessage be delivered over a queued,
    // string-signature connection.
    qRegisterMetaType<Btn_type_EX>("Btn_type_EX");
    BuildForm();

    connect(m_btnStop, &QToolButton::clicked, this, &CChannelContralWidget::slot_onStopClick);
    connect(m_btnRecord, &QToolButton::clicked, this, &CChannelContralWidget::slot_onRecordClick);
    connect(m_btnScreenshot, &QToolButton::clicked, this, &CChannelContralWidget::slot_onCaptureClick);
    connect(m_btnListenning, &QToolButton::clicked, this, &CChannelContralWidget::slot_onAudioClick);
    // sliderMoved fires only on user drags, so slot_SetPose never echoes a volume back;
    // valueChanged still keeps the number label current.
    connect(m_SlidermVolume, &QSlider::sliderMoved, this, &CChannelContralWidget::slot_OnSliderMove);
    connect(m_SlidermVolume, &QSlider::valueChanged, m_lbVolumeValue,
            [this](int value) { m_lbVolumeValue->setText(QString::number(value)); });

    if (CMainWidget *main = CMainWidget::Instance()) {
        const QMetaObject *meta = main->metaObject();
        // Checking indexOfSlot first avoids Qt's warning for a missing slot; without the slot the
        // buttons still emit, but nothing listens.
        if (meta->indexOfSlot("slot_VideoWndMessage(int,Btn_type_EX)") >= 0)
            connect(this, SIGNAL(sig_videowndmessage(int,Btn_type_EX)), main,
                    SLOT(slot_VideoWndMessage(int,Btn_type_EX)));
        if (meta->indexOfSlot("slot_setDecVoice(int,int)") >= 0)
            connect(this, SIGNAL(sig_setVoice(int,int)), main, SLOT(slot_setDecVoice(int,int)));
    }
    // The panel starts from the context's active window index, read atomically.
    SetActiveWnd(m_ctx->nActiveLiveWnd.load());
}

CChannelContralWidget::~CChannelContralWidget() = default;

void CChannelContralWidget::BuildForm()
{
    setObjectName(QStringLiteral("CChannelContralWidget"));
    resize(239, 110);
    setMinimumHeight(110);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    m_lbRecord = new QLabel(Text("Tools.Record"), this);
    m_btnRecord = new CPictureButton(this);
    m_btnRecord->setObjectName(QStringLiteral("m_btnRecord"));
    m_btnRecord->setCheckable(true);
    m_btnRecord->setFixedSize(31, 17);

    m_lbScreenshot = new QLabel(Text("Tools.Screenshot"), this);
    m_btnScreenshot = new QToolButton(this);
    m_btnScreenshot->setObjectName(QStringLiteral("m_btnScreenshot"));
    m_btnScreenshot->setFixedSize(31, 17);
    m_btnScreenshot->setIconSize(QSize(20, 19));
    m_btnScreenshot->setIcon(QIcon(m_ctx->GetIconPath(QStringLiteral("snapshot"), kMainWnd)));

    m_lbListenning = new QLabel(Text("Tools.Listenning"), this);
    m_btnListenning = new CPictureButton(this);
    m_btnListenning->setObjectName(QStringLiteral("m_btnListenning"));
    m_btnListenning->setCheckable(true);

    m_lbStop = new QLabel(Text("Tools.Stop"), this);
    m_btnStop = new QToolButton(this);
    m_btnStop->setObjectName(QStringLiteral("m_btnStop"));
    m_btnStop->setIcon(QIcon(m_ctx->GetIconPath(QStringLiteral("stop"), kMainWnd)));

    const QString pictures = QStringLiteral("PicSetting.Conf");
    m_ctx->SetPictureButtonStyle(m_btnRecord, QStringLiteral("MainWig_onOFF_Chk"), pictures);
    m_ctx->SetPictureButtonStyle(m_btnListenning, QStringLiteral("MainWig_onOFF_Chk"), pictures);

    gridLayout->addWidget(m_lbRecord, 0, 0);
    gridLayout->addWidget(m_btnRecord, 0, 1);
    gridLayout->addWidget(m_lbScreenshot, 0, 2);
    gridLayout->addWidget(m_btnScreenshot, 0, 3);
    gridLayout->addWidget(m_lbListenning, 1, 0);
    gridLayout->addWidget(m_btnListenning, 1, 1);
    gridLayout->addWidget(m_lbStop, 1, 2);
    gridLayout->addWidget(m_btnStop, 1, 3);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_lbVolume = new QLabel(Text("Tools.Volume:"), this);
    m_SlidermVolume = new QSlider(Qt::Horizontal, this);
    m_SlidermVolume->setObjectName(QStringLiteral("m_SlidermVolume"));
    // QSlider clamps any value set outside 1-10, including values from slot_SetPose.
    m_SlidermVolume->setRange(1, 10);
    const QString handle = m_ctx->GetIconPath(QStringLiteral("slideBlock"), kMainWnd);
    m_SlidermVolume->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal{height:5px;background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                       "stop:0 #B1B1B1,stop:1 #c4c4c4);}"
                       "QSlider::handle:horizontal{width:23px;margin:-9px 0;image:url(%1);}")
            .arg(handle));
    // Seeded from the slider's value, 1 after setRange, because the lambda only reacts to later
    // changes.
    m_lbVolumeValue = new QLabel(QString::number(m_SlidermVolume->value()), this);
    horizontalLayout->addWidget(m_lbVolume);
    horizontalLayout->addWidget(m_SlidermVolume);
    horizontalLayout->addWidget(m_lbVolumeValue);
    gridLayout->addLayout(horizontalLayout, 2, 0, 1, 4);
}

void CChannelContralWidget::EnableAll(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_btnRecord, m_btnScreenshot, m_btnListenning, m_btnStop,
                                                       m_SlidermVolume})
        w->setEnabled(enable);
}

void CChannelContralWidget::SetActiveWnd(int window)
{
    // Indices outside the live window range never reach GetWindow and take the disabled branch,
    // like a window whose nState is not 1.
    CPlayWndInfo *wnd = window >= 0 && window < CAppContext::LIVE_WINDOWS ? m_ctx->GetWindow(window) : nullptr;
    if (wnd && wnd->nState == 1) {
        m_nWnd = window;
        EnableAll(true);
        m_btnRecord->setChecked(wnd->bRecording);
        m_btnListenning->setChecked(wnd->bSound);
        // Runs after EnableAll(true), so the slider ends up disabled while the window's sound is
        // off.
        m_SlidermVolume->setEnabled(wnd->bSound);
        return;
    }
    // m_nWnd is left unchanged, so Window() still reports the last window served while every
    // control is disabled.
    m_btnRecord->setChecked(false);
    m_btnListenning->setChecked(false);
    EnableAll(false);
}

void CChannelContralWidget::slot_onStopClick()
{
    emit sig_videowndmessage(m_nWnd, BTN_CLOSE);
}

void CChannelContralWidget::slot_onRecordClick()
{
    emit sig_videowndmessage(m_nWnd, BTN_RECORD);
}

void CChannelContralWidget::slot_onCaptureClick()
{
    emit sig_videowndmessage(m_nWnd, BTN_SNAPSHOT);
}

void CChannelContralWidget::slot_onAudioClick()
{
    emit sig_videowndmessage(m_nWnd, BTN_SOUND);
}

void CChannelContralWidget::slot_OnSliderMove(int value)
{
    emit sig_setVoice(m_nWnd, value);
}

// Moves the slider without sending a volume, because only sliderMoved is wired to sig_setVoice.
void CChannelContralWidget::slot_SetPose(int value)
{
    m_SlidermVolume->setValue(value);
}
