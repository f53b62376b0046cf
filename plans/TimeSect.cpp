/*
 * Dialog for editing the six time sections of one day and copying them to other days. SetSections
 * fills the begin and end editors from a day's sections. SetWeek names the week table to write and
 * the day being edited, which stays ticked and cannot be unticked. The day boxes and the copy-all
 * box keep m_copy, one flag per day, in step with each other. OK checks every section, turns an
 * end of 23:59 into 24:00:00, and writes the same six sections into each flagged day of the given
 * week before accepting; Cancel and closing reject without writing.
 */
#include "plans/TimeSect.h"

#include "core/appcontext/AppContext.h"
#include "plans/PlanLog.h"
#include "uikit/Buttons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>


namespace {

const char *const kSectionKeys[kDaySections] = {"Config.Sect_1", "Config.Sect_2", "Config.Sect_3",
                                               "Config.Sect_4", "Config.Sect_5", "Config.Sect_6"};

const char *const kDayKeys[kWeekDays] = {"Config.Sunday",   "Config.Monday", "Config.Tuesday", "Config.Wednessday",
                                         "Config.Thursday", "Config.Friday", "Config.Satday"};

// Turns a stored time into one a QTimeEdit can hold: an end of 24 hours or more, such as the
// 24:00:00 that OK writes for a whole day, shows as 23:59, and any other invalid time shows as
// 00:00.
QTime ShownTime(int hour, int minute, int second)
{
    if (hour >= 24)
        return QTime(23, 59, 0);
    const QTime time(hour, minute, second);
    return time.isValid() ? time : QTime(0, 0);
}

} // namespace

CTimeSect::CTimeSect(QWidget *parent) : CTitleDialog(parent)
{
    QWidget *form = new QWidget(this);
    form->setObjectName(QStringLiteral("CTimeSect"));
    QGridLayout *grid = new QGridLayout(form);
    m_lbStart = new QLabel(form);
    m_lbStop = new QLabel(form);
    m_lbStart->setFixedHeight(20);
    m_lbStop->setFixedHeight(20);
    grid->addWidget(m_lbStart, 0, 1);
    grid->addWidget(m_lbStop, 0, 2);
    // Grid row k+1 holds section k: its label, begin editor and end editor; the editors show hours
    // and minutes only, though the time they hold keeps its seconds.
    for (int k = 0; k < kDaySections; ++k) {
        m_lbSect[k] = new QLabel(form);
        m_begin[k] = new QTimeEdit(form);
        m_end[k] = new QTimeEdit(form);
        m_begin[k]->setDisplayFormat(QStringLiteral("HH:mm"));
        m_end[k]->setDisplayFormat(QStringLiteral("HH:mm"));
        m_begin[k]->setObjectName(QStringLiteral("m_edbeg%1").arg(k + 1));
        m_end[k]->setObjectName(QStringLiteral("m_edend%1").arg(k + 1));
        grid->addWidget(m_lbSect[k], k + 1, 0);
        grid->addWidget(m_begin[k], k + 1, 1);
        grid->addWidget(m_end[k], k + 1, 2);
    }
    QGroupBox *group = new QGroupBox(form);
    group->setObjectName(QStringLiteral("groupBox"));
    QGridLayout *days = new QGridLayout(group);
    m_copyall_checkbox = new QCheckBox(group);
    days->addWidget(m_copyall_checkbox, 0, 0, 1, 4);
    m_dayGroup = new QButtonGroup(this);
    // Not exclusive, so any number of days can be ticked; each button's id is its day index, which
    // slot_buttonClicked reads back.
    m_dayGroup->setExclusive(false);
    for (int d = 0; d < kWeekDays; ++d) {
        m_days[d] = new QCheckBox(group);
        // Sunday to Wednesday on the first row of the box, Thursday to Saturday on the second.
        days->addWidget(m_days[d], d < 4 ? 1 : 2, d < 4 ? d : d - 4);
        m_dayGroup->addButton(m_days[d], d);
    }
    grid->addWidget(group, kDaySections + 1, 0, 1, 3);
    QHBoxLayout *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOK = new CPictureButton(form);
    m_btnCancel = new CPictureButton(form);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    grid->addLayout(buttons, kDaySections + 2, 0, 1, 3);
    m_bodyLayout->addWidget(form);
    setFixedSize(450, 400);

    CAppContext *ctx = CAppContext::Instance();
    ctx->SetPictureButtonStyle(m_btnOK, QStringLiteral("Login_Operate_Btn"), QStringLiteral("PicSetting.Conf"));
    ctx->SetPictureButtonStyle(m_btnCancel, QStringLiteral("Login_Operate_Btn"), QStringLiteral("PicSetting.Conf"));

    // Return in a time is OK.
    SetOkButton(m_btnOK);
    connect(m_btnOK, &QToolButton::clicked, this, &CTimeSect::slot_onBtnOk);
    connect(m_btnCancel, &QToolButton::clicked, this, &CTimeSect::slot_onBtnCancel);
    connect(m_copyall_checkbox, &QCheckBox::clicked, this, &CTimeSect::slot_CheckAll);
    connect(m_dayGroup, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this,
            &CTimeSect::slot_buttonClicked);

    for (int k = 0; k < kDaySections; ++k)
        m_lbSect[k]->setText(CatalogueText(kSectionKeys[k]));
    m_lbStart->setText(CatalogueText("Config.StartTime"));
    m_lbStop->setText(CatalogueText("Config.StopTime"));
    m_copyall_checkbox->setText(CatalogueText("Config.CopyAll"));
    for (int d = 0; d < kWeekDays; ++d)
        m_days[d]->setText(CatalogueText(kDayKeys[d]));
    m_btnOK->setText(CatalogueText("OK"));
    m_btnCancel->setText(CatalogueText("Cancel"));
}

CTimeSect::~CTimeSect() = default;

void CTimeSect::SetSections(const TIME_SECTION sections[kDaySections])
{
    for (int k = 0; k < kDaySections; ++k) {
        // The given sections are kept so OK carries over anything in them besides the begin and
        // end times.
        m_sections[k] = sections[k];
        m_begin[k]->setTime(ShownTime(sections[k].beginHour, sections[k].beginMinute, sections[k].beginSecond));
        m_end[k]->setTime(ShownTime(sections[k].endHour, sections[k].endMinute, sections[k].endSecond));
    }
}

void CTimeSect::SetWeek(WEEK_SECTIONS *week, int day)
{
    // A day outside 0..6 is ignored: no week is named and no day is marked.
    if (day < 0 || day >= kWeekDays)
        return;
    m_week = week;
    m_day = day;
    // The edited day is always a target: ticked and disabled so the operator cannot untick it.
    m_days[day]->setChecked(true);
    m_days[day]->setEnabled(false);
    m_copy[day] = true;
    EnableOtherDays(day);
}

void CTimeSect::EnableOtherDays(int day)
{
    for (int d = 0; d < kWeekDays; ++d) {
        if (d != day)
            m_days[d]->setEnabled(true);
    }
}

void CTimeSect::NormalizeEndTime(int hour, int minute, int second, int *outHour, int *outMinute, int *outSecond)
{
    // Only end times come through here: 23:59 with any seconds becomes 24:00:00, the end of the
    // day that an HH:mm editor cannot show. Together with ShownTime this round-trips: 24:00:00
    // shows as 23:59 and is saved as 24:00:00 again.
    if (hour == 23 && minute == 59) {
        *outHour = 24;
        *outMinute = 0;
        *outSecond = 0;
        return;
    }
    *outHour = hour;
    *outMinute = minute;
    *outSecond = second;
}

void CTimeSect::slot_CheckAll()
{
    const bool all = m_copyall_checkbox->isChecked();
    for (int d = 0; d < kWeekDays; ++d) {
        // The edited day stays ticked whatever copy-all says.
        if (d == m_day)
            continue;
        m_days[d]->setChecked(all);
        m_copy[d] = all;
    }
    EnableOtherDays(m_day);
}

void CTimeSect::slot_buttonClicked(QAbstractButton *button)
{
    const int day = m_dayGroup->id(button);
    if (day < 0 || day >= kWeekDays)
        return;
    m_copy[day] = button->isChecked();
    // Copy-all is ticked only when all seven flags are set, the edited day's included; for
    // example, ticking the last of the six other days ticks it.
    if (button->isChecked()) {
        bool all = true;
        for (bool flag : m_copy)
            all = all && flag;
        m_copyall_checkbox->setChecked(all);
    } else {
        // Unticking any single day unticks copy-all.
        m_copyall_checkbox->setChecked(false);
    }
}

void CTimeSect::slot_onBtnOk()
{
    TIME_SECTION taken[kDaySections];
    for (int k = 0; k < kDaySections; ++k) {
        const QTime begin = m_begin[k]->time();
        const QTime end = m_end[k]->time();
        // Equal times pass, so 00:00 to 00:00 is an empty section that the grid draws no bar for.
        // The first section with its begin after its end stops OK with a message; the dialog stays
        // open and nothing is written.
        if (begin > end) {
            planpages::Tell("Config.tip.The begin time should smaller than the end time", "Prompt");
            return;
        }
        // Starts from the loaded section so only the times change.
        taken[k] = m_sections[k];
        taken[k].beginHour = begin.hour();
        taken[k].beginMinute = begin.minute();
        taken[k].beginSecond = begin.second();
        NormalizeEndTime(end.hour(), end.minute(), end.second(), &taken[k].endHour, &taken[k].endMinute,
                         &taken[k].endSecond);
    }
    // Every flagged day gets the same six sections, replacing all of its own; without a named week
    // nothing is written, but the dialog is still accepted.
    if (m_week) {
        for (int d = 0; d < kWeekDays; ++d) {
            if (!m_copy[d])
                continue;
            for (int k = 0; k < kDaySections; ++k)
                (*m_week)[d][k] = taken[k];
        }
    }
    // The week the caller passed now holds the result; EditDay copies it into the table only when
    // the dialog's result is 1.
    accept();
}

void CTimeSect::slot_onBtnCancel()
{
    reject();
}

void CTimeSect::slot_Closewindow()
{
    reject();
}
