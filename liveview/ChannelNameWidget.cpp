/*
 * Keeps one local copy of a device's name record and shows it as two pages of 16 edits, driving
 * one asynchronous read per LoadNames call. LoadNames sets m_waiting and arms the alarm. Whichever
 * comes first, the reply or the alarm, calls EndWait, which clears the flag, stops the alarm and
 * emits sig_namesLoaded, so a later reply is ignored. Turning a page copies the visible edits into
 * m_names before showing the other page. OK stores the current page and hands the whole record to
 * the front.
 */
#include "liveview/ChannelNameWidget.h"

#include "core/language/InitLanguage.h"
#include "core/util/ClockAlarm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {
// Rows per page: row widget k shows entry k on the first page and entry 16+k on the second.
constexpr int kRows = 16;
} // namespace

CChannelNameWidget::CChannelNameWidget(QWidget *parent, IChannelNameFront *front, std::shared_ptr<CClock> clock,
                                       int waitMs)
    : CTitleDialog(parent)
    , m_front(front)
    , m_clock(clock ? std::move(clock) : CClock::System())
    , m_waitMs(waitMs)
{
    // Zeroed so every name is NUL-terminated before the first read.
    std::memset(&m_names, 0, sizeof(m_names));
    setWindowTitle(QStringLiteral("CChannelNameWidget"));

    auto *form = new QWidget(this);
    form->setFixedSize(381, 393);
    auto *widget = new QWidget(form);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setGeometry(0, 10, 370, 361);
    auto *grid = new QGridLayout(widget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    for (int k = 0; k < kRows; ++k) {
        const int n = k + 1;
        const int row = k / 2;
        // Odd channel numbers go in columns 0-1 and even ones in columns 3-4, two to a row:
        // channel 5 (k 4) lands in row 2, column 0.
        const int col = (n % 2 == 1) ? 0 : 3;
        m_labels[k] = new QLabel(QString::number(n), widget);
        m_edits[k] = new QLineEdit(widget);
        m_edits[k]->setMaxLength(kChannelNameMaxChars);
        grid->addWidget(m_labels[k], row, col);
        grid->addWidget(m_edits[k], row, col + 1);
    }
    m_btnPre = new QPushButton(QStringLiteral("<"), widget);
    m_btnNext = new QPushButton(QStringLiteral(">"), widget);
    m_btnOK = new QPushButton(QStringLiteral("OK"), widget);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), widget);
    grid->addWidget(m_btnPre, 8, 2);
    grid->addWidget(m_btnNext, 8, 3);
    grid->addWidget(m_btnOK, 9, 1);
    grid->addWidget(m_btnCancel, 9, 4);
    m_status = new QLabel(widget);
    m_status->setObjectName(QStringLiteral("ChannelNameStatus"));
    m_status->hide();
    grid->addWidget(m_status, 10, 0, 1, 6);
    m_bodyLayout->addWidget(form);

    m_bound = new CClockAlarm(m_clock, this);
    // If the alarm fires first, the reply is then ignored by the m_waiting check; if the reply
    // comes first, EndWait stops the alarm.
    connect(m_bound, &CClockAlarm::sig_due, this, [this] { EndWait(false, CatalogueText("Tip.Network time out")); });

    m_btnOK->setEnabled(false);  // until a read has succeeded
    // Return in a name is OK (never a page turn or Cancel).
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, &CChannelNameWidget::slot_onOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &CChannelNameWidget::slot_onCancelClick);
    connect(m_btnPre, &QPushButton::clicked, this, &CChannelNameWidget::slot_onPrevious);
    connect(m_btnNext, &QPushButton::clicked, this, &CChannelNameWidget::slot_onNextPage);
}

bool CChannelNameWidget::LoadNames(int deviceId, int channelCount)
{
    if (m_waiting || !m_front)
        return false;
    m_deviceId = deviceId;
    // Clamped so ShowEntry and StoreEdit never index past the record; a count of 0 leaves every
    // edit disabled.
    m_channelCount = qBound(0, channelCount, static_cast<int>(CHANNEL_NAME_MAX_CHANNELS));
    m_readOk = false;
    m_btnOK->setEnabled(false);
    m_waiting = true;
    m_status->setText(CatalogueText("Tip.Reading the channel names..."));
    m_status->show();
    // Armed before the request, so a front that answers synchronously still finds m_waiting set.
    m_bound->StartIn(m_waitMs);
    m_front->GetChannelNames(deviceId);
    return true;
}

void CChannelNameWidget::onGetChannelName(const ZR_CHANNELNAME_CFG &cfg, int nResult)
{
    if (!m_waiting)
        return;  // an answer after the bound: the dialog has said so
    if (nResult != 0) {
        // The host shows its own error prompt.
        EndWait(false, QString());
        return;
    }
    // Uses the count kept by LoadNames, not anything in the reply.
    FillNames(cfg, m_channelCount);
    m_readOk = true;
    m_btnOK->setEnabled(true);
    EndWait(true, QString());
}

void CChannelNameWidget::EndWait(bool ok, const QString &text)
{
    m_waiting = false;
    m_bound->Stop();
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    emit sig_namesLoaded(ok);
}

void CChannelNameWidget::FillNames(const ZR_CHANNELNAME_CFG &cfg, int channelCount)
{
    m_channelCount = qBound(0, channelCount, static_cast<int>(CHANNEL_NAME_MAX_CHANNELS));
    // The whole record is copied, so the fields other than the names go back unchanged through
    // SetChannelNames.
    std::memcpy(&m_names, &cfg, sizeof(m_names));
    m_firstPage = true;
    for (int k = 0; k < kRows; ++k) {
        m_labels[k]->setText(QString::number(k + 1));
        ShowEntry(k, k);
    }
    // The page buttons appear only above 16 channels; with fewer, the first page already holds
    // every entry.
    const bool pages = m_channelCount > kRows;
    m_btnPre->setVisible(pages);
    m_btnNext->setVisible(pages);
    m_btnPre->setEnabled(false);
    m_btnNext->setEnabled(true);
}

void CChannelNameWidget::ShowEntry(int k, int entry)
{
    if (entry < m_channelCount) {
        const char *name = m_names.stChannel[entry].szName;
        // strnlen stops the read at the field's end, even when a name has no NUL.
        m_edits[k]->setText(QString::fromUtf8(name, static_cast<int>(strnlen(name, CHANNEL_NAME_TEXT_SIZE))));
        m_edits[k]->setEnabled(true);
    } else {
        // Entries past the count are disabled, and StoreEdit never writes them back.
        m_edits[k]->setEnabled(false);
    }
}

void CChannelNameWidget::StoreEdit(int k, int entry)
{
    if (entry < 0 || entry >= m_channelCount)
        return;
    char *name = m_names.stChannel[entry].szName;
    const QByteArray text = m_edits[k]->text().toUtf8();
    std::memset(name, 0, CHANNEL_NAME_TEXT_SIZE);
    // At most size-1 bytes are copied after zeroing, so the stored name always ends in NUL.
    std::memcpy(name, text.constData(), qMin<size_t>(text.size(), CHANNEL_NAME_TEXT_SIZE - 1));
}

void CChannelNameWidget::slot_onNextPage()
{
    m_btnPre->setEnabled(true);
    m_btnNext->setEnabled(false);
    m_firstPage = false;
    for (int k = 0; k < kRows; ++k) {
        // Stores entries 0-15 first, while the edits still hold the first page.
        StoreEdit(k, k);
        m_labels[k]->setText(QString::number(17 + k));
        ShowEntry(k, kRows + k);
    }
}

void CChannelNameWidget::slot_onPrevious()
{
    m_btnPre->setEnabled(false);
    m_btnNext->setEnabled(true);
    m_firstPage = true;
    for (int k = 0; k < kRows; ++k) {
        // The edits hold entries 16-31 here, the mirror of slot_onNextPage.
        StoreEdit(k, kRows + k);
        m_labels[k]->setText(QString::number(1 + k));
        ShowEntry(k, k);
    }
}

void CChannelNameWidget::slot_onOkClick()
{
    if (!m_readOk || !m_front)
        return;
    // Only the visible page needs storing; the other page was stored when it was turned away from.
    const int first = m_firstPage ? 0 : kRows;
    for (int k = 0; k < kRows; ++k)
        StoreEdit(k, first + k);
    m_front->SetChannelNames(m_deviceId, m_names);
    accept();
}

void CChannelNameWidget::slot_onCancelClick()
{
    reject();
}
