#pragma once
// CStorePlanTable: the painted week schedule of the storage plan: seven day
// rows (Sunday at the top), each with up to six time sections drawn as bars on
// a 24-hour axis (x 36, 539 pixels for 86400 seconds), and a button per day
// that opens the time-sections dialog for that day. It owns the week table
// the storage plan page loads and saves.
//
// Painting never changes the week table: a section too short for a pixel
// (59 seconds or less) simply draws no bar.
//
// GUI thread only.

#include "plans/TimeSect.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <functional>

class CPictureButton;

class CStorePlanTable : public QWidget
{
    Q_OBJECT
public:
    // Runs the dialog of a day edit; returns its result (1 confirmed).
    using DialogRunner = std::function<int(CTimeSect &dialog)>;

    explicit CStorePlanTable(QWidget *parent = nullptr);

    // The week table for reading and writing; with clear every section is
    // zeroed first.
    WEEK_SECTIONS &GetSections(bool clear);
    // Opens the dialog for the day (0 Sunday .. 6 Saturday).
    void EditDay(int day);
    // Replaces exec() of the day dialog (tests); empty: exec().
    void SetDialogRunner(DialogRunner runner) { m_runner = std::move(runner); }

    QRect Bar(int day, int section) const { return m_bars[day][section]; }
    CPictureButton *DayButton(int day) const { return m_buttons[day]; }
    // Where a day's name is drawn, and the font that fits every day's name
    // into it.
    static QRect DayNameRect(int day);
    QFont DayNameFont() const;

public slots:
    void slot_OnMonClicked() { EditDay(1); }
    void slot_OnTusClicked() { EditDay(2); }
    void slot_OnWedClicked() { EditDay(3); }
    void slot_OnThusClicked() { EditDay(4); }
    void slot_OnFriClicked() { EditDay(5); }
    void slot_OnSatClicked() { EditDay(6); }
    void slot_OnSunClicked() { EditDay(0); }
    void SetPaintRect();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPixmap m_back;
    QPixmap m_bar;
    CPictureButton *m_buttons[kWeekDays] = {};
    WEEK_SECTIONS m_week;
    QRect m_bars[kWeekDays][kDaySections];
    DialogRunner m_runner;
};
