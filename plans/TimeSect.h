#pragma once
// The time sections of the storage plan's weekly schedule, and CTimeSect, the
// dialog that edits the six sections of one weekday and may copy them to
// other weekdays. Weekdays are numbered 0 Sunday to 6 Saturday.
//
// A section runs from its begin to its end time of the day; an end of
// 24:00:00 is the end of the day; a section whose begin is not before its end
// is empty. The dialog writes into the caller's week table only on a
// confirmed OK, and only the edited day and the days ticked for copying.
//
// GUI thread only; modal.

#include "uikit/TitleDialog.h"

#include <QTime>

class CPictureButton;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QTimeEdit;

struct TIME_SECTION {
    int nReserved = 0;  // carried along with the times
    int beginHour = 0;
    int beginMinute = 0;
    int beginSecond = 0;
    int endHour = 0;
    int endMinute = 0;
    int endSecond = 0;

    int BeginSeconds() const { return beginHour * 3600 + beginMinute * 60 + beginSecond; }
    int EndSeconds() const { return endHour * 3600 + endMinute * 60 + endSecond; }
};

constexpr int kWeekDays = 7;
constexpr int kDaySections = 6;
using WEEK_SECTIONS = TIME_SECTION[kWeekDays][kDaySections];

class CTimeSect : public CTitleDialog
{
    Q_OBJECT
public:
    explicit CTimeSect(QWidget *parent = nullptr);
    ~CTimeSect() override;

    // The edited day's six sections, shown in the edits.
    void SetSections(const TIME_SECTION sections[kDaySections]);
    // The week table that OK writes into, and the edited day (0..6).
    void SetWeek(WEEK_SECTIONS *week, int day);

    // An end of 23:59 (any second) is the end of the day, 24:00:00.
    static void NormalizeEndTime(int hour, int minute, int second, int *outHour, int *outMinute, int *outSecond);

    QTimeEdit *BeginEdit(int section) const { return m_begin[section]; }
    QTimeEdit *EndEdit(int section) const { return m_end[section]; }
    QCheckBox *CopyAllBox() const { return m_copyall_checkbox; }
    QCheckBox *DayBox(int day) const { return m_days[day]; }
    CPictureButton *OkButton() const { return m_btnOK; }
    CPictureButton *CancelButton() const { return m_btnCancel; }

public slots:
    void slot_onBtnOk();
    void slot_onBtnCancel();
    void slot_CheckAll();
    void slot_buttonClicked(QAbstractButton *button);
    void slot_Closewindow() override;

private:
    void EnableOtherDays(int day);

    QButtonGroup *m_dayGroup = nullptr;
    TIME_SECTION m_sections[kDaySections];
    int m_day = 0;
    WEEK_SECTIONS *m_week = nullptr;
    bool m_copy[kWeekDays] = {};

    QLabel *m_lbStart = nullptr;
    QLabel *m_lbStop = nullptr;
    QLabel *m_lbSect[kDaySections] = {};
    QTimeEdit *m_begin[kDaySections] = {};
    QTimeEdit *m_end[kDaySections] = {};
    QCheckBox *m_copyall_checkbox = nullptr;
    QCheckBox *m_days[kWeekDays] = {};
    CPictureButton *m_btnOK = nullptr;
    CPictureButton *m_btnCancel = nullptr;
};
